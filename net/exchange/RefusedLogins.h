#pragma once
// The proxy logins refused in this run. One start makes several exchanges (the crash upload,
// the update checks, the usage log); a login a proxy refused in one is not given again in a
// later one, so that a wrong password counts once against an account that a domain's policy
// locks after a few wrong tries. Exchanges run on threads of their own: each call may come
// from any thread.
#include <QNetworkProxy>
#include <QString>

namespace refused_logins {

// The log's reason when an exchange did not give the proxy its login again.
QString NotTriedAgain();

// The proxy (its kind, host and port) refused its own user name and password.
void Remember(const QNetworkProxy& proxy);
// Whether the proxy refused its own user name and password earlier in this run.
bool Refused(const QNetworkProxy& proxy);

// Forgets every refusal, for a test that starts anew.
void ForgetAll();

}  // namespace refused_logins
