#include "model/InstallationSettings.h"

#include <QDir>
#include <QSettings>

const char* const InstallationSettings::kDefaultWebsiteUrl = "https://partivox.example/";

namespace {

// Request paths and page names are appended without a separator, so the root must end in one.
QString WithTrailingSlash(QString url) {
  if (!url.endsWith(QLatin1Char('/'))) url += QLatin1Char('/');
  return url;
}

}  // namespace

InstallationSettings InstallationSettings::Load(const QString& install_path) {
  InstallationSettings result;
  QSettings file(QDir(install_path).absoluteFilePath(QStringLiteral("installation.ini")),
                 QSettings::IniFormat);
  const QString website = file.value(QStringLiteral("website_url")).toString().trimmed();
  const QString service = file.value(QStringLiteral("service_url")).toString().trimmed();
  if (!website.isEmpty()) result.website_url = WithTrailingSlash(website);
  // The service lives under the web site unless the installation says otherwise.
  result.service_url = service.isEmpty() ? result.website_url : WithTrailingSlash(service);
  return result;
}
