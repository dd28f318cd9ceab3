#include "app/chores/UpdateToolRun.h"

#include <QStringList>

QString LastLines(const QString& output, int count) {
  QStringList lines;
  QString text = output;
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList all = text.split(QLatin1Char('\n'));
  for (int i = all.size() - 1; i >= 0 && lines.size() < count; --i) {
    if (!all[i].trimmed().isEmpty()) lines.prepend(all[i]);
  }
  return lines.join(QLatin1Char('\n'));
}
