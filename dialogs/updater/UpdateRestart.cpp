/*
 * Judges the recorded end of the tool first and the image file second; an empty string is the
 * refusal.
 */
#include "dialogs/updater/UpdateRestart.h"

#include <QFileInfo>

bool UpdateSucceeded(const UpdateToolEnd& end) {
  return end.started && end.finished && end.exit_status == QProcess::NormalExit && end.exit_code == 0;
}

QString RestartProgram(const UpdateToolEnd& end, const QString& app_image) {
  if (!UpdateSucceeded(end) || app_image.isEmpty()) return QString();
  const QFileInfo image(app_image);
  // A symbolic link to an executable file passes too.
  if (!image.isAbsolute() || !image.isFile() || !image.isExecutable()) return QString();
  return image.absoluteFilePath();
}
