#include "window/web/OpenWebPage.h"

#include <QDesktopServices>

bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool OpenWebPage(const QString& url, const std::function<void(const QString&)>& log) {
  log(QStringLiteral("Visit site: url=") + url);
  const QUrl address(url, QUrl::TolerantMode);
  if (!IsWebAddress(address)) {
    log(QStringLiteral("Not a web address, not opened"));
    return false;
  }
  QDesktopServices::openUrl(address);
  return true;
}
