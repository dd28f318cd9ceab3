/*
 * Fills the form from the job, its export settings and the preferences, in steps whose order
 * matters because setting a widget may run its slot. Lists and texts go in first, then the stored
 * choices, and the stored key range and shifts near the end, after the instrument has been
 * selected. Key boxes show the key index plus one, so each load adds one and each read takes it
 * off again. Once the form is loaded, the ranges and the string layout are recorded, so that OK
 * can tell a user's change from a value the boxes merely adjusted.
 */
#include "dialogs/saveas/SaveAsDialog.h"

#include <QComboBox>
#include <QSpinBox>

#include "dialogs/saveas/InstrumentPresets.h"
#include "dialogs/saveas/TabStringTuning.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"
#include "model/tables/GeneralMidiNames.h"
#include "model/util/PathText.h"

namespace {

QString Text(const std::string& entry) { return QString::fromStdString(entry); }

}  // namespace

// The initializer list reads the texts through the parameter, since the job_ member is not set
// until the form has been built.
SaveAsDialog::SaveAsDialog(std::shared_ptr<TranscriptionJob> job, bool export_mode, bool sheet_settings_only,
                           const NoteNames* note_names, QWidget* parent)
    : QDialog(parent),
      strings_(job->strings.Get()),
      note_names_(note_names),
      export_mode_(export_mode),
      sheet_settings_only_(sheet_settings_only),
      ui_(new Ui_SaveAsDialog) {
  setObjectName(Text(strings_->GUI_MENU_SAVE_AS));
  // From here on every change below runs the slot of its widget.
  ui_->setupUi(this);
  // The parameter is empty after this move, so the steps below must go through job_.
  job_ = std::move(job);
  // May be null; the uses in loading and applying test it first.
  preferences_ = job_->preferences;

  // Later assignments win where two format texts are equal.
  format_by_text_[Text(strings_->FORMAT_PDF)] = EXPORT_PDF;
  format_by_text_[Text(strings_->FORMAT_MIDI)] = EXPORT_MIDI;
  format_by_text_[Text(strings_->FORMAT_CSV)] = EXPORT_CSV;
  format_by_text_[Text(strings_->FORMAT_PVXD)] = EXPORT_PVXD;
  format_by_text_[Text(strings_->FORMAT_MUSIC_XML)] = EXPORT_MUSICXML;

  ApplyFileTexts();
  ui_->format_combobox->clear();
  ApplyMode();
  ApplySheetTexts();
  ApplyOtherTexts();
  // The order must match clef_staff_values_: row 0 is bass (1), row 1 treble (0), row 2 none (3).
  ui_->clef_combobox->addItem(Text(strings_->BASS_CLEF));
  ui_->clef_combobox->addItem(Text(strings_->TREBLE_CLEF));
  ui_->clef_combobox->addItem(Text(strings_->NONE));
  LoadClefAssignments();
  LoadInstrumentAndTablature();
  LoadAdvancedPanelAndStaffs();
  ui_->title_line_edit->setText(job_->sheet_title);
  ui_->pvxd_compact_checkbox->setChecked(job_->compact_project);
  // With fewer than two channels the box is ticked and locked, so saving a project stores
  // mono_audio as true.
  if (job_->channel_count < 2) {
    ui_->mono_audio_checkbox->setChecked(true);
    ui_->mono_audio_checkbox->setEnabled(false);
  }
  SelectSmallestNote();
  UpdateKeyNameLabels();
  // Must come before the file name is set: a full path in the name box replaces this folder with
  // its own, and the later assignment has to win.
  if (preferences_) folder_shown_ = preferences_->default_save_folder;
  // ApplyMode has set initial_path_ by now, which the text slot compares with the name to choose
  // the label and colour.
  ui_->filename_lineedit->setText(ProposedFileName());
  connect(this, &QDialog::accepted, this, &SaveAsDialog::ApplyToJob);
  // Comes after the file name, because choosing a format rewrites the extension of the name
  // already in the box.
  SelectOpeningFormat();
  LoadMidiOptions();
  LoadSheetRangeAndShifts();
  // Recorded after the last load step. Taken earlier, these pairs could differ from the opened
  // boxes, and an untouched OK would overwrite the stored range.
  sheet_range_shown_ = {ui_->lowest_note_spinbox->value(), ui_->highest_note_spinbox->value()};
  midi_range_shown_ = {ui_->midi_lowest_note_spinbox->value(), ui_->midi_highest_note_spinbox->value()};
  string_layout_shown_ = StringLayoutShown();
  if (sheet_settings_only_) ui_->save_frame->hide();
  ui_->horizontalLayout->setAlignment(ui_->tablature_string_keys_layout, Qt::AlignHCenter);
  // Run once directly, since a format that was already current sends no signal. In Save as, the
  // only format was selected before the name was set, so this step is what turns a proposed
  // "song.xml" into a project name.
  ApplyFormatStep();
}

