// The accepted dialog into the job and the preferences: the format and its path, then the
// options of that format only.
#include <QComboBox>
#include <QFileInfo>
#include <QSpinBox>

#include "dialogs/saveas/SaveAsDialog.h"
#include "dialogs/saveas/TabStringTuning.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"

namespace {

// Copies the sheet options alone, so making them the default leaves the MIDI defaults as they
// were. A new sheet field must be added here or it never reaches the defaults. midi_program
// belongs to this half because it comes with the chosen instrument; midi_instrument is in the
// other half.
void CopySheetHalf(const ExportSettings& from, ExportSettings& to) {
  to.octave_shift = from.octave_shift;
  to.semitone_shift = from.semitone_shift;
  to.lowest_note_idx = from.lowest_note_idx;
  to.highest_note_idx = from.highest_note_idx;
  to.remove_notes_outside_range = from.remove_notes_outside_range;
  to.midi_program = from.midi_program;
  to.instrument = from.instrument;
  to.treble_clef_start_key_idx = from.treble_clef_start_key_idx;
  to.assign_clef_by_track = from.assign_clef_by_track;
  to.staff_by_group = from.staff_by_group;
  to.smallest_notes_per_quarter = from.smallest_notes_per_quarter;
  to.tablature = from.tablature;
  to.string_keys = from.string_keys;
  to.frets = from.frets;
}

// The counterpart for MIDI export; the sheet defaults stay untouched.
void CopyMidiHalf(const ExportSettings& from, ExportSettings& to) {
  to.midi_octave_shift = from.midi_octave_shift;
  to.midi_semitone_shift = from.midi_semitone_shift;
  to.midi_lowest_note_idx = from.midi_lowest_note_idx;
  to.midi_highest_note_idx = from.midi_highest_note_idx;
  to.midi_remove_notes_outside_range = from.midi_remove_notes_outside_range;
  to.midi_instrument = from.midi_instrument;
  to.midi_tempo = from.midi_tempo;
  to.midi_use_rounded_timing = from.midi_use_rounded_timing;
  to.midi_use_constant_midi_volume = from.midi_use_constant_midi_volume;
  to.midi_constant_volume = from.midi_constant_volume;
}

// Key boxes show key index + 1. A range the boxes could not show as stored (closer than the
// gap allows) stays stored while the user leaves both boxes as they opened.
void ReadKeyRange(const QSpinBox* lowest, const QSpinBox* highest, const std::pair<int, int>& shown,
                  int32_t& lowest_idx, int32_t& highest_idx) {
  // Both boxes must be as they opened; moving one writes both ends. Boxes at 32 and 75 store 31
  // and 74.
  if (std::make_pair(lowest->value(), highest->value()) == shown) return;
  lowest_idx = lowest->value() - 1;
  highest_idx = highest->value() - 1;
}

}  // namespace

// Runs on the accepted signal, after accept() has settled the format and put the final path in the
// name box, so both can be read straight from the form.
void SaveAsDialog::ApplyToJob() {
  // A full copy, because the settings are changed in place below and compared with it at the end.
  const ExportSettings before = job_->export_settings;
  const QString path = ui_->filename_lineedit->text();
  const int format = FormatIndex();
  job_->export_format = format;
  job_->SetOutputPath(format, path);
  if (preferences_) {
    preferences_->export_format_enum = format;
    // An empty name names no folder; the current folder would be a guess.
    if (!path.isEmpty()) preferences_->default_save_folder = QFileInfo(path).absolutePath();
    preferences_->show_advanced_save_options = ui_->advanced_button->isChecked();
  }
  ExportSettings& settings = job_->export_settings;
  // True only when there are preferences, which is what lets the cases below dereference the
  // pointer without another test.
  const bool make_default = preferences_ && ui_->make_default_checkbox->isChecked();
  // CSV has no options here and falls to the default case, so only its format and path are kept.
  switch (format) {
    case EXPORT_PVXD:
      job_->compact_project = ui_->pvxd_compact_checkbox->isChecked();
      job_->mono_audio = ui_->mono_audio_checkbox->isChecked();
      break;
    case EXPORT_MIDI:
      ApplyMidiOptions(settings);
      if (make_default) CopyMidiHalf(settings, preferences_->export_settings);
      break;
    case EXPORT_MUSICXML:
    case EXPORT_PDF:
      job_->title = ui_->title_line_edit->text();
      job_->sheet_title = job_->title;
      ApplySheetOptions(settings);
      if (make_default) CopySheetHalf(settings, preferences_->export_settings);
      break;
    default:
      break;
  }
  // Compared with the copy from the top, so an OK that leaves these options equal does not mark
  // the job as changed.
  if (ExportSettings::SheetOptionsDiffer(settings, before) || ExportSettings::MidiOptionsDiffer(settings, before))
    job_->SetHasUnsavedChanges(true, true);
}

