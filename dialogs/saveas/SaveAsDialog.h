#pragma once
// The one dialog behind Save as (the project file), Export (MusicXML, PDF, MIDI, spectrogram
// CSV) and Sheet-music settings (the sheet-music options without a file). It shows the job's
// export settings, a few job fields and two preferences, and changes nothing before it is
// accepted. Its slots connect to the form by name when the form is built, so every value
// the constructor puts in runs them: the order of the constructor's steps is behaviour.
// Main thread only; run modally and destroyed when the command ends.
#include <QDialog>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "dialogs/forms/Forms.h"
#include "model/language/Strings.h"
#include "model/settings/ExportSettings.h"

class NoteNames;
class TabStringTuning;
class TranscriptionJob;
struct Preferences;

class SaveAsDialog : public QDialog {
  Q_OBJECT

 public:
  // export_mode: Export or Sheet-music settings (with sheet_settings_only); otherwise Save as.
  // The job must not be null; note_names must outlive the dialog.
  SaveAsDialog(std::shared_ptr<TranscriptionJob> job, bool export_mode, bool sheet_settings_only,
               const NoteNames* note_names, QWidget* parent = nullptr);
  ~SaveAsDialog() override;

  // The ExportFormat of the current format item; a text that names no format gives MusicXML.
  int FormatIndex() const;
  const Ui_SaveAsDialog& Form() const { return *ui_; }
  // The tablature string rows, first string first.
  const std::vector<TabStringTuning*>& StringRows() const { return string_tunings_; }
  // The working group-to-staff map (group 1..15 -> 0 treble, 1 bass, 3 none).
  const std::map<int, int>& StaffByGroup() const { return staff_by_group_; }
  int PresetMidiProgram() const { return midi_program_; }
  bool PresetAllowsTablature() const { return instrument_allows_tablature_; }

  // OK: asks before an existing file other than the initial path is replaced; any answer
  // but Yes keeps the dialog open with everything as it was. Then closes it accepted, which
  // runs ApplyToJob.
  void accept() override;

  // The file name with the format's extension: a name that has one gets it replaced, a name
  // without one gets it added after a dot; an empty name stays empty.
  static QString WithExtension(const QString& path, const QString& extension);
  // As wide as its widest format, whichever is shown, so that changing the format only
  // changes the height.
  QSize sizeHint() const override;

 protected:
  // Placed where its tallest and widest format fits below and right of the same top-left
  // corner: changing the format never moves it, it only grows or shrinks at the bottom.
  void showEvent(QShowEvent* event) override;
  // A dialog that grows (advanced options, a tablature's strings) moves up and left as far
  // as needed to stay inside the screen's available area, so OK and Cancel stay in reach.
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void on_format_combobox_currentIndexChanged(int index);
  void on_filename_lineedit_textChanged(const QString& text);
  void on_lowest_note_spinbox_valueChanged(int value);
  void on_highest_note_spinbox_valueChanged(int value);
  void on_midi_lowest_note_spinbox_valueChanged(int value);
  void on_midi_highest_note_spinbox_valueChanged(int value);
  void on_constant_volume_checkbox_stateChanged(int state);
  void on_treble_start_spinbox_valueChanged(int value);
  void on_bass_and_treble_checkbox_toggled(bool checked);
  void on_instrument_combobox_currentIndexChanged(const QString& text);
  void on_midi_instrument_spinbox_valueChanged(int value);
  void on_note_group_combobox_currentTextChanged(const QString& text);
  void on_clef_combobox_currentIndexChanged(int index);
  void on_string_sheet_music_radio_button_toggled(bool checked);
  void on_string_format_tablature_radio_button_toggled(bool checked);
  void on_num_strings_spinbox_valueChanged(int count);
  void on_browse_button_clicked();
  void on_reset_button_clicked();
  void on_midi_reset_button_clicked();
  void on_advanced_button_clicked(bool checked);

 private:
  // Construction steps, in the order the constructor runs them.
  void ApplyFileTexts();
  void ApplyMode();
  void ApplySheetTexts();
  void ApplyOtherTexts();
  void LoadClefAssignments();
  void LoadInstrumentAndTablature();
  void LoadAdvancedPanelAndStaffs();
  void LoadStoredStringLayout();
  void SelectSmallestNote();
  QString ProposedFileName() const;
  void SelectOpeningFormat();
  void LoadMidiOptions();
  void LoadSheetRangeAndShifts();
  void ApplyFormatStep();
  // The option groups (and the make-default box), each with whether it shows for a format.
  std::vector<std::pair<QWidget*, bool>> GroupsShownFor(int format) const;
  // Shows the option groups of one format and hides the others'.
  void ShowOptionsOf(int format);
  // The width and height of the dialog's column of groups with one format's options shown.
  QSize OptionsSizeOf(int format) const;
  // The size the dialog takes with each format of the list shown, the largest of each side.
  QSize LargestFormatSize() const;
  int FormatOfItem(int index) const;

  // The accepted dialog into the job and the preferences.
  void ApplyToJob();
  void ApplyMidiOptions(ExportSettings& settings) const;
  void ApplySheetOptions(ExportSettings& settings) const;
  // Yes to replacing the file at path.
  bool ConfirmOverwrite() const;

  void InitClefAssignments();
  void UpdateKeyNameLabels();
  // Opens or closes the advanced panel: button state, arrow, panel, sizes.
  void SetAdvancedOpen(bool open);
  // Both ends of a key range, in the order that lets each pass the other's bound.
  static void SetKeyRange(QSpinBox* lowest, QSpinBox* highest, int lowest_value, int highest_value);
  void LowestKeyChanged(QSpinBox* highest, int value);
  void HighestKeyChanged(QSpinBox* lowest, int value);
  void SetStringRowCount(int count);
  TabStringTuning* MakeStringRow();

  std::shared_ptr<TranscriptionJob> job_;
  Preferences* preferences_ = nullptr;
  // The texts as they were when the dialog was built; it does not follow a language change.
  std::shared_ptr<const partivox_strings::Strings> strings_;
  const NoteNames* note_names_;
  bool export_mode_;
  // The file this dialog treats as already chosen: overwritten without a question.
  QString initial_path_;
  // Where a name typed without a folder goes: the folder of the last full path the name box
  // showed, not the program's working folder.
  QString folder_shown_;
  QString browse_caption_;  // empty: the chooser shows the platform's own title
  std::mutex range_mutex_;
  const int min_key_span_ = 11;
  std::set<int> note_groups_;
  std::map<int, int> staff_by_group_;
  std::map<QString, int> format_by_text_;
  int widest_format_width_ = 0;  // set when the dialog is shown
  bool sheet_settings_only_;
  const std::vector<int> clef_staff_values_{1, 0, 3};  // bass, treble, none: clef_combobox rows
  bool instrument_allows_tablature_ = false;
  std::vector<TabStringTuning*> string_tunings_;
  int midi_program_ = 1;
  // What the range boxes showed at opening. A stored range they cannot show (narrower than
  // the gap) is kept on OK unless the user changed it.
  std::pair<int, int> sheet_range_shown_;
  std::pair<int, int> midi_range_shown_;
  // The string layout the tablature boxes showed at opening (frets, then each string's key):
  // left as it opened, the stored layout (none at all, say) stays.
  std::vector<int> string_layout_shown_;
  std::vector<int> StringLayoutShown() const;
  Ui_SaveAsDialog* ui_;
};
