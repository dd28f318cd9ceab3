/*
 * Puts the texts of a language table into the widgets of each dialog's form, converting the
 * entries with Text. The functions keep no state and write only to the form and dialog they are
 * given, so they can be called again with another table. The form's setupUi must have run first,
 * since it creates the widgets written to here.
 */
#include "dialogs/forms/FormTexts.h"

#include <QLabel>
#include <QPushButton>

namespace form_texts {
namespace {

// box->button returns null for a standard button the box does not hold; the entry is then skipped,
// so a form may lack the button.
void SetButtonText(QDialogButtonBox* box, QDialogButtonBox::StandardButton which, const std::string& entry) {
  if (QPushButton* button = box->button(which)) button->setText(Text(entry));
}

void SetOkCancelTexts(QDialogButtonBox* box, const partivox_strings::Strings& texts) {
  SetButtonText(box, QDialogButtonBox::Ok, texts.GUI_BUTTON_OK);
  SetButtonText(box, QDialogButtonBox::Cancel, texts.GUI_BUTTON_CANCEL);
}

}  // namespace

void ApplyOpenDialogTexts(Ui_OpenDialog& form, QDialog& dialog, const partivox_strings::Strings& texts) {
  dialog.setWindowTitle(Text(texts.GUI_WINDOW_TITLE_OPEN_FILE));
  form.audio_file_label->setText(Text(texts.AUDIO_FILE));
  form.time_options_groupbox->setTitle(Text(texts.TIME_OPTIONS));
  form.full_song_radio_button->setText(Text(texts.FULL_SONG));
  form.partial_song_radio_button->setText(Text(texts.SECTION_OF_SONG));
  form.processing_groupbox->setTitle(Text(texts.PROCESSING));
  form.find_notes_checkbox->setText(Text(texts.FIND_NOTES));
  form.spectrogram_only_checkbox->setText(Text(texts.SPECTROGRAM_ONLY));
  form.resolution_groupbox->setTitle(Text(texts.DISPLAY_SETTINGS));
  form.resolution_label->setText(Text(texts.FREQUENCY_RESOLUTION));
  form.time_step_label->setText(Text(texts.TIME_STEP));
  SetOkCancelTexts(form.buttonBox, texts);
}

// The format radio buttons get no text here and keep the captions the form gave them.
void ApplyBulkProcessDialogTexts(Ui_BulkProcessDialog& form, QDialog& dialog,
                                 const partivox_strings::Strings& texts) {
  dialog.setWindowTitle(Text(texts.BULK_PROCESSING));
  form.warning_label->setText(Text(texts.OVERWRITE_WARNING));
  form.format_groupbox->setTitle(Text(texts.FORMAT));
  form.save_folder_label->setText(Text(texts.SAVE_FOLDER));
  SetOkCancelTexts(form.buttonBox, texts);
}

// The menu is a plain QWidget, and its buttons get tooltips instead of captions, so a change to
// one of those entries shows only on hover.
void ApplyNoteMenuTexts(Ui_NoteMenu& form, QWidget& menu, const partivox_strings::Strings& texts) {
  menu.setWindowTitle(Text(texts.NOTE_OPTIONS));
  form.delete_button->setToolTip(Text(texts.DELETE_NOTE));
  form.lock_button->setToolTip(Text(texts.GUI_LOCK_NOTES));
  form.unlock_button->setToolTip(Text(texts.GUI_UNLOCK_NOTES));
  form.note_group_label->setText(Text(texts.GUI_PANEL_MIDI_TRACK));
  form.probability_label->setText(Text(texts.NOTE_SCORE));
}

void ApplyPreferencesDialogTexts(Ui_PreferencesDialog& form, QDialog& dialog,
                                 const partivox_strings::Strings& texts) {
  form.default_save_folder_label->setText(Text(texts.DEFAULT_SAVE_FOLDER));
  form.sheet_music_viewer_groupbox->setTitle(Text(texts.OPENING_SHEET_MUSIC));
  form.internal_viewer_radio_button->setText(Text(texts.USE_INTERNAL_VIEWER));
  form.local_browser_radio_button->setText(Text(texts.USE_LOCAL_BROWSER));
  form.external_program_radio_button->setText(Text(texts.USE_EXTERNAL_PROGRAM));
  form.auto_open_sheet_music_checkbox->setText(Text(texts.OPEN_SHEET_MUSIC_AUTO));
  form.auto_check_for_updates_checkbox->setText(Text(texts.CHECK_FOR_UPDATES));
  form.send_usage_checkbox->setText(Text(texts.SEND_USAGE_INFO));
  // The slower label takes the entry for fewer processors and the faster label the one for more;
  // swapped, they would mislabel the choice.
  form.slower_label->setText(Text(texts.FEWER_PROCESSORS));
  form.faster_label->setText(Text(texts.MORE_PROCESSORS));
  SetOkCancelTexts(form.buttonBox, texts);
  form.ui_scaling_label->setText(Text(texts.UI_SCALING));
  form.abc_group_box->setTitle(Text(texts.GUI_NOTE_NAMES));
  dialog.setWindowTitle(Text(texts.GUI_WINDOW_TITLE_PREFERENCES));
}

// Only Cancel is set: Send is not a standard button, so box->button cannot find it, and
// FeedbackDialog gives it its text when it adds it.
void ApplyFeedbackDialogTexts(Ui_FeedbackDialog& form, QDialog& dialog,
                              const partivox_strings::Strings& texts) {
  dialog.setWindowTitle(Text(texts.GUI_WINDOW_TITLE_FEEDBACK));
  form.feedback_label->setText(Text(texts.FEEDBACK_DESCRIPTION));
  form.email_label->setText(Text(texts.FEEDBACK_EMAIL));
  SetButtonText(form.buttonBox, QDialogButtonBox::Cancel, texts.GUI_BUTTON_CANCEL);
}

// The body label is not touched here; the dialog fills it from AboutText. Cancel needs no text
// because the dialog removes it before this call.
void ApplyAboutDialogTexts(Ui_AboutDialog& form, QDialog& dialog, const partivox_strings::Strings& texts) {
  dialog.setWindowTitle(Text(texts.GUI_WINDOW_TITLE_ABOUT));
  SetButtonText(form.button_box, QDialogButtonBox::Ok, texts.GUI_BUTTON_OK);
}

// Product "P", version "1.0" and gpu_in_use true give "P 1.0", an empty line, the USING_CUDA entry
// with ": " and the YES entry, another empty line and the credits. Product and version go in as
// passed, without a table entry.
QString AboutText(const QString& product, const QString& version, bool gpu_in_use,
                  const partivox_strings::Strings& texts) {
  // The credits stay last: the samples' and models' licences ask for them wherever the
  // program is used.
  return product + QLatin1Char(' ') + version + QStringLiteral("\n\n") + Text(texts.USING_CUDA) +
         QStringLiteral(": ") + Text(gpu_in_use ? texts.YES : texts.NO) + QStringLiteral("\n\n") +
         Text(texts.ABOUT_CREDITS);
}

void ApplyShortcutsDialogTexts(Ui_ShortcutsDialog& form, QDialog& dialog,
                               const partivox_strings::Strings& texts) {
  dialog.setWindowTitle(Text(texts.GUI_MENU_KEYBOARD_SHORTCUTS));
  form.description_label->setText(Text(texts.GUI_LABEL_SHORTCUT_DESCRIPTION));
  form.shortcut_label->setText(Text(texts.GUI_LABEL_SHORTCUT));
}

}  // namespace form_texts
