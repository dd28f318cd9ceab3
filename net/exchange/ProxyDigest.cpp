/*
 * Computes the answer to a Digest challenge from the login and the parameters that
 * proxy_challenge::Parse has read. Strength decides whether the challenge can be answered at all,
 * and Authorization asks it again before hashing, so both keep to the same conditions.
 * Authorization then makes one hash over the login and one over the request, joins them with the
 * nonce in a third, and writes out the fields the proxy needs to repeat the sum.
 */
#include "net/exchange/ProxyDigest.h"

#include <QCryptographicHash>
#include <QList>

namespace proxy_digest {

namespace {

struct Algorithm {
  QCryptographicHash::Algorithm hash = QCryptographicHash::Md5;
  bool session = false;  // -sess: the first hash also covers both nonces
  // 1 for MD5 and 2 for SHA-256. The default 0 marks an algorithm that is not handled, although
  // hash then still says Md5.
  int strength = 0;
};

Algorithm AlgorithmOf(const proxy_challenge::Challenge& challenge) {
  const auto named = challenge.params.find("algorithm");
  const QByteArray name =
      named == challenge.params.end() ? QByteArray("md5") : named->second.toLower();
  if (name == "md5") return {QCryptographicHash::Md5, false, 1};
  if (name == "md5-sess") return {QCryptographicHash::Md5, true, 1};
  if (name == "sha-256") return {QCryptographicHash::Sha256, false, 2};
  if (name == "sha-256-sess") return {QCryptographicHash::Sha256, true, 2};
  return {};
}

QByteArray Param(const proxy_challenge::Challenge& challenge, const char* name) {
  const auto found = challenge.params.find(name);
  return found == challenge.params.end() ? QByteArray() : found->second;
}

// Whether the challenge names a qop, and auth among them.
bool HasQop(const proxy_challenge::Challenge& challenge) {
  return challenge.params.count("qop") > 0;
}

bool OffersAuth(const proxy_challenge::Challenge& challenge) {
  // From auth-int, auth the second entry matches once trimmed; auth-int alone does not, as whole
  // entries are compared.
  for (const QByteArray& qop : Param(challenge, "qop").split(',')) {
    if (qop.trimmed().toLower() == "auth") return true;
  }
  return false;
}

}  // namespace

int Strength(const proxy_challenge::Challenge& challenge) {
  if (challenge.scheme != "digest" || Param(challenge, "nonce").isEmpty()) return 0;
  // A challenge without qop is the older form and can be answered; one whose qop is empty or lacks
  // auth cannot.
  if (HasQop(challenge) && !OffersAuth(challenge)) return 0;
  const Algorithm algorithm = AlgorithmOf(challenge);
  // A -sess hash covers the client's nonce, which only a qop answer carries.
  if (algorithm.session && !HasQop(challenge)) return 0;
  return algorithm.strength;
}

QByteArray Authorization(const proxy_challenge::Challenge& challenge, const QString& user,
                         const QString& password, const QByteArray& method, const QByteArray& uri,
                         const QByteArray& cnonce) {
  // Has to come before AlgorithmOf is used: for an unknown name that gives Md5, and the answer
  // would be made with the wrong hash.
  if (Strength(challenge) == 0) return {};
  const Algorithm algorithm = AlgorithmOf(challenge);
  const auto hash = [&algorithm](const QByteArray& text) {
    // Hex in lower case, because the later hashes run over this text and not over the raw bytes.
    return QCryptographicHash::hash(text, algorithm.hash).toHex();
  };
  const QByteArray realm = Param(challenge, "realm");
  const QByteArray nonce = Param(challenge, "nonce");
  const QByteArray nc = "00000001";  // one answer per nonce
  QByteArray first = hash(user.toUtf8() + ':' + realm + ':' + password.toUtf8());
  // The nonces are added to the hex of the login's hash, not to the login itself.
  if (algorithm.session) first = hash(first + ':' + nonce + ':' + cnonce);
  const QByteArray second = hash(method + ':' + uri);
  const bool qop = HasQop(challenge);
  const QByteArray response =
      qop ? hash(first + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + second)
          : hash(first + ':' + nonce + ':' + second);
  using proxy_challenge::Quoted;
  QByteArray value = "Digest username=" + Quoted(user.toUtf8()) + ", realm=" + Quoted(realm) +
                     ", nonce=" + Quoted(nonce) + ", uri=" + Quoted(uri);
  // Goes back in the proxy's own spelling and without quotes; Strength has let through only the
  // names AlgorithmOf knows.
  if (challenge.params.count("algorithm")) value += ", algorithm=" + Param(challenge, "algorithm");
  value += ", response=" + Quoted(response);
  if (challenge.params.count("opaque")) value += ", opaque=" + Quoted(Param(challenge, "opaque"));
  // These must be the same nc and cnonce that went into the response, or the proxy's own sum would
  // differ.
  if (qop) value += ", qop=auth, nc=" + nc + ", cnonce=" + Quoted(cnonce);
  return value;
}

}  // namespace proxy_digest
