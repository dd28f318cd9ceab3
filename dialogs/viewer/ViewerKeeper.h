#pragma once
// The main window's sheet-music window: at most one Viewer at a time, each opening replacing
// the one held, with its size and place carried over through the preference
// viewer_geometry. A viewer that the user (or the window) closes is let go and deleted, so
// it never shows again behind the user's back. GUI thread only; the window that makes the
// keeper is every viewer's parent and outlives the keeper.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

class AppPaths;
class LanguageStrings;
struct Preferences;
class QWidget;
class Viewer;

class ViewerKeeper : public QObject {
  Q_OBJECT

 public:
  // What a viewer's two signals lead to: the window's export command and its messages.
  struct Hooks {
    std::function<void()> save;
    std::function<void(const std::string& message, bool is_fatal_error)> message;
  };

  ViewerKeeper(QWidget* window, AppPaths* app_paths, LanguageStrings* strings, Preferences* preferences,
               QString temp_dir, Hooks hooks);
  ~ViewerKeeper() override;

  // Shows `sheet_music_filename` in a new viewer in front of the window.
  void Open(const QString& sheet_music_filename, bool save_disabled, bool print_when_done, QSize icon_size);
  // Closes the held viewer (the current file was closed).
  void CloseViewer();
  // Shows the held viewer again, if there is one (the window's panel layout).
  void ShowHeld();
  Viewer* Current() const { return viewer_; }

 private:
  void LetGo(Viewer* viewer);

  QWidget* window_;
  AppPaths* app_paths_;
  LanguageStrings* strings_;
  Preferences* preferences_;
  QString temp_dir_;
  Hooks hooks_;
  QPointer<Viewer> viewer_;
};
