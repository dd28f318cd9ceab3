#pragma once
// Settles the keys a value box shares with the window's shortcuts. A spin box takes Ctrl+Z
// and Ctrl+Y for the text it is editing, Space as text it refuses and, on X11, Ctrl+E as a move
// to the text's end, so with a measure-panel box focused the musician's undo, redo, play/stop
// and File commands would do nothing: those go to the window. Return is the shortcut for
// tapping a downbeat, so it would never reach the box and finish the typed value: while a box
// has the focus, Return and Enter stay with the box. Install it on the boxes; it reads the
// actions' shortcuts at every key, so shortcuts changed in the preferences count at once.
//
// Return, Enter and Tab end the edit, as a click on a spin box's arrows does: the box takes
// its typed value and the focus goes back to `home` (the plots), so that the next single key
// is a command again and not text for the box (a mode key `1` would replace the tempo just
// typed). Escape in a spin box drops the edit: the box shows the value it had again and the
// focus goes home (as the window's shortcut, Escape would leave the box both the focus and the
// typing). A list box hands the focus home too, when Escape is pressed in it and when its popup
// closes (a choice, Escape, a click outside): the arrows typed next would go on choosing in the
// list (a key signature, a time signature), each an edit. An open popup keeps its own keys,
// so its Escape only closes it, and its Return and Enter choose the highlighted item, as Tab
// does there too.
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <utility>
#include <vector>

class QAbstractSpinBox;
class QAction;
class QComboBox;
class QKeyEvent;
class QWidget;

class BoxKeysFilter : public QObject {
  Q_OBJECT

 public:
  // `window_keys`: the actions whose shortcuts stay the window's while a box has the focus.
  BoxKeysFilter(std::vector<QAction*> window_keys, QWidget* home, QObject* parent)
      : QObject(parent), window_keys_(std::move(window_keys)), home_(home) {}

  // Watches a list box and its popup.
  void WatchList(QComboBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsWindowKey(const QKeyEvent* key) const;
  void DropEdit(QAbstractSpinBox* box);
  void ListClosed(QComboBox* box, const QWidget* popup);

  std::vector<QAction*> window_keys_;
  QPointer<QWidget> home_;  // a popup may close as the window goes
  bool delivering_ = false;  // while the filter hands a release on to the box itself
  // The box that last took the focus, and its value then.
  QPointer<QAbstractSpinBox> focused_box_;
  QVariant value_at_focus_;
};
