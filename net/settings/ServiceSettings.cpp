/*
 * Finds the installation's settings file and turns it into a service address and message key, or
 * into empty settings with a reason. ServiceSettingsPath picks the file, and LoadServiceSettings
 * checks the file itself before its contents. The address must pass CheckedServiceUrl before the
 * key is read, so a file with both wrong reports the address.
 */
#include "net/settings/ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>

#include <openssl/crypto.h>

QString ServiceSettingsPath(const QString& install_path) {
  // Asked first, so the override works even without an installation folder; a variable set to
  // nothing counts as unset.
  const QString override_path = qEnvironmentVariable("PARTIVOX_SERVICE_SETTINGS");
  if (!override_path.isEmpty()) return override_path;
  // Never a file relative to wherever the program happens to be started.
  if (install_path.isEmpty()) return QString();
  return QDir(install_path).filePath(QStringLiteral("service.ini"));
}

namespace {

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

QString CheckedServiceUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return QString();
  const QString scheme = url.scheme().toLower();
  const bool secure = scheme == QLatin1String("https");
  if (!secure && !(scheme == QLatin1String("http") && IsLoopbackHost(url.host()))) return QString();
  // hasQuery and hasFragment are true even for a bare "?" or "#", so the final slash below always
  // lands on the path: "/api" becomes "/api/".
  if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return QString();
  QString result = url.toString(QUrl::FullyEncoded);
  if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
  return result;
}

ServiceSettings LoadServiceSettings(const QString& file_path, QString* problem) {
  ServiceSettings settings;
  // Returns fresh settings instead of the partly filled ones: with a good address and a bad key,
  // the address is dropped too.
  auto fail = [&](const QString& why) {
    if (problem) *problem = QStringLiteral("Web service not configured: ") + why;
    return ServiceSettings();
  };
  if (problem) problem->clear();
  const QFileInfo info(file_path);
  if (file_path.isEmpty() || !info.exists()) return settings;
  // Whoever may change the file may redirect every message, so it must be ours alone to write.
  if (info.permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup)) {
    return fail(QStringLiteral("%1 is writable by other users").arg(file_path));
  }
  // A folder of that name exists as well and gets past the first check; it is stopped here.
  if (!info.isFile() || !info.isReadable()) {
    return fail(QStringLiteral("%1 cannot be read").arg(file_path));
  }
  QSettings file(file_path, QSettings::IniFormat);
  if (file.status() != QSettings::NoError) {
    return fail(QStringLiteral("%1 is not a settings file").arg(file_path));
  }
  // A missing entry reads as an empty text, which CheckedServiceUrl refuses, so it ends in the
  // address message.
  const QString url_text = file.value(QStringLiteral("service/url")).toString();
  settings.base_url = CheckedServiceUrl(url_text);
  if (settings.base_url.isEmpty()) {
    return fail(QStringLiteral("the address in %1 is not an https address (or http to this machine)")
                    .arg(file_path));
  }
  std::string key_text = file.value(QStringLiteral("service/message_key")).toString().toStdString();
  const bool key_ok = MessageKey::FromHex(key_text, &settings.message_key);
  // Wiped before key_ok is looked at, so this buffer is cleared on both ways out. The test keeps
  // an empty text from being passed on.
  if (!key_text.empty()) OPENSSL_cleanse(&key_text[0], key_text.size());
  if (!key_ok) {
    return fail(QStringLiteral("the message key in %1 is not 32 hexadecimal digits").arg(file_path));
  }
  return settings;
}
