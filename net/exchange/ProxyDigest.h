#pragma once
// The answer to a proxy's Digest challenge: MD5 or SHA-256, their -sess forms, with qop=auth
// or without qop. The password itself never leaves; only hashes over it and the proxy's nonce.
#include <QByteArray>
#include <QString>

#include "net/exchange/ProxyChallenge.h"

namespace proxy_digest {

// How strong the challenge's algorithm is (SHA-256 above MD5); 0 when it cannot be answered
// (another algorithm, no nonce, a qop without auth).
int Strength(const proxy_challenge::Challenge& challenge);

// The Proxy-Authorization value for method and uri (a CONNECT's host:port), with the given
// client nonce; empty when Strength says 0.
QByteArray Authorization(const proxy_challenge::Challenge& challenge, const QString& user,
                         const QString& password, const QByteArray& method, const QByteArray& uri,
                         const QByteArray& cnonce);

}  // namespace proxy_digest
