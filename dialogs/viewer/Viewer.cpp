/*
 * Wraps one ViewerWidget in a dialog, starts its load at the end of construction and passes its
 * messages on as the dialog's own signal. Printing is handled by the widget itself, while saving
 * is only announced for the owner to act on.
 */
#include "dialogs/viewer/Viewer.h"

#include "app/language/LanguageStrings.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/viewer/ViewerWidget.h"

Viewer::Viewer(AppPaths* app_paths, QWidget* parent, LanguageStrings* strings, const QString& xml_path,
               const QString& temp_dir, bool disable_save, bool print, QSize icon_size)
    : QDialog(parent), ui_(new Ui_Viewer) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromStdString(strings->Snapshot()->GUI_WINDOW_TITLE_VIEWER));
  viewer_widget_ = std::make_unique<ViewerWidget>(app_paths, temp_dir, true, print, QString(),
                                                  [](const QString&) {});
  connect(viewer_widget_.get(), &ViewerWidget::Message, this, &Viewer::Message);
  // Must be set before LoadXml, which reads it to fill in the page.
  viewer_widget_->xml_path_ = xml_path;
  ui_->verticalLayout->addWidget(viewer_widget_.get(), 0);
  if (disable_save) ui_->save_button->setEnabled(false);
  ui_->print_button->setIconSize(icon_size);
  ui_->save_button->setIconSize(icon_size);
  resize(1024, 750);
  viewer_widget_->LoadXml(print);
}

Viewer::~Viewer() {
  delete ui_;
  // The layout made the widget a Qt child of this dialog as well. Deleting it here takes it off
  // the child list before the base class deletes the children, so it dies once.
  viewer_widget_.reset();
}

void Viewer::done(int result) {
  // Every way of closing the window ends here (close button, Escape, close()).
  QDialog::done(result);
  emit Closing(this);
}

void Viewer::on_save_button_clicked() { emit Save(); }

void Viewer::on_print_button_clicked() { viewer_widget_->Print(); }
