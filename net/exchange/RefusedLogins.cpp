#include "net/exchange/RefusedLogins.h"

#include <mutex>
#include <set>
#include <tuple>

namespace refused_logins {

namespace {

// The login with the proxy it was refused by; held in memory only, as the proxy's own
// address holds it, and never written anywhere.
using Key = std::tuple<int, QString, quint16, QString, QString>;

Key KeyOf(const QNetworkProxy& proxy) {
  return Key(int(proxy.type()), proxy.hostName().toLower(), proxy.port(), proxy.user(), proxy.password());
}

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<Key>& Refusals() {
  static std::set<Key> refusals;
  return refusals;
}

}  // namespace

QString NotTriedAgain() {
  return QStringLiteral("Proxy authentication failed earlier in this run; the login is not tried again");
}

void Remember(const QNetworkProxy& proxy) {
  const std::lock_guard<std::mutex> lock(Mutex());
  Refusals().insert(KeyOf(proxy));
}

bool Refused(const QNetworkProxy& proxy) {
  if (proxy.user().isEmpty() && proxy.password().isEmpty()) return false;  // no login to give
  const std::lock_guard<std::mutex> lock(Mutex());
  return Refusals().count(KeyOf(proxy)) > 0;
}

void ForgetAll() {
  const std::lock_guard<std::mutex> lock(Mutex());
  Refusals().clear();
}

}  // namespace refused_logins
