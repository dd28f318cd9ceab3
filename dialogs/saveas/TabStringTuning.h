#pragma once
// One tablature string in the save-as dialog: the name of its open key above a spin box that
// holds the key as 1 (A0) to 88 (C8). The dialog makes one per string and reads each value
// less one as that string's key index. Main thread only.
#include <QWidget>

#include "dialogs/forms/Forms.h"

class NoteNames;

class TabStringTuning : public QWidget {
  Q_OBJECT

 public:
  // The dialog passes no parent: the layout that takes the row gives it one.
  explicit TabStringTuning(const NoteNames* note_names, QWidget* parent = nullptr);
  ~TabStringTuning() override;

  QSpinBox* KeySpinBox() const { return ui_->key_idx_spinbox; }
  QLabel* KeyNameLabel() const { return ui_->key_name_label; }

 private slots:
  void on_key_idx_spinbox_valueChanged(int);

 private:
  const NoteNames* note_names_;
  Ui_StringKeyTuningWidget* ui_;
};
