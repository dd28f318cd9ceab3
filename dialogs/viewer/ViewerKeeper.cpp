/*
 * Keeps one viewer in a guarded pointer and replaces it on each opening. Every viewer let go
 * passes through LetGo, which stores its geometry, clears the pointer and schedules the deletion.
 */
#include "dialogs/viewer/ViewerKeeper.h"

#include <QWidget>

#include "dialogs/viewer/Viewer.h"
#include "model/settings/Preferences.h"

ViewerKeeper::ViewerKeeper(QWidget* window, AppPaths* app_paths, LanguageStrings* strings,
                           Preferences* preferences, QString temp_dir, Hooks hooks)
    : QObject(nullptr),
      window_(window),
      app_paths_(app_paths),
      strings_(strings),
      preferences_(preferences),
      temp_dir_(std::move(temp_dir)),
      hooks_(std::move(hooks)) {}

// The window is the viewer's parent and may have deleted it already; the QPointer is then null and
// the delete does nothing.
ViewerKeeper::~ViewerKeeper() { delete viewer_.data(); }

void ViewerKeeper::Open(const QString& sheet_music_filename, bool save_disabled, bool print_when_done,
                        QSize icon_size) {
  if (viewer_) {
    Viewer* old = viewer_;
    // Let go before closing: viewer_ is then null, so the Closing handler does not match and LetGo
    // runs once. The geometry is also stored in time for the new viewer to restore it below.
    LetGo(old);
    old->close();
  }
  auto* viewer = new Viewer(app_paths_, window_, strings_, sheet_music_filename, temp_dir_,
                            save_disabled, print_when_done, icon_size);
  viewer_ = viewer;
  // Data that Qt cannot restore, such as an empty array, leaves the size set by the viewer's
  // constructor.
  viewer->restoreGeometry(preferences_->viewer_geometry);
  connect(viewer, &Viewer::Save, this, [this]() {
    if (hooks_.save) hooks_.save();
  });
  connect(viewer, &Viewer::Message, this, [this](const std::string& message, bool is_fatal_error) {
    if (hooks_.message) hooks_.message(message, is_fatal_error);
  });
  connect(viewer, &Viewer::Closing, this, [this](Viewer* closed) {
    if (closed == viewer_) LetGo(closed);
  }, Qt::DirectConnection);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
}

void ViewerKeeper::CloseViewer() {
  if (viewer_) viewer_->close();
}

void ViewerKeeper::ShowHeld() {
  if (viewer_) viewer_->show();
}

void ViewerKeeper::LetGo(Viewer* viewer) {
  preferences_->viewer_geometry = viewer->saveGeometry();
  viewer_ = nullptr;
  // Later: this may run inside the viewer's own close.
  viewer->deleteLater();
}
