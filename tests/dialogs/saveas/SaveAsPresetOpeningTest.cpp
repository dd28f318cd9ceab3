// The instrument table, and the instrument, tablature, MIDI and range controls at opening.
#include <QSpinBox>
#include <gtest/gtest.h>

#include "SaveAsTestJob.h"
#include "dialogs/saveas/InstrumentPresets.h"
#include "dialogs/saveas/TabStringTuning.h"

namespace {

// Returns what the spin boxes hold, which are key numbers counted from 1: a stored string key of
// 43 comes back as 44. The order is that of StringRows(), so a comparison checks the order of the
// strings as well as their pitch.
std::vector<int> RowKeys(const SaveAsDialog& d) {
  std::vector<int> keys;
  for (TabStringTuning* row : d.StringRows()) keys.push_back(row->KeySpinBox()->value());
  return keys;
}

// Reads the text on each label instead of working the name out from the key, so a row whose label
// did not follow its spin box would fail the comparison.
QStringList RowLabels(const SaveAsDialog& d) {
  QStringList labels;
  for (TabStringTuning* row : d.StringRows()) labels << row->KeyNameLabel()->text();
  return labels;
}

}  // namespace

// The rows are addressed by position here (1, 8, 26, 27 and 28), so inserting or reordering
// presets means adjusting these indexes along with the count.
TEST(InstrumentPresets, TableRowsAndCopies) {
  SaveAsTestJob t;
  const std::vector<InstrumentPreset> presets = BuildInstrumentPresets(t.T());
  ASSERT_EQ(presets.size(), 29u);
  for (const InstrumentPreset& p : presets) {
    // Both ends are key indexes and belong to the range, so a difference of 11 means twelve keys.
    // It is the gap the range spin boxes keep between them; a narrower preset could not be shown
    // as it stands.
    EXPECT_GE(p.highest_note_idx - p.lowest_note_idx, 11) << p.name;
    EXPECT_TRUE(p.treble_clef || p.bass_clef) << p.name;
    // Strings and frets come together or not at all.
    EXPECT_EQ(p.string_keys.empty(), p.frets == 0) << p.name;
    // Strings imply tablature, but not the reverse: the row at index 28 allows tablature and
    // brings no strings.
    EXPECT_TRUE(p.string_keys.empty() || p.allows_tablature) << p.name;
  }
  EXPECT_EQ(presets[8].name, t.T().INSTRUMENT_SOPRANO_SAX);  // the saxophones from high to low
  const InstrumentPreset& guitar = presets[1];
  EXPECT_EQ(guitar.name, t.T().INSTRUMENT_GUITAR);
  EXPECT_EQ(guitar.midi_program, 25);
  // Key indexes counted from 0, highest string first: 43 is E4 and 19 is E2, shown in the dialog
  // as 44 and 20.
  EXPECT_EQ(guitar.string_keys, (std::vector<int32_t>{43, 38, 34, 29, 24, 19}));
  EXPECT_EQ(presets[26].string_keys, presets[27].string_keys);
  EXPECT_TRUE(presets[28].allows_tablature && presets[28].string_keys.empty());

  // A copy owns its strings; a moved row keeps its name and gives up its strings.
  std::unique_ptr<InstrumentPreset> source = std::make_unique<InstrumentPreset>(guitar);
  // The copy is compared only after its source is destroyed, so a copy that merely pointed at the
  // source's strings could not pass unnoticed under a memory checker.
  const InstrumentPreset copy(*source);
  source.reset();
  EXPECT_EQ(copy.string_keys, guitar.string_keys);
  InstrumentPreset moved_from(guitar);
  // A std::string that has been moved from holds an unspecified value, so the name check on
  // moved_from relies on the move copying the name while it takes the string keys over.
  const InstrumentPreset moved(std::move(moved_from));
  EXPECT_EQ(moved.string_keys, guitar.string_keys);
  EXPECT_EQ(moved_from.name, guitar.name);
  EXPECT_TRUE(moved_from.string_keys.empty());  // NOLINT: the moved-from state is the point

  // Missing names leave the rows and their values in place.
  const std::vector<InstrumentPreset> unnamed = BuildInstrumentPresets(partivox_strings::Strings());
  ASSERT_EQ(unnamed.size(), 29u);
  EXPECT_EQ(unnamed[1].name, "");
  EXPECT_EQ(unnamed[1].frets, 19);
}

