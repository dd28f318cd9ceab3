#pragma once
// The about dialog: the product name and version, and whether the GPU library can run note
// detection (probed at each opening). One Ok button; the dialog takes the size its texts
// need and cannot be resized. GUI thread only.
#include <QDialog>

#include "model/language/Strings.h"

class Ui_AboutDialog;

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  AboutDialog(const partivox_strings::Strings* strings, QWidget* parent = nullptr);
  ~AboutDialog() override;

  Ui_AboutDialog* Form() const { return ui; }

 private:
  Ui_AboutDialog* ui;
};
