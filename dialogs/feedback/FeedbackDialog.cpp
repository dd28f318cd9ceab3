/*
 * Collects a description and an e-mail address and passes them on by signal, holding the
 * description to its limit on each change of the text.
 */
#include "dialogs/feedback/FeedbackDialog.h"

#include <QPushButton>
#include <QTextCursor>

#include "dialogs/feedback/FeedbackTextLimit.h"
#include "dialogs/forms/FormTexts.h"
#include "dialogs/forms/Forms.h"

FeedbackDialog::FeedbackDialog(const partivox_strings::Strings* strings, QWidget* parent)
    : QDialog(parent), strings(strings), ui(new Ui_FeedbackDialog) {
  ui->setupUi(this);
  // Send takes the place of Ok with ActionRole, for which the box emits neither accepted nor
  // rejected, so a click does not end the dialog.
  ui->buttonBox->removeButton(ui->buttonBox->button(QDialogButtonBox::Ok));
  send_button_ = ui->buttonBox->addButton(form_texts::Text(strings->GUI_BUTTON_SEND), QDialogButtonBox::ActionRole);
  form_texts::ApplyFeedbackDialogTexts(*ui, *this, *strings);
  ui->email_textedit->setMaxLength(email_length_limit_);
  connect(send_button_, &QPushButton::clicked, send_button_, [this] { OnSendClicked(); }, Qt::DirectConnection);
  connect(ui->buttonBox->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QWidget::close);
  connect(ui->feedback_textedit, &QTextEdit::textChanged, this, &FeedbackDialog::EnforceFeedbackLengthLimit);
  adjustSize();
}

FeedbackDialog::~FeedbackDialog() { delete ui; }

void FeedbackDialog::EnforceFeedbackLengthLimit() {
  const QString text = ui->feedback_textedit->toPlainText();
  // Cheap test first: fewer UTF-16 units than the limit are fewer characters too.
  if (text.size() < feedback_length_limit_) return;
  // The limit is 1000, so 999 characters are kept. A text of 999 emoji of two units each has 1998
  // units, gets past the test above and comes back whole, so it is left alone.
  const QString kept = FirstCharacters(text, feedback_length_limit_ - 1);
  if (kept.size() == text.size()) return;
  // setPlainText emits textChanged and so enters this method again; the text is then within the
  // limit and the inner call changes nothing. It also puts the cursor at the start, hence the move
  // to the end below.
  ui->feedback_textedit->setPlainText(kept);
  QTextCursor cursor = ui->feedback_textedit->textCursor();
  // characterCount includes the document's closing paragraph mark, so one less is the last valid
  // position.
  cursor.setPosition(ui->feedback_textedit->document()->characterCount() - 1, QTextCursor::MoveAnchor);
  ui->feedback_textedit->setTextCursor(cursor);
}

void FeedbackDialog::OnSendClicked() {
  const QString feedback = ui->feedback_textedit->toPlainText();
  const QString email = ui->email_textedit->text();
  // Last step: the receiver may already have closed the dialog when this returns.
  emit SendFeedback(email, feedback);
}
