#pragma once
// Drives real dialogs inside their own modal loops: the steps run once exec() has started,
// as a person's clicks and keys would, and Qt's own (non-native, offscreen) file choosers are
// answered the same way, so no test blocks on a chooser.
#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QString>
#include <functional>

#include "model/language/Strings.h"

namespace modal {

// Runs dialog.exec() and plays `steps` inside it; returns exec's result. Steps that leave the
// dialog open are followed by a reject, so a failing test still ends.
int Run(QDialog& dialog, const std::function<void()>& steps);

// A left click where a person aims: on a radio button's or check box's mark (the widget's
// middle may lie past its text, outside what reacts), on a push button's middle.
void Click(QAbstractButton* button);

// What the next file chooser was opened with, and the answer given to it.
struct Chooser {
  explicit Chooser(const QString& answer_path) : answer(answer_path) {}
  QString answer;  // the path to choose; empty cancels the chooser
  bool opened = false;
  QString caption;
  QString directory;  // absolute folder it showed first
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool dirs_only = false;
};

// Waits (inside a modal loop) for the next file chooser to open and answers it.
void AnswerNextChooser(Chooser* chooser);

// The English language file of the checkout.
const partivox_strings::Strings& English();

}  // namespace modal
