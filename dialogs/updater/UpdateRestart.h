#pragma once
// What the program starts again once the AppImage update tool is done. The image named by
// APPIMAGE is started only when the tool ended by itself with exit code 0: the tool checks
// what it downloaded and exits non-zero when the check fails, so an image it did not finish
// or did not accept is never run. The image must be an absolute path to an executable file.
#include <QProcess>
#include <QString>

struct UpdateToolEnd {
  bool started = false;   // the tool started within the start wait
  bool finished = false;  // it ended by itself (not killed by the window)
  int exit_code = -1;
  QProcess::ExitStatus exit_status = QProcess::CrashExit;
};

// True when the tool started, ended by itself, normally, with exit code 0.
bool UpdateSucceeded(const UpdateToolEnd& end);

// The program to start detached, with no arguments; empty when nothing may be started.
// app_image: the value of APPIMAGE.
QString RestartProgram(const UpdateToolEnd& end, const QString& app_image);
