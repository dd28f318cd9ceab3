#pragma once
// The keyboard-shortcuts dialog: one row per shortcut action (its text, a key-sequence editor
// and a clear button, then the twin of Return or Enter the row answers too while no other row
// holds it) above two fixed rows naming the wheel-zoom gestures. OK refuses while two rows
// hold the same non-empty sequence, naming the actions that hold it; once accepted, every
// action takes its row's sequence and the twin shown beside it. The window's geometry lives
// in the preferences between openings: restored when built, stored when destroyed, whatever
// the result. The caller saves the preferences after exec(). Modal, main thread only.
#include <QDialog>
#include <QKeySequence>
#include <QSize>
#include <vector>

#include "model/language/Strings.h"

class QAction;
class QGridLayout;
class Ui_ShortcutsDialog;
struct Preferences;

class ShortcutsDialog : public QDialog {
  Q_OBJECT

 public:
  // `actions` and `preferences` must outlive the dialog; icon_size is the clear buttons'.
  ShortcutsDialog(QSize icon_size, const partivox_strings::Strings* strings, std::vector<QAction*>& actions,
                  Preferences* preferences, QWidget* parent = nullptr);
  ~ShortcutsDialog() override;

  void accept() override;
  // Runs on accepted(): each action takes the sequence of its row (SetShortcutsOf).
  void ApplyShortcuts();

  // The grid row of the k-th action is k + 1 (row 0 is the header).
  QGridLayout* Grid() const { return grid_layout_; }
  static constexpr int kDescriptionColumn = 0;
  static constexpr int kGapColumn = 1;
  static constexpr int kShortcutColumn = 2;
  static constexpr int kClearColumn = 3;
  static constexpr int kTwinColumn = 4;

 private:
  std::vector<QKeySequence> RowShortcuts() const;
  void ShowTwinKeys();
  // The texts of the actions that the rows give `key`, joined by commas.
  QString ActionsAnswering(const QKeySequence& key) const;

  QGridLayout* grid_layout_ = nullptr;
  std::vector<QAction*>* actions_;
  Preferences* preferences_;
  const int description_column_ = kDescriptionColumn;
  const int gap_column_ = kGapColumn;
  const int shortcut_column_ = kShortcutColumn;
  const int clear_column_ = kClearColumn;
  const int twin_column_ = kTwinColumn;
  const partivox_strings::Strings* strings_;
  Ui_ShortcutsDialog* ui_;
};
