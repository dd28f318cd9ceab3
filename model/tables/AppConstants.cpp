#include "model/tables/AppConstants.h"

namespace {
QString WebsiteUrlSetting() {
  QString url = qEnvironmentVariable("PARTIVOX_WEBSITE_URL");
  if (url.isEmpty()) url = QStringLiteral("https://www.partivox.app/");
  if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
  return url;
}
}  // namespace

const QString application_name = QStringLiteral("Partivox");
// The tag names the platform the program was built for; the web service and the updater
// choice depend on it, so a Linux build must not claim to be a Windows one.
#ifdef Q_OS_WIN
const QString platform_tag = QStringLiteral("win10");
#else
const QString platform_tag = QStringLiteral("linux");
#endif
const QString xml_indent = QStringLiteral("  ");
const QString website_url = WebsiteUrlSetting();
const QString documentation_url = website_url + QStringLiteral("documentation");
