#pragma once
// A dialog that shows a long, growing text in a scrolling label. It applies no language
// text: the form's own title stays. GUI thread only.
#include <QDialog>

class Ui_TextDisplay;

class TextDisplay : public QDialog {
  Q_OBJECT

 public:
  explicit TextDisplay(QWidget* parent = nullptr);
  ~TextDisplay() override;

  Ui_TextDisplay* Form() const { return ui; }

 protected:
  Ui_TextDisplay* ui;
};