// The form struct only points to the widgets; Qt deletes those as children of the dialog.
SaveAsDialog::~SaveAsDialog() { delete ui_; }

// Frets come first, then one key index per row: 19 frets and a first string box showing 44 give
// {19, 43, ...}. ApplySheetOptions splits the list in the same way.
std::vector<int> SaveAsDialog::StringLayoutShown() const {
  std::vector<int> layout{ui_->num_frets_spinbox->value()};
  for (const TabStringTuning* row : string_tunings_) layout.push_back(row->KeySpinBox()->value() - 1);
  return layout;
}

// Sets the path that OK may replace without asking, and fills the format list. The first item
// added to the empty list becomes current, which already runs the format slot.
void SaveAsDialog::ApplyMode() {
  if (export_mode_) {
    setWindowTitle(Text(sheet_settings_only_ ? strings_->SHEET_MUSIC_SETTINGS : strings_->GUI_MENU_EXPORT));
    initial_path_ = job_->last_export_path;
    for (const std::string* text : {&strings_->FORMAT_MUSIC_XML, &strings_->FORMAT_PDF, &strings_->FORMAT_MIDI,
                                    &strings_->FORMAT_CSV})
      ui_->format_combobox->addItem(Text(*text));
  } else {
    setWindowTitle(Text(strings_->GUI_MENU_SAVE_AS));
    initial_path_ = job_->output_paths[TranscriptionJob::kSlotProject];
    ui_->format_combobox->addItem(Text(strings_->FORMAT_PVXD));
  }
}

// Stored assignments go in first and InitClefAssignments fills only the gaps. The map must be
// complete before the first group is added to the box, as that selects it and runs its slot. Group
// 3 is shown as "2".
void SaveAsDialog::LoadClefAssignments() {
  staff_by_group_.clear();
  for (const auto& [group, staff] : job_->export_settings.staff_by_group) staff_by_group_[group] = staff;
  InitClefAssignments();
  for (int group : note_groups_) ui_->note_group_combobox->addItem(QString::number(group - 1));
  if (!note_groups_.empty()) ui_->note_group_combobox->setCurrentIndex(0);
  if (job_->export_settings.assign_clef_by_track) ui_->clef_by_midi_voice_radiobutton->setChecked(true);
  else ui_->clef_by_key_radiobutton->setChecked(true);
}

// Lists the groups that have notes and gives those without a staff one by their mean key. Keys 35,
// 39 and 46 average 40, so treble (0); 30 and 39 average 34.5, so bass (1). The count is never
// zero, because both maps are filled from the same notes.
void SaveAsDialog::InitClefAssignments() {
  note_groups_.clear();
  std::map<int, double> key_sum;
  std::map<int, int> count;
  {
    // Held only while the notes are read; the means are worked out from the local sums.
    const auto lock = job_->note_data.Lock();
    for (const Note& note : job_->note_data.Notes()) {
      note_groups_.insert(note.group);
      key_sum[note.group] += note.key;
      ++count[note.group];
    }
  }
  // Key 39 is C4: a group that lies mostly from middle C up goes on the treble staff.
  for (const auto& [group, sum] : key_sum)
    if (!staff_by_group_.count(group)) staff_by_group_[group] = sum / count[group] >= 39.0 ? 0 : 1;
}

