#include "net/exchange/ProxyLogin.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <vector>

#include "net/exchange/ProxyChallenge.h"
#include "net/exchange/ProxyDigest.h"
#include "net/exchange/ProxyNtlm.h"

namespace proxy_login {

namespace {

using proxy_challenge::Challenge;

QByteArray RandomBytes(int count) {
  QByteArray bytes(count, '\0');
  for (char& c : bytes) c = char(QRandomGenerator::system()->bounded(256));
  return bytes;
}

// Digest SHA-256 over Digest MD5 over NTLM over Basic; 0: not spoken here.
int Strength(const Challenge& challenge) {
  if (challenge.scheme == "digest") {
    const int digest = proxy_digest::Strength(challenge);
    return digest ? 2 + digest : 0;
  }
  if (challenge.scheme == "ntlm") return 2;
  if (challenge.scheme == "basic") return 1;
  return 0;
}

// Now, in 100 ns since 1601 as NTLM counts.
quint64 NtlmTime() {
  constexpr quint64 kMsFrom1601To1970 = 11644473600000ull;
  return (quint64(QDateTime::currentMSecsSinceEpoch()) + kMsFrom1601To1970) * 10000;
}

// A Digest challenge that took the login but not its nonce, which has run out.
bool Stale(const Challenge& challenge) {
  const auto stale = challenge.params.find("stale");
  return challenge.scheme == "digest" && stale != challenge.params.end() &&
         stale->second.toLower() == "true";
}

}  // namespace

bool Login::Challenged(const QList<QByteArray>& challenges, const QNetworkProxy& proxy,
                       const QByteArray& target) {
  const std::vector<Challenge> offered = proxy_challenge::Parse(challenges);
  authorization_.clear();
  if (step_ == Step::kAnswered) {
    refused_ = !std::any_of(offered.begin(), offered.end(), Stale);
    if (refused_ || !digest_ || stale_answered_) return false;
    // The same login again, with the strongest new nonce; once, so that a proxy that never
    // takes one is not asked on and on.
    const Challenge* fresh = nullptr;
    for (const Challenge& challenge : offered) {
      if (Stale(challenge) && Strength(challenge) > (fresh ? Strength(*fresh) : 0)) {
        fresh = &challenge;
      }
    }
    if (!fresh) return false;
    stale_answered_ = true;
    authorization_ = proxy_digest::Authorization(*fresh, proxy.user(), proxy.password(), "CONNECT",
                                                 target, RandomBytes(16).toHex());
    return true;
  }
  if (proxy.user().isEmpty()) return false;
  if (step_ == Step::kNtlmNegotiated) {
    step_ = Step::kAnswered;
    for (const Challenge& challenge : offered) {
      if (challenge.scheme != "ntlm" || challenge.token.isEmpty()) continue;
      const auto ntlm = proxy_ntlm::ReadChallenge(QByteArray::fromBase64(challenge.token));
      if (!ntlm) return false;
      authorization_ = "NTLM " + proxy_ntlm::Authenticate(*ntlm, proxy.user(), proxy.password(),
                                                          RandomBytes(8), NtlmTime())
                                     .toBase64();
      return true;
    }
    return false;
  }
  const Challenge* strongest = nullptr;
  for (const Challenge& challenge : offered) {
    if (Strength(challenge) > (strongest ? Strength(*strongest) : 0)) strongest = &challenge;
  }
  if (!strongest) return false;
  step_ = Step::kAnswered;
  if (strongest->scheme == "digest") {
    digest_ = true;
    authorization_ = proxy_digest::Authorization(*strongest, proxy.user(), proxy.password(),
                                                 "CONNECT", target, RandomBytes(16).toHex());
  } else if (strongest->scheme == "ntlm") {
    step_ = Step::kNtlmNegotiated;
    authorization_ = "NTLM " + proxy_ntlm::Negotiate().toBase64();
  } else {
    authorization_ =
        "Basic " + (proxy.user().toUtf8() + ':' + proxy.password().toUtf8()).toBase64();
  }
  return true;
}

void Login::Unauthorized() {
  // NTLM's negotiate holds no password nor anything made of it: a 401 to it refused none.
  if (step_ == Step::kAnswered && !authorization_.isEmpty()) refused_ = true;
}

}  // namespace proxy_login