// Each case writes four settings into a new job, opens the export dialog and reads the controls. A
// fret count of -1 and an empty key list stand for nothing stored, so the preset's own values
// show: 19 frets and six strings for the guitar.
TEST(SaveAsOpening, TheJobsInstrumentAndTablature) {
  struct Case {
    std::string instrument;
    bool tablature;
    int frets;
    // Counted from 0, while the expected rows below count from 1. Stored 40 shows as 41; stored 90
    // would be 91 and is held at 88, and stored -3 would be -2 and is held at 1.
    std::vector<int32_t> string_keys;
    bool tab_checked;
    bool notation_shown;
    int frets_shown;
    std::vector<int> rows;
    int program;
  };
  // Supplies the instrument names for the table, which is built before any case has its own job.
  SaveAsTestJob english;
  const auto& s = english.T();
  const Case cases[] = {
      // The preset's own layout: six strings named from the guitar's tuning.
      {s.INSTRUMENT_GUITAR, true, -1, {}, true, true, 19, {44, 39, 35, 30, 25, 20}, 25},
      // A stored layout replaces it, with fewer or more strings; values held in range.
      {s.INSTRUMENT_GUITAR, true, 22, {40, 35, 30}, true, true, 22, {41, 36, 31}, 25},
      {s.INSTRUMENT_BASS_GUITAR, false, 600, {90, -3, 10, 11, 12, 13, 14}, false, true, 500,
       {88, 1, 11, 12, 13, 14, 15}, 33},
      // No tablature for a violin, whatever the job asks; its stored layout is still loaded.
      {s.INSTRUMENT_VIOLIN, true, 12, {30}, false, false, 12, {31}, 41},
      // An instrument of another language falls back to the first row.
      {"Klavier", false, -1, {}, false, false, 0, {}, 1},
      // The custom entry keeps the first row's program and strings.
      {s.CUSTOM, true, -1, {}, true, true, 0, {}, 1},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    t.job->export_settings.instrument = c.instrument;
    t.job->export_settings.tablature = c.tablature;
    t.job->export_settings.frets = c.frets;
    t.job->export_settings.string_keys = c.string_keys;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    SCOPED_TRACE(c.instrument);
    EXPECT_EQ(f.string_format_tablature_radio_button->isChecked(), c.tab_checked);
    EXPECT_EQ(f.string_sheet_music_radio_button->isChecked(), !c.tab_checked);
    // The dialog is not shown in this test, so isVisible() would be false for all its widgets.
    // isHidden() tells whether the group itself is hidden, whatever the state of the window.
    EXPECT_EQ(!f.tablature_options_groupbox->isHidden(), c.tab_checked);
    EXPECT_EQ(!f.string_notation_format_groupbox->isHidden(), c.notation_shown);
    EXPECT_EQ(f.num_frets_spinbox->value(), c.frets_shown);
    EXPECT_EQ(RowKeys(*dialog), c.rows);
    EXPECT_EQ(dialog->PresetMidiProgram(), c.program);
    // The job's name matches no entry in this case, so the combo box shows the first row's name
    // and not the one stored.
    if (c.instrument == "Klavier") {
      EXPECT_EQ(f.instrument_combobox->currentText(), Q(s.INSTRUMENT_PIANO));
    }
    else EXPECT_EQ(f.instrument_combobox->currentText(), Q(c.instrument));
  }
  SaveAsTestJob t;
  t.job->export_settings.instrument = t.T().INSTRUMENT_GUITAR;
  auto guitar = t.Export();
  EXPECT_EQ(RowLabels(*guitar), (QStringList{"E4", "B3", "G3", "D3", "A2", "E2"}));
  // The job's staffs, shifts and range replace the guitar's.
  EXPECT_TRUE(guitar->Form().bass_and_treble_checkbox->isChecked());
  // The guitar preset has an octave shift of its own, so 0 here shows that the job's value was
  // applied after the preset's.
  EXPECT_EQ(guitar->Form().octave_shift_spinbox->value(), 0);
  EXPECT_EQ(guitar->Form().lowest_note_spinbox->value(), 1);
  EXPECT_EQ(guitar->Form().highest_note_spinbox->value(), 88);
}

// With the preference off, the panel has to stay closed even for the custom entry, which opens it
// when the user picks it in a running dialog. The button state, its arrow and the panel must agree
// in both cases.
TEST(SaveAsOpening, TheAdvancedPanelFollowsThePreference) {
  for (bool open : {false, true}) {
    SaveAsTestJob t;
    t.preferences.show_advanced_save_options = open;
    t.job->export_settings.instrument = t.T().CUSTOM;  // would open it by itself
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    EXPECT_EQ(f.advanced_button->isChecked(), open);
    EXPECT_EQ(f.advanced_button->arrowType(), open ? Qt::DownArrow : Qt::RightArrow);
    EXPECT_EQ(f.advanced_options->isHidden(), !open);
  }
}

