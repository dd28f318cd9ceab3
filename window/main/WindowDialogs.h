#pragma once
// What the main window asks of the dialogs and the sheet-music viewer, which live above
// window/: whoever builds the window (the program's start-up) fills these in. An empty
// function means the feature is not there; the window then does nothing for it.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

struct WindowDialogs {
  // The sheet-music window: open one on a MusicXML file (replacing the one held), close the
  // held one (the file was closed), and show the held one again (the panel layout).
  std::function<void(const QString& sheet_music_filename, bool save_disabled, bool print_when_done,
                     QSize icon_size)>
      open_viewer;
  std::function<void()> close_viewer;
  std::function<void()> show_viewer;
  // Modal dialogs, each run to its end: the about box; the feedback dialog wired to the job
  // manager's sending; the preferences dialog (its log lines and live UI scale reach the
  // window); the keyboard-shortcuts dialog with the given icon size for its buttons.
  std::function<void()> run_about;
  std::function<void()> run_feedback;
  std::function<void()> run_preferences;
  std::function<void(QSize icon_size)> run_shortcuts;
};
