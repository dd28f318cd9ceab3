// The feedback dialog driven as a person would: its buttons, the 999-character description
// (typed, typed in the middle, pasted, and with characters of two code units), the 75-character
// address, and Send against a fake service that succeeds (and closes the dialog) or fails.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "../driving/ModalDriver.h"
#include "dialogs/feedback/FeedbackDialog.h"
#include "dialogs/feedback/FeedbackTextLimit.h"
#include "dialogs/forms/Forms.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void MoveCursor(QTextEdit* edit, int position) {
  QTextCursor cursor = edit->textCursor();
  cursor.setPosition(position);
  edit->setTextCursor(cursor);
}

// A stand-in for the sending side: records each send and, when it succeeds, closes the
// dialog as the job manager does after its success message.
struct FakeService {
  bool succeeds = true;
  QStringList sends;
  void Connect(FeedbackDialog& dialog) {
    QObject::connect(&dialog, &FeedbackDialog::SendFeedback, &dialog,
                     [this, &dialog](const QString& email, const QString& feedback) {
                       sends << email + "|" + feedback;
                       if (succeeds) dialog.close();
                     });
  }
};

TEST(FeedbackDialog, SendAndCancelReplaceOkAndTheTextsComeFromTheTable) {
  const auto& texts = modal::English();
  FeedbackDialog dialog(&texts);
  Ui_FeedbackDialog& ui = *dialog.Form();
  const QList<QAbstractButton*> buttons = ui.buttonBox->buttons();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(ui.buttonBox->button(QDialogButtonBox::Ok), nullptr);
  EXPECT_EQ(dialog.SendButton()->text(), Q(texts.GUI_BUTTON_SEND));
  EXPECT_EQ(ui.buttonBox->buttonRole(dialog.SendButton()), QDialogButtonBox::ActionRole);
  EXPECT_EQ(ui.buttonBox->button(QDialogButtonBox::Cancel)->text(), Q(texts.GUI_BUTTON_CANCEL));
  EXPECT_EQ(dialog.windowTitle(), Q(texts.GUI_WINDOW_TITLE_FEEDBACK));
  EXPECT_EQ(ui.feedback_label->text(), Q(texts.FEEDBACK_DESCRIPTION));
  EXPECT_EQ(ui.email_label->text(), Q(texts.FEEDBACK_EMAIL));
}

TEST(FeedbackDialog, TheDescriptionHoldsAtMost999Characters) {
  FeedbackDialog dialog(&modal::English());
  QTextEdit* edit = dialog.Form()->feedback_textedit;
  const QString full = QString(998, 'a') + 'z';

  // Typing at the end of a full text takes the new character off again.
  edit->setPlainText(full);
  EXPECT_EQ(edit->toPlainText(), full);
  MoveCursor(edit, full.size());
  QTest::keyClicks(edit, "q");
  EXPECT_EQ(edit->toPlainText(), full);
  EXPECT_EQ(edit->textCursor().position(), 999);

  // Typing in the middle keeps the new character and drops the last one.
  MoveCursor(edit, 10);
  QTest::keyClicks(edit, "M");
  EXPECT_EQ(edit->toPlainText(), QString(10, 'a') + 'M' + QString(988, 'a'));
  EXPECT_EQ(edit->textCursor().position(), 999);

  // A paste onto a short text keeps what fits of it.
  edit->setPlainText(QStringLiteral("hello"));
  MoveCursor(edit, 5);
  QApplication::clipboard()->setText(QString(998, 'p'));
  edit->paste();
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("hello") + QString(994, 'p'));

  // Deleting never cuts, and a short text's cursor stays where it is.
  edit->setPlainText(QStringLiteral("short text"));
  MoveCursor(edit, 3);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("shot text"));
  EXPECT_EQ(edit->textCursor().position(), 3);
}

TEST(FeedbackDialog, TheLimitCountsCharactersAndNeverSplitsOne) {
  FeedbackDialog dialog(&modal::English());
  QTextEdit* edit = dialog.Form()->feedback_textedit;
  const QString clef = QString::fromUcs4(U"\U0001D11E");  // two UTF-16 units
  QString clefs;
  for (int i = 0; i < 999; ++i) clefs += clef;
  edit->setPlainText(clefs);
  EXPECT_EQ(edit->toPlainText(), clefs) << "999 characters are within the limit, whatever their units";
  edit->setPlainText(clefs + clef);
  EXPECT_EQ(edit->toPlainText(), clefs);
  // An ASCII text one past the limit followed by a wide character loses the whole character.
  edit->setPlainText(QString(998, 'a') + clef + clef);
  EXPECT_EQ(edit->toPlainText(), QString(998, 'a') + clef);
  EXPECT_EQ(CharacterCount(edit->toPlainText()), 999);
}

TEST(FeedbackDialog, TheAddressTakesAtMost75Characters) {
  FeedbackDialog dialog(&modal::English());
  QLineEdit* email = dialog.Form()->email_textedit;
  QTest::keyClicks(email, QString(80, 'm'));
  EXPECT_EQ(email->text(), QString(75, 'm'));
}

TEST(FeedbackDialog, SendHandsOnTheTextsAsTypedAndASuccessfulSendCloses) {
  struct Case {
    const char* what;
    QString email, feedback;
  } cases[] = {
      {"both empty", QString(), QString()},
      {"no address", QString(), QStringLiteral("The tempo of bar 12 is wrong")},
      {"blanks and line breaks kept", QStringLiteral(" me@example.org "), QStringLiteral("  two\nlines \n")},
      {"999 characters and a full address", QString(75, 'e'), QString(999, 'f')},
  };
  for (const Case& c : cases) {
    FeedbackDialog dialog(&modal::English());
    FakeService service;
    service.Connect(dialog);
    dialog.Form()->feedback_textedit->setPlainText(c.feedback);
    dialog.Form()->email_textedit->setText(c.email);
    const int result = modal::Run(dialog, [&] {
      modal::Click(dialog.SendButton());
      EXPECT_FALSE(dialog.isVisible()) << c.what;
    });
    EXPECT_EQ(result, QDialog::Rejected) << c.what;
    EXPECT_EQ(service.sends, QStringList{c.email + "|" + c.feedback}) << c.what;
  }
}

TEST(FeedbackDialog, AFailedSendKeepsTheDialogOpenForAnotherTry) {
  FeedbackDialog dialog(&modal::English());
  FakeService service;
  service.succeeds = false;
  service.Connect(dialog);
  dialog.Form()->feedback_textedit->setPlainText(QStringLiteral("Lovely program"));
  modal::Run(dialog, [&] {
    modal::Click(dialog.SendButton());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Form()->feedback_textedit->toPlainText(), QStringLiteral("Lovely program"));
    service.succeeds = true;
    modal::Click(dialog.SendButton());
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(service.sends, QStringList({"|Lovely program", "|Lovely program"}));
}

TEST(FeedbackDialog, CancelAndEscapeSendNothing) {
  for (bool escape : {false, true}) {
    FeedbackDialog dialog(&modal::English());
    FakeService service;
    service.Connect(dialog);
    dialog.Form()->feedback_textedit->setPlainText(QStringLiteral("unsent"));
    const int result = modal::Run(dialog, [&] {
      if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
      else
        modal::Click(dialog.Form()->buttonBox->button(QDialogButtonBox::Cancel));
      EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(service.sends.isEmpty());
  }
}

}  // namespace