TEST(SaveAsOpening, MidiOptions) {
  struct Case {
    // Keys and program count from 0 here and from 1 in the dialog, so program 40 shows as 41.
    // Tempo 0 selects automatic and 1 annotated; the other values tried, 2, 3 and -1, select
    // constant.
    int lowest, highest, tempo, program, volume;
    bool constant;
    int octave;
    int shown_lowest, shown_highest;
    // A pointer to a member lets the table name a radio button before any dialog exists; it is
    // applied to each case's own form further down.
    QRadioButton* Ui_SaveAsDialog::*tempo_radio;
    int shown_program;
    const char* name;
    int shown_volume, shown_octave;
  };
  using U = Ui_SaveAsDialog;
  // When the keys lie too close, the outcome depends on the room above. Stored 50 and 55 would
  // show 51 and 56, so the highest rises to 62. Stored 80 and 87 would show 81 and 88, and as 88
  // is the top, the lowest drops to 77.
  const Case cases[] = {
      {0, 87, 1, 0, 64, false, 0, 1, 88, &U::midi_tempos_annotated_radio_button, 1, "Acoustic Grand Piano", 64, 0},
      {80, 87, 2, 127, 200, true, 15, 77, 88, &U::midi_tempos_constant_radio_button, 128, "Gunshot", 127, 10},
      {0, 3, 3, 300, -1, false, -20, 1, 12, &U::midi_tempos_constant_radio_button, 128, "Gunshot", 0, -10},
      {50, 55, -1, -5, 90, true, 2, 51, 62, &U::midi_tempos_constant_radio_button, 1, "Acoustic Grand Piano", 90, 2},
      {20, 70, 0, 40, 64, false, 0, 21, 71, &U::midi_tempos_auto_radio_button, 41, "Violin", 64, 0},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    ExportSettings& e = t.job->export_settings;
    e.midi_lowest_note_idx = c.lowest;
    e.midi_highest_note_idx = c.highest;
    e.midi_tempo = c.tempo;
    e.midi_instrument = c.program;
    e.midi_constant_volume = c.volume;
    e.midi_use_constant_midi_volume = c.constant;
    e.midi_octave_shift = c.octave;
    // The same flag drives constant volume and the removal of outside notes, so both settings are
    // tried on and off without another column.
    e.midi_remove_notes_outside_range = c.constant;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    SCOPED_TRACE(c.lowest);
    EXPECT_EQ(f.midi_lowest_note_spinbox->value(), c.shown_lowest);
    EXPECT_EQ(f.midi_highest_note_spinbox->value(), c.shown_highest);
    // Each box limits the other: a lowest of 21 gives the highest a minimum of 32, and a highest
    // of 71 gives the lowest a maximum of 60. The outer min and max keep these limits on the 88
    // keys.
    EXPECT_EQ(f.midi_highest_note_spinbox->minimum(), std::min(c.shown_lowest + 11, 88));
    EXPECT_EQ(f.midi_lowest_note_spinbox->maximum(), std::max(c.shown_highest - 11, 1));
    // KeyName() takes an index counted from 0, hence one less than the number shown.
    EXPECT_EQ(f.midi_lowest_note_label->text(), t.names.KeyName(c.shown_lowest - 1));
    EXPECT_TRUE((f.*c.tempo_radio)->isChecked());
    EXPECT_EQ(f.midi_instrument_spinbox->value(), c.shown_program);
    EXPECT_EQ(f.midi_instrument_label->text(), c.name);
    EXPECT_EQ(f.constant_volume_spinbox->value(), c.shown_volume);
    EXPECT_EQ(f.constant_volume_spinbox->isEnabled(), c.constant);
    EXPECT_EQ(f.midi_octave_shift_spinbox->value(), c.shown_octave);
    EXPECT_EQ(f.midi_remove_outside_notes_radio_button->isChecked(), c.constant);
  }
}

// The stored range has to win over the preset's, although the two boxes limit each other. With the
// violin's highest still at 85, a lowest of 76 would be cut to 74, so the outcome depends on the
// limits being widened before the values go in.
TEST(SaveAsOpening, TheWrittenRangeShowsAsStored) {
  struct Case {
    std::string instrument;
    int lowest, highest;
    int shown_lowest, shown_highest;
  };
  SaveAsTestJob english;
  const Case cases[] = {
      {english.T().INSTRUMENT_PIANO, 0, 87, 1, 88},
      // The violin's range ends at key 85: a stored range above its low bound still shows.
      {english.T().INSTRUMENT_VIOLIN, 75, 87, 76, 88},
      {english.T().INSTRUMENT_TENOR_TROMBONE, 2, 14, 3, 15},
      // Narrower than the 11-key gap: it cannot show as stored.
      {english.T().INSTRUMENT_PIANO, 40, 45, 41, 52},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    t.job->export_settings.instrument = c.instrument;
    t.job->export_settings.lowest_note_idx = c.lowest;
    t.job->export_settings.highest_note_idx = c.highest;
    t.job->export_settings.remove_notes_outside_range = true;
    // Beyond what the control holds: -15 shows as -11.
    t.job->export_settings.semitone_shift = -15;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    SCOPED_TRACE(c.lowest);
    EXPECT_EQ(f.lowest_note_spinbox->value(), c.shown_lowest);
    EXPECT_EQ(f.highest_note_spinbox->value(), c.shown_highest);
    EXPECT_EQ(f.highest_note_label->text(), t.names.KeyName(c.shown_highest - 1));
    EXPECT_TRUE(f.remove_outside_notes_radio_button->isChecked());
    EXPECT_EQ(f.semitone_shift_spinbox->value(), -11);
  }
}
