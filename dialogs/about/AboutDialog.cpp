/*
 * Builds a small dialog whose body text is put together by form_texts::AboutText, with the GPU
 * probe run during construction.
 */
#include "dialogs/about/AboutDialog.h"

#include <QLayout>
#include <QPushButton>

#include "dialogs/forms/Forms.h"
#include "dialogs/forms/FormTexts.h"
#include "engine/gpu/GpuHelper.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"

AboutDialog::AboutDialog(const partivox_strings::Strings* strings, QWidget* parent)
    : QDialog(parent), ui(new Ui_AboutDialog) {
  ui->setupUi(this);
  ui->about_label->setText(
      form_texts::AboutText(application_name, VersionString(), IsGpuHelperAvailable(), *strings));
  ui->button_box->removeButton(ui->button_box->button(QDialogButtonBox::Cancel));
  form_texts::ApplyAboutDialogTexts(*ui, *this, *strings);
  adjustSize();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Frees only the form object; the widgets it points to are children of the dialog and go with it.
AboutDialog::~AboutDialog() { delete ui; }
