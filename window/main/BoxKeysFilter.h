#pragma once
// Settles the keys a value box shares with the window's shortcuts. A spin box takes Ctrl+Z
// and Ctrl+Y for the text it is editing, so with a measure-panel box focused the musician's
// undo and redo did nothing: those go to the window. Return is the shortcut for tapping a
// downbeat, so it never reached the box and never finished the typed value: while a box has
// the focus, Return and Enter stay with the box. Install it on the boxes; it reads the
// actions' shortcuts at every key, so shortcuts changed in the preferences count at once.
//
// Return, Enter and Tab end the edit, as a click on a spin box's arrows does: the box takes
// its typed value and the focus goes back to `home` (the plots), so that the next single key
// is a command again and not text for the box (a mode key `1` used to replace the tempo just
// typed).
#include <QObject>

class QAction;
class QWidget;

class BoxKeysFilter : public QObject {
  Q_OBJECT

 public:
  BoxKeysFilter(QAction* undo, QAction* redo, QWidget* home, QObject* parent)
      : QObject(parent), undo_(undo), redo_(redo), home_(home) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* undo_;
  QAction* redo_;
  QWidget* home_;
  bool delivering_ = false;  // while the filter hands a release on to the box itself
};
