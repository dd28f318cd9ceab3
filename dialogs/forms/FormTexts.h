#pragma once
// The language step that follows each form's setupUi: the texts that a dialog takes from the
// language table in place of its form's English texts. Every entry is set as it stands, an
// empty one included, so a language file that lacks a key leaves that widget without text
// (the form's English text is no fallback). Texts that no entry replaces (browse buttons,
// tool tips, format names, the note-name choices) stay as the form set them. Main thread only.
#include <QString>

#include "model/language/Strings.h"
#include "dialogs/forms/Forms.h"

namespace form_texts {

// A language entry as a Qt text (entries are UTF-8).
inline QString Text(const std::string& entry) { return QString::fromStdString(entry); }

void ApplyOpenDialogTexts(Ui_OpenDialog& form, QDialog& dialog, const partivox_strings::Strings& texts);
void ApplyBulkProcessDialogTexts(Ui_BulkProcessDialog& form, QDialog& dialog,
                                 const partivox_strings::Strings& texts);
void ApplyNoteMenuTexts(Ui_NoteMenu& form, QWidget& menu, const partivox_strings::Strings& texts);
void ApplyPreferencesDialogTexts(Ui_PreferencesDialog& form, QDialog& dialog,
                                 const partivox_strings::Strings& texts);
// The title and the two captions; the Send button that replaces Ok is the dialog's own.
void ApplyFeedbackDialogTexts(Ui_FeedbackDialog& form, QDialog& dialog,
                              const partivox_strings::Strings& texts);
// The title and the Ok text; the about text itself is AboutText's.
void ApplyAboutDialogTexts(Ui_AboutDialog& form, QDialog& dialog, const partivox_strings::Strings& texts);
// Three lines: the product name, a blank and the version; an empty line; the GPU-library
// caption, ": " and its yes or no text, with no line end after it.
QString AboutText(const QString& product, const QString& version, bool gpu_in_use,
                  const partivox_strings::Strings& texts);
// The title and the two header cells of the grid (column 0 and column 2).
void ApplyShortcutsDialogTexts(Ui_ShortcutsDialog& form, QDialog& dialog,
                               const partivox_strings::Strings& texts);

}  // namespace form_texts
