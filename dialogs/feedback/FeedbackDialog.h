#pragma once
// The feedback dialog: a description of at most 999 characters and an optional e-mail
// address of at most 75. Send hands both on, exactly as typed, through SendFeedback and
// leaves the dialog open; whoever sends closes it after a send that went through, so a
// failed send keeps the texts for another try. Cancel, Escape or the close button send
// nothing. GUI thread only.
#include <QDialog>
#include <QString>

#include "model/language/Strings.h"

class QPushButton;
class Ui_FeedbackDialog;

class FeedbackDialog : public QDialog {
  Q_OBJECT

 public:
  FeedbackDialog(const partivox_strings::Strings* strings, QWidget* parent = nullptr);
  ~FeedbackDialog() override;

  Ui_FeedbackDialog* Form() const { return ui; }
  QPushButton* SendButton() const { return send_button_; }

 signals:
  void SendFeedback(QString email, QString feedback);

 private slots:
  void EnforceFeedbackLengthLimit();

 private:
  void OnSendClicked();

  const partivox_strings::Strings* strings;
  // The description holds one character fewer than this.
  const int feedback_length_limit_ = 1000;
  const int email_length_limit_ = 75;
  Ui_FeedbackDialog* ui;
  QPushButton* send_button_ = nullptr;
};