// The reverse of LoadMidiOptions: the range and the instrument lose the one that was added for
// display, so program 1 is stored as 0.
void SaveAsDialog::ApplyMidiOptions(ExportSettings& s) const {
  s.midi_octave_shift = ui_->midi_octave_shift_spinbox->value();
  s.midi_semitone_shift = ui_->midi_semitone_shift_spinbox->value();
  ReadKeyRange(ui_->midi_lowest_note_spinbox, ui_->midi_highest_note_spinbox, midi_range_shown_,
               s.midi_lowest_note_idx, s.midi_highest_note_idx);
  s.midi_remove_notes_outside_range = ui_->midi_remove_outside_notes_radio_button->isChecked();
  s.midi_instrument = ui_->midi_instrument_spinbox->value() - 1;
  s.midi_use_rounded_timing = ui_->midi_use_rounded_timing_checkbox->isChecked();
  s.midi_use_constant_midi_volume = ui_->constant_volume_checkbox->isChecked();
  s.midi_constant_volume = ui_->constant_volume_spinbox->value();
  if (ui_->midi_tempos_annotated_radio_button->isChecked()) s.midi_tempo = 1;
  else if (ui_->midi_tempos_auto_radio_button->isChecked()) s.midi_tempo = 0;
  else s.midi_tempo = 2;
}

void SaveAsDialog::ApplySheetOptions(ExportSettings& s) const {
  s.octave_shift = ui_->octave_shift_spinbox->value();
  s.semitone_shift = ui_->semitone_shift_spinbox->value();
  ReadKeyRange(ui_->lowest_note_spinbox, ui_->highest_note_spinbox, sheet_range_shown_, s.lowest_note_idx,
               s.highest_note_idx);
  s.remove_notes_outside_range = ui_->remove_outside_notes_radio_button->isChecked();
  // With no item shown (a grid finer than the list offers) the stored grid stays.
  const int smallest = ui_->smallest_note_combobox->currentIndex();
  // Row 2 stores 1 << 2 = 4 notes per quarter. A grid of 3, which opened on that row, is therefore
  // stored as 4 after OK.
  if (smallest >= 0) s.smallest_notes_per_quarter = 1 << smallest;
  // The two single-staff choices store their reserved values; only the choice of both staffs takes
  // the start key from the box, where 40 means key 39.
  if (ui_->treble_clef_only_checkbox->isChecked()) s.treble_clef_start_key_idx = NoteData::treble_only_start_key;
  else if (ui_->bass_clef_only_checkbox->isChecked()) s.treble_clef_start_key_idx = NoteData::bass_only_start_key;
  else s.treble_clef_start_key_idx = ui_->treble_start_spinbox->value() - 1;
  s.instrument = ui_->instrument_combobox->currentText().toStdString();
  s.midi_program = midi_program_;
  s.assign_clef_by_track = ui_->clef_by_midi_voice_radiobutton->isChecked();
  // Cleared first so that no old group survives. When clefs go by key the map stays empty, and the
  // next dialog works out the staffs from the notes again.
  s.staff_by_group.clear();
  if (s.assign_clef_by_track)
    for (const auto& [group, staff] : staff_by_group_) s.staff_by_group[group] = staff;
  s.tablature = ui_->string_format_tablature_radio_button->isChecked();
  // A tablature needs a layout: one never stored is taken from the boxes even unchanged.
  const std::vector<int> layout = StringLayoutShown();
  // Returns early when the boxes are as they opened, unless tablature is on and frets is still -1:
  // ticking tablature for the first time must store the layout shown.
  if (layout == string_layout_shown_ && !(s.tablature && s.frets == -1)) return;
  // The list always starts with the frets, so front() is valid even with no strings. {24, 22, 17,
  // 12, 7} gives 24 frets and the keys 22, 17, 12, 7.
  s.frets = layout.front();
  s.string_keys.assign(layout.begin() + 1, layout.end());
}
