#include "GalleryForms.h"

#include <QDialog>
#include <QLayout>
#include <QMainWindow>

#include "dialogs/forms/FormTexts.h"
#include "model/tables/AppVersion.h"
#include "window/forms/MainForm.h"

namespace {

using partivox_strings::Strings;
using form_texts::Text;

// The form record, kept as a child of its host so that the two go together.
template <typename Form>
struct FormHolder : QObject {
  Form form;
};

template <typename Form, typename Host>
struct Built {
  std::unique_ptr<Host> host = std::make_unique<Host>();
  Form* form = nullptr;
  Built() {
    auto* holder = new FormHolder<Form>;
    holder->setParent(host.get());
    form = &holder->form;
    form->setupUi(host.get());
  }
};

std::unique_ptr<QWidget> OpenDialogPicture(const Strings& texts) {
  Built<Ui_OpenDialog, QDialog> b;
  form_texts::ApplyOpenDialogTexts(*b.form, *b.host, texts);
  b.form->resolution_spinbox->setMinimum(4);
  b.form->resolution_spinbox->setValue(4);
  b.form->time_step_spinbox->setMaximum(10);
  b.form->time_step_spinbox->setValue(10);
  b.form->filename_lineedit->setText(QStringLiteral("/home/musician/Music/Nocturne in E flat.flac"));
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> BulkProcessDialogPicture(const Strings& texts) {
  Built<Ui_BulkProcessDialog, QDialog> b;
  form_texts::ApplyBulkProcessDialogTexts(*b.form, *b.host, texts);
  b.form->save_folder_lineedit->setText(QStringLiteral("/home/musician/Scores"));
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> NoteMenuPicture(const Strings& texts) {
  Built<Ui_NoteMenu, QWidget> b;
  form_texts::ApplyNoteMenuTexts(*b.form, *b.host, texts);
  for (QPushButton* button : {b.form->delete_button, b.form->lock_button, b.form->unlock_button})
    button->setIconSize(QSize(20, 20));
  b.form->note_info_label->setText(QStringLiteral("E\u266D4  12.375s"));
  b.form->note_score_label->setText(QString::number(0.934, 'f', 2));
  for (int group = 0; group < 15; ++group) b.form->note_group_combobox->addItem(QString::number(group));
  b.form->note_group_combobox->setCurrentIndex(0);
  b.form->midi_velocity_spinbox->setValue(64);
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> PreferencesDialogPicture(const Strings& texts) {
  Built<Ui_PreferencesDialog, QDialog> b;
  form_texts::ApplyPreferencesDialogTexts(*b.form, *b.host, texts);
  b.form->default_save_folder_line_edit->setText(QStringLiteral("/home/musician/Scores"));
  b.form->thread_count_slider->setMaximum(8);
  b.form->thread_count_slider->setValue(6);
  b.form->thread_count_label->setText(Text(texts.NUMBER_OF_CORES) + QStringLiteral(" (%1)").arg(6));
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> FeedbackDialogPicture(const Strings& texts) {
  Built<Ui_FeedbackDialog, QDialog> b;
  form_texts::ApplyFeedbackDialogTexts(*b.form, *b.host, texts);
  // The dialog trades Ok for a Send button.
  b.form->buttonBox->removeButton(b.form->buttonBox->button(QDialogButtonBox::Ok));
  b.form->buttonBox->addButton(Text(texts.GUI_BUTTON_SEND), QDialogButtonBox::ActionRole);
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> AboutDialogPicture(const Strings& texts) {
  Built<Ui_AboutDialog, QDialog> b;
  form_texts::ApplyAboutDialogTexts(*b.form, *b.host, texts);
  b.form->about_label->setText(
      form_texts::AboutText(QStringLiteral("Partivox"), VersionString(), false, texts));
  b.form->button_box->removeButton(b.form->button_box->button(QDialogButtonBox::Cancel));
  b.host->adjustSize();
  b.host->layout()->setSizeConstraint(QLayout::SetFixedSize);
  return std::move(b.host);
}

std::unique_ptr<QWidget> ShortcutsDialogPicture(const Strings& texts) {
  Built<Ui_ShortcutsDialog, QDialog> b;
  form_texts::ApplyShortcutsDialogTexts(*b.form, *b.host, texts);
  return std::move(b.host);
}

std::unique_ptr<QWidget> StringKeyTuningPicture(const Strings&) {
  Built<Ui_StringKeyTuningWidget, QWidget> b;
  return std::move(b.host);
}

// The main window's form as it stands before the window's own set-up and language pass,
// at a size a laptop screen would give it.
std::unique_ptr<QWidget> MainWindowFormPicture(int tab) {
  Built<Ui_MainWindow, QMainWindow> b;
  b.form->editor_tabs->setCurrentIndex(tab);
  b.host->resize(1000, 1100);
  return std::move(b.host);
}

}  // namespace

std::vector<GalleryForm> GalleryForms() {
  return {
      {QStringLiteral("open_dialog.png"), OpenDialogPicture},
      {QStringLiteral("bulk_process_dialog.png"), BulkProcessDialogPicture},
      {QStringLiteral("note_menu.png"), NoteMenuPicture},
      {QStringLiteral("preferences_dialog.png"), PreferencesDialogPicture},
      {QStringLiteral("feedback_dialog.png"), FeedbackDialogPicture},
      {QStringLiteral("about_dialog.png"), AboutDialogPicture},
      {QStringLiteral("shortcuts_dialog.png"), ShortcutsDialogPicture},
      {QStringLiteral("string_key_tuning_widget.png"), StringKeyTuningPicture},
      {QStringLiteral("main_window_form.png"), [](const Strings&) { return MainWindowFormPicture(0); }},
      {QStringLiteral("main_window_form_measures.png"), [](const Strings&) { return MainWindowFormPicture(1); }},
  };
}
