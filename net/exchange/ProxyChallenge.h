#pragma once
// What a web proxy's 407 asks for: the challenges of its Proxy-Authenticate headers. One
// header may hold several challenges, each a scheme and then either one token (NTLM's
// message) or name=value parameters, quoted or not.
#include <QByteArray>
#include <QList>
#include <map>
#include <vector>

namespace proxy_challenge {

struct Challenge {
  QByteArray scheme;                        // lower case
  QByteArray token;                         // the token after the scheme, when it has one
  std::map<QByteArray, QByteArray> params;  // names in lower case, values unquoted
};

// The challenges of the given header values, in their order; what cannot be read is left out.
std::vector<Challenge> Parse(const QList<QByteArray>& header_values);

// A header value's text as a quoted string.
QByteArray Quoted(const QByteArray& text);

}  // namespace proxy_challenge
