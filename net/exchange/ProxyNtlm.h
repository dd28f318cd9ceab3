#pragma once
// The relay's side of a proxy's NTLM login: the negotiate message, the proxy's challenge,
// and the NTLMv2 answer to it. The answer holds HMAC-MD5 proofs keyed by the password's hash,
// never the password. The three messages must go on one connection.
#include <QByteArray>
#include <QString>
#include <optional>

namespace proxy_ntlm {

// The first message (type 1): the relay speaks Unicode and NTLMv2.
QByteArray Negotiate();

struct Challenge {
  quint32 flags = 0;
  QByteArray server_challenge;       // 8 bytes
  QByteArray target_info;            // the proxy's attribute list, ended by its end marker
  std::optional<quint64> timestamp;  // the proxy's time, when its list holds one
};

// The proxy's challenge (type 2); nothing when the message is not one.
std::optional<Challenge> ReadChallenge(const QByteArray& message);

// MD4 of the password in UTF-16LE.
QByteArray NtHash(const QString& password);
// The NTLMv2 key: HMAC-MD5 under the NT hash of the upper-case user and the domain.
QByteArray ResponseKey(const QString& user, const QString& domain, const QString& password);
// The NTLMv2 answer: its 16-byte proof and the client's blob (time in 100 ns since 1601).
QByteArray NtResponse(const QByteArray& key, const QByteArray& server_challenge,
                      const QByteArray& client_challenge, quint64 time,
                      const QByteArray& target_info);
QByteArray LmResponse(const QByteArray& key, const QByteArray& server_challenge,
                      const QByteArray& client_challenge);

// The answer (type 3) for login, "DOMAIN\user" or "user"; time is now, unless the proxy
// gave its own.
QByteArray Authenticate(const Challenge& challenge, const QString& login, const QString& password,
                        const QByteArray& client_challenge, quint64 time);

}  // namespace proxy_ntlm
