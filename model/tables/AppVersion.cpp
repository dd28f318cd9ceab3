/*
 * Formats a version as text, filling the numbered placeholders lowest first.
 */
#include "model/tables/AppVersion.h"

QString VersionString(const AppVersion& version) {
  return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}
