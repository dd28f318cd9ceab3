#pragma once
// The relay's login to a web proxy that asks for one. Nothing is sent before the proxy asks
// (its 407); then the strongest kind it offers that the relay speaks is answered: Digest
// (SHA-256, then MD5), NTLM (negotiate, then the answer to its challenge, on one
// connection), Basic. A Digest login whose nonce the proxy says has run out goes once more,
// with its new nonce. A login the proxy refuses is not tried again (nor by a later exchange:
// RefusedLogins, which the relay keeps).
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>

namespace proxy_login {

class Login {
 public:
  // The proxy asked for a login with these Proxy-Authenticate values, for the CONNECT of
  // target (host:port); false when there is no answer to give.
  bool Challenged(const QList<QByteArray>& challenges, const QNetworkProxy& proxy,
                  const QByteArray& target);
  // The Proxy-Authorization value of the next CONNECT; empty until the proxy asked.
  const QByteArray& Authorization() const { return authorization_; }
  // The proxy's next challenge can be answered on its own connection only (NTLM's, after
  // the negotiate).
  bool BoundToConnection() const { return step_ == Step::kNtlmNegotiated; }
  // The proxy asked again after it was given the user name and password (Basic, Digest or
  // NTLM's answer), or answered 401 (Unauthorized): it refused them. A Digest challenge that
  // only says its nonce was stale is no refusal.
  bool Refused() const { return refused_; }
  // The proxy answered the CONNECT with 401. Some proxies refuse a login so rather than with
  // another 407: to a CONNECT that carried the password or its answer, only the proxy can have
  // said it, and the login counts as refused. NTLM's negotiate carries neither.
  void Unauthorized();

 private:
  enum class Step { kNone, kNtlmNegotiated, kAnswered };
  Step step_ = Step::kNone;
  QByteArray authorization_;
  bool digest_ = false;          // the login answered is Digest's
  bool stale_answered_ = false;  // it went again with a new nonce
  bool refused_ = false;
};

}  // namespace proxy_login
