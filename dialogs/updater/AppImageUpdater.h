#pragma once
// The Linux updater window: runs the AppImage update tool from the program's folder on the
// image the program runs from (APPIMAGE, one argument, never through a shell) and shows
// everything the tool prints. The window closes when the tool has updated the image; after a
// failure (an error exit, a crash) it stays, the tool's words readable, until the user closes
// it. A tool that cannot be started ends the modal run at once. Destroying the window kills a
// tool that still runs and waits for it. After exec, End() tells how the tool ended and
// RestartProgram(End(), AppImagePath()) what may be started. GUI thread only.
#include <QProcess>
#include <QString>

#include "dialogs/updater/TextDisplay.h"
#include "dialogs/updater/UpdateRestart.h"

class AppImageUpdater : public TextDisplay {
  Q_OBJECT

 public:
  static constexpr const char* kToolName = "appimageupdatetool-x86_64.AppImage";
  static constexpr int kStartWaitMs = 30000;

  explicit AppImageUpdater(QWidget* parent = nullptr);
  // tool_folder: where the tool lies (the program's folder in the running program).
  AppImageUpdater(const QString& tool_folder, QWidget* parent);
  ~AppImageUpdater() override;

  const UpdateToolEnd& End() const { return end_; }
  const QString& AppImagePath() const { return app_image_path_; }
  const QString& ToolPath() const { return tool_path_; }
  // Everything the tool printed so far.
  QString Output() const;

 private:
  void AppendOutput();
  void OnProcessFinished(int exit_code, QProcess::ExitStatus exit_status);

  // Declared last so that it goes first: late output still finds the form whole.
  QString tool_path_;
  QString app_image_path_;
  UpdateToolEnd end_;
  QProcess process;
};