void SaveAsDialog::LoadInstrumentAndTablature() {
  for (const InstrumentPreset& preset : BuildInstrumentPresets(*strings_))
    ui_->instrument_combobox->insertItem(ui_->instrument_combobox->count(), Text(preset.name));
  ui_->instrument_combobox->setCurrentText(Text(job_->export_settings.instrument));
  // Called directly because a selection that did not change runs no slot, and the tablature test
  // below needs the flag of the current instrument.
  on_instrument_combobox_currentIndexChanged(ui_->instrument_combobox->currentText());
  if (instrument_allows_tablature_ && job_->export_settings.tablature)
    ui_->string_format_tablature_radio_button->setChecked(true);
  ui_->tablature_options_groupbox->setVisible(ui_->string_format_tablature_radio_button->isChecked());
  // Frets of -1 mean that no layout was stored; the boxes then keep what they already show.
  if (job_->export_settings.frets != -1) LoadStoredStringLayout();
}

void SaveAsDialog::LoadStoredStringLayout() {
  const ExportSettings& settings = job_->export_settings;
  ui_->num_frets_spinbox->setValue(settings.frets);
  // Capped before the cast, so a huge list cannot overflow int.
  ui_->num_strings_spinbox->setValue(int(std::min<size_t>(settings.string_keys.size(), 1000)));
  // Called explicitly because an unchanged count runs no slot, and the rows must exist before
  // their keys are set.
  SetStringRowCount(ui_->num_strings_spinbox->value());
  // Keys past the hundredth string have no row and are dropped.
  for (size_t i = 0; i < settings.string_keys.size() && i < string_tunings_.size(); ++i)
    string_tunings_[i]->KeySpinBox()->setValue(settings.string_keys[i] + 1);
}

void SaveAsDialog::LoadAdvancedPanelAndStaffs() {
  SetAdvancedOpen(preferences_ && preferences_->show_advanced_save_options);
  // Two reserved values stand for a single staff; any other value is the key where the treble
  // staff starts, so 39 is shown as 40.
  const int start_key = job_->export_settings.treble_clef_start_key_idx;
  if (start_key == NoteData::bass_only_start_key) {
    ui_->bass_clef_only_checkbox->setChecked(true);
  } else if (start_key == NoteData::treble_only_start_key) {
    ui_->treble_clef_only_checkbox->setChecked(true);
  } else {
    ui_->bass_and_treble_checkbox->setChecked(true);
    ui_->treble_start_spinbox->setValue(start_key + 1);
  }
}

void SaveAsDialog::SelectSmallestNote() {
  // The smallest power of two that reaches the grid in force: 3 shows the 16th note.
  const int per_quarter = job_->note_data.SmallestNotesPerQuarter();
  // For a grid of 3, steps goes 1, 2, 4 and the index ends at 2; a grid of 1 gives 0. The wide
  // type keeps the doubling from overflowing.
  int index = 0;
  for (long long steps = 1; steps < per_quarter; steps *= 2) ++index;
  ui_->smallest_note_combobox->setCurrentIndex(index);
}

QString SaveAsDialog::ProposedFileName() const {
  // The next export goes where the last one went, under the name typed then; the opening
  // format then sets its extension.
  if (export_mode_ && !job_->last_export_path.isEmpty()) return job_->last_export_path;
  // A project keeps the name it was last saved to, or else the one it was opened from.
  const QString& saved_to = job_->output_paths[TranscriptionJob::kSlotProject];
  if (!export_mode_ && !saved_to.isEmpty()) return saved_to;
  if (job_->input_filename.endsWith(QLatin1String(".pvxd"))) return job_->input_filename;
  return OutputPathInFolder(job_->input_filename, preferences_ ? preferences_->default_save_folder : QString(),
                            ExportTypeExtension(EXPORT_MUSICXML));
}

