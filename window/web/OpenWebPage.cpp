/*
 * Logs the request, then passes only web addresses to the desktop; an empty log function throws
 * std::bad_function_call before anything opens.
 */
#include "window/web/OpenWebPage.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/chores/WebAddress.h"

bool OpenWebPage(const QString& url, const std::function<void(const QString&)>& log) {
  log(QStringLiteral("Visit site: url=") + url);
  if (!IsWebAddress(url)) {
    log(QStringLiteral("Not a web address, not opened"));
    return false;
  }
  QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
  return true;
}
