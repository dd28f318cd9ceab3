#include "ModalDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace modal {

int Run(QDialog& dialog, const std::function<void()>& steps) {
  QTimer::singleShot(0, &dialog, [&dialog, steps] {
    steps();
    if (dialog.isVisible()) dialog.reject();
  });
  return dialog.exec();
}

void Click(QAbstractButton* button) {
  const bool mark = !qobject_cast<QPushButton*>(button);
  const QPoint at = mark ? QPoint(std::min(8, button->width() / 2), button->height() / 2) : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void AnswerNextChooser(Chooser* chooser) {
  // Armed inside a dialog's modal loop: once that dialog has closed, no chooser of it is coming
  // and the caller's record may be gone, so the waiting ends there and never answers another
  // test's chooser.
  const QPointer<QWidget> armed_in = QApplication::activeModalWidget();
  const bool inside_a_dialog = armed_in;
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [chooser, tries, poll, armed_in, inside_a_dialog] {
    if (inside_a_dialog && (!armed_in || !armed_in->isVisible())) {
      *poll = nullptr;
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (++*tries < 500) {
        QTimer::singleShot(5, *poll);
      } else {
        *poll = nullptr;
      }
      return;
    }
    chooser->opened = true;
    chooser->caption = dialog->windowTitle();
    chooser->directory = dialog->directory().absolutePath();
    chooser->mode = dialog->fileMode();
    chooser->dirs_only = dialog->testOption(QFileDialog::ShowDirsOnly);
    if (chooser->answer.isEmpty()) {
      dialog->reject();
    } else {
      dialog->selectFile(chooser->answer);
      // Through the base, where accept is public; the chooser's own checks still run.
      static_cast<QDialog*>(dialog)->accept();
    }
    *poll = nullptr;  // ends the cycle of shared pointers
  };
  QTimer::singleShot(0, *poll);
}

const partivox_strings::Strings& English() {
  static const partivox_strings::Strings table = [] {
    partivox_strings::Strings texts;
    QFile file(QStringLiteral(PX_SOURCE_DIR "/resources/languages/English.json"));
    if (file.open(QIODevice::ReadOnly)) texts.LoadJson(file.readAll().toStdString());
    return texts;
  }();
  return table;
}

}  // namespace modal