void SaveAsDialog::SelectOpeningFormat() {
  if (!export_mode_) return;
  if (sheet_settings_only_) {
    ui_->format_combobox->setCurrentText(Text(strings_->FORMAT_MUSIC_XML));
    return;
  }
  // After a project save the job's format is the project's, which the export list lacks; a box
  // that is not editable then keeps its first item, MusicXML.
  for (const auto& [text, format] : format_by_text_) {
    if (format == job_->export_format) {
      ui_->format_combobox->setCurrentText(text);
      return;
    }
  }
}

void SaveAsDialog::LoadMidiOptions() {
  const ExportSettings& s = job_->export_settings;
  if (s.midi_remove_notes_outside_range) ui_->midi_remove_outside_notes_radio_button->setChecked(true);
  else ui_->midi_move_within_range_radio_button->setChecked(true);
  ui_->midi_octave_shift_spinbox->setValue(s.midi_octave_shift);
  ui_->midi_semitone_shift_spinbox->setValue(s.midi_semitone_shift);
  SetKeyRange(ui_->midi_lowest_note_spinbox, ui_->midi_highest_note_spinbox, s.midi_lowest_note_idx + 1,
              s.midi_highest_note_idx + 1);
  // 1 is annotated, 0 automatic, and any other value constant; ApplyMidiOptions writes constant
  // back as 2.
  if (s.midi_tempo == 1) ui_->midi_tempos_annotated_radio_button->setChecked(true);
  else if (s.midi_tempo == 0) ui_->midi_tempos_auto_radio_button->setChecked(true);
  else ui_->midi_tempos_constant_radio_button->setChecked(true);
  ui_->midi_use_rounded_timing_checkbox->setChecked(s.midi_use_rounded_timing);
  ui_->constant_volume_checkbox->setChecked(s.midi_use_constant_midi_volume);
  ui_->constant_volume_spinbox->setValue(s.midi_constant_volume);
  ui_->midi_instrument_spinbox->setValue(s.midi_instrument + 1);
  // An unchanged value runs no slot, so the name is written here as well.
  const int program = ui_->midi_instrument_spinbox->value();
  // Relies on the box never going below 1: a 0 would wrap to a huge index.
  ui_->midi_instrument_label->setText(Text(GeneralMidiInstrumentNames()[size_t(program - 1)]));
}

void SaveAsDialog::LoadSheetRangeAndShifts() {
  const ExportSettings& s = job_->export_settings;
  if (s.remove_notes_outside_range) ui_->remove_outside_notes_radio_button->setChecked(true);
  else ui_->move_within_range_radio_button->setChecked(true);
  ui_->octave_shift_spinbox->setValue(s.octave_shift);
  ui_->semitone_shift_spinbox->setValue(s.semitone_shift);
  SetKeyRange(ui_->lowest_note_spinbox, ui_->highest_note_spinbox, s.lowest_note_idx + 1, s.highest_note_idx + 1);
}

void SaveAsDialog::ApplyFormatStep() { on_format_combobox_currentIndexChanged(ui_->format_combobox->currentIndex()); }

int SaveAsDialog::FormatIndex() const { return FormatOfItem(ui_->format_combobox->currentIndex()); }

// An item text that is not in the map, as when nothing is selected, counts as MusicXML.
int SaveAsDialog::FormatOfItem(int index) const {
  const auto found = format_by_text_.find(ui_->format_combobox->itemText(index));
  return found == format_by_text_.end() ? int(EXPORT_MUSICXML) : found->second;
}

void SaveAsDialog::UpdateKeyNameLabels() {
  // Without note names the labels keep their text.
  if (!note_names_) return;
  ui_->lowest_note_label->setText(note_names_->KeyName(ui_->lowest_note_spinbox->value() - 1));
  ui_->highest_note_label->setText(note_names_->KeyName(ui_->highest_note_spinbox->value() - 1));
  ui_->midi_lowest_note_label->setText(note_names_->KeyName(ui_->midi_lowest_note_spinbox->value() - 1));
  ui_->midi_highest_note_label->setText(note_names_->KeyName(ui_->midi_highest_note_spinbox->value() - 1));
}
