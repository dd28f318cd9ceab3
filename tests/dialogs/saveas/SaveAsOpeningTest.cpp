// The save-as dialog as the window opens it: modes, formats and the proposed file, texts,
// and every option panel filled from the job.
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "SaveAsTestJob.h"
#include "dialogs/saveas/TabStringTuning.h"
#include "model/tables/FileTypes.h"

namespace {

enum class Mode { kSaveAs, kExport, kSheetSettings };

std::unique_ptr<SaveAsDialog> Open(SaveAsTestJob& t, Mode mode) {
  switch (mode) {
    case Mode::kSaveAs: return t.SaveAs();
    case Mode::kExport: return t.Export();
    case Mode::kSheetSettings: return t.SheetSettings();
  }
  return nullptr;
}

// Which of the three option groups and the make-default box are not hidden: "S M P D".
std::string Panels(const SaveAsDialog& d) {
  const Ui_SaveAsDialog& f = d.Form();
  std::string s;
  s += f.options_groupbox->isHidden() ? '-' : 'S';
  s += f.midi_options_box->isHidden() ? '-' : 'M';
  s += f.pvxd_options_groupbox->isHidden() ? '-' : 'P';
  s += f.make_default_checkbox->isHidden() ? '-' : 'D';
  return s;
}

}  // namespace

TEST(SaveAsOpening, ModesFormatsAndTheProposedFile) {
  struct Case {
    Mode mode;
    const char* input;
    int export_format;
    const char* file;
    int format;
    const char* panels;
  };
  const Case cases[] = {
      // The base name ends at the first dot; a project keeps its own folder and name.
      {Mode::kSaveAs, "/music/live.take2.flac", EXPORT_MIDI, "/scores/live.pvxd", EXPORT_PVXD, "--P-"},
      {Mode::kSaveAs, "/p/song.pvxd", EXPORT_MUSICXML, "/p/song.pvxd", EXPORT_PVXD, "--P-"},
      {Mode::kExport, "/p/song.pvxd", EXPORT_MIDI, "/p/song.mid", EXPORT_MIDI, "-M-D"},
      {Mode::kExport, "/p/SONG.PVXD", EXPORT_PDF, "/scores/SONG.pdf", EXPORT_PDF, "S--D"},
      // After a Save as the job's format is the project's, which Export does not offer.
      {Mode::kExport, "/music/song.flac", EXPORT_PVXD, "/scores/song.xml", EXPORT_MUSICXML, "S--D"},
      {Mode::kExport, "/music/song.flac", EXPORT_CSV, "/scores/song.csv", EXPORT_CSV, "---D"},
      {Mode::kSheetSettings, "/music/song.flac", EXPORT_MIDI, "/scores/song.xml", EXPORT_MUSICXML, "S--D"},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    t.job->input_filename = QString::fromLatin1(c.input);
    t.job->export_format = c.export_format;
    auto dialog = Open(t, c.mode);
    const Ui_SaveAsDialog& f = dialog->Form();
    SCOPED_TRACE(c.input);
    EXPECT_EQ(f.filename_lineedit->text(), c.file);
    EXPECT_EQ(dialog->FormatIndex(), c.format);
    EXPECT_EQ(Panels(*dialog), c.panels);
    EXPECT_EQ(f.save_frame->isHidden(), c.mode == Mode::kSheetSettings);
    const auto& s = t.T();
    if (c.mode == Mode::kSaveAs) {
      EXPECT_EQ(dialog->windowTitle(), Q(s.GUI_MENU_SAVE_AS));
      EXPECT_EQ(Items(f.format_combobox), QStringList{Q(s.FORMAT_PVXD)});
    } else {
      EXPECT_EQ(dialog->windowTitle(),
                Q(c.mode == Mode::kExport ? s.GUI_MENU_EXPORT : s.SHEET_MUSIC_SETTINGS));
      EXPECT_EQ(Items(f.format_combobox), (QStringList{Q(s.FORMAT_MUSIC_XML), Q(s.FORMAT_PDF), Q(s.FORMAT_MIDI),
                                                       Q(s.FORMAT_CSV)}));
    }
    // A fresh job was never exported, so nothing is marked as replaced without asking.
    EXPECT_EQ(f.filename_label->text(), Q(s.GUI_SAVE_FILENAME));
    EXPECT_EQ(f.filename_lineedit->styleSheet(), "");
  }
}

TEST(SaveAsOpening, TheFileLastExportedIsMarkedAsReplacedWithoutAsking) {
  SaveAsTestJob t;
  t.job->last_export_path = QStringLiteral("/scores/song.xml");
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  EXPECT_EQ(f.filename_label->text(), Q(t.T().GUI_SAVE_FILENAME_AUTO_OVERWRITE));
  EXPECT_EQ(f.filename_label->styleSheet(), "color: #fbc567");
  EXPECT_EQ(f.filename_lineedit->styleSheet(), "color: #fbc567");
  // Save as is measured against the project path, not the last export.
  auto save_as = t.SaveAs();
  EXPECT_EQ(save_as->Form().filename_label->text(), Q(t.T().GUI_SAVE_FILENAME));
}

// The next export offers the name the last one was given, in the format it opens with;
// Save as still offers the song's own name.
TEST(SaveAsOpening, TheNextExportOffersTheLastNameUsed) {
  SaveAsTestJob t;
  {
    auto first = t.Export();
    EXPECT_EQ(first->Form().filename_lineedit->text(), "/scores/song.xml");
    first->Form().filename_lineedit->setText(QStringLiteral("/takes/Song, second take.xml"));
    first->accept();
  }
  ASSERT_EQ(t.job->last_export_path, "/takes/Song, second take.xml");
  const std::pair<int, const char*> rows[] = {{EXPORT_MUSICXML, "/takes/Song, second take.xml"},
                                             {EXPORT_MIDI, "/takes/Song, second take.mid"}};
  for (const auto& [format, offered] : rows) {
    t.job->export_format = format;
    auto next = t.Export();
    EXPECT_EQ(next->Form().filename_lineedit->text(), offered);
  }
  // (in the folder the export made the default)
  EXPECT_EQ(t.SaveAs()->Form().filename_lineedit->text(), "/takes/song.pvxd");
}

TEST(SaveAsOpening, FormatsAreFoundByTheirTexts) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  QComboBox* formats = dialog->Form().format_combobox;
  std::vector<int> found;
  for (int i = 0; i < formats->count(); ++i) {
    formats->setCurrentIndex(i);
    found.push_back(dialog->FormatIndex());
  }
  // The CSV item stands fourth but means format 4.
  EXPECT_EQ(found, (std::vector<int>{EXPORT_MUSICXML, EXPORT_PDF, EXPORT_MIDI, EXPORT_CSV}));

  // A language without the format texts: every item is empty and counts as MusicXML.
  SaveAsTestJob bare;
  bare.texts = std::make_shared<partivox_strings::Strings>();
  bare.job->export_format = EXPORT_MIDI;
  auto untitled = bare.Export();
  EXPECT_EQ(Items(untitled->Form().format_combobox), (QStringList{"", "", "", ""}));
  EXPECT_EQ(untitled->FormatIndex(), EXPORT_MUSICXML);
}

TEST(SaveAsOpening, TextsComeFromTheLanguageAndAFewFormTextsStay) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  const auto& s = t.T();
  EXPECT_EQ(f.browse_button->text(), Q(s.BROWSE_FOR_FILE));
  EXPECT_EQ(f.custom_note_range_group->title(), Q(s.WRITTEN_NOTE_RANGE));
  EXPECT_EQ(f.custom_note_range_group_2->title(), Q(s.FILTER_NOTES));
  EXPECT_EQ(f.midi_reset_button->text(), Q(s.RESET));
  EXPECT_EQ(f.buttonBox->button(QDialogButtonBox::Ok)->text(), Q(s.GUI_BUTTON_OK));
  EXPECT_EQ(Items(f.smallest_note_combobox),
            (QStringList{Q(s.GUI_PANEL_QUARTER_NOTE), Q(s.GUI_PANEL_EIGHTH_NOTE), Q(s.GUI_PANEL_SIXTEENTH_NOTE),
                         Q(s.GUI_PANEL_THIRTY_SECOND_NOTE), Q(s.GUI_PANEL_SIXTY_FOURTH_NOTE),
                         Q(s.GUI_PANEL_ONE_TWENTY_EIGHTH_NOTE)}));
  EXPECT_EQ(Items(f.clef_combobox), (QStringList{Q(s.BASS_CLEF), Q(s.TREBLE_CLEF), Q(s.NONE)}));
  EXPECT_EQ(f.instrument_combobox->count(), 29);
  EXPECT_EQ(f.instrument_combobox->itemText(8), Q(s.INSTRUMENT_SOPRANO_SAX));
  EXPECT_EQ(f.instrument_combobox->itemText(28), Q(s.CUSTOM));
  // Key labels name their keys; the parentheses of the form never show.
  EXPECT_EQ(f.lowest_note_label->text(), "A0");
  EXPECT_EQ(f.midi_highest_note_label->text(), "C8");

  // Without a language every table text is empty; the form's own few stay.
  SaveAsTestJob bare;
  bare.texts = std::make_shared<partivox_strings::Strings>();
  auto untitled = bare.SaveAs();
  const Ui_SaveAsDialog& u = untitled->Form();
  EXPECT_EQ(untitled->windowTitle(), "");
  EXPECT_EQ(u.buttonBox->button(QDialogButtonBox::Ok)->text(), "");
  EXPECT_EQ(u.timing_groupBox->title(), "");
  EXPECT_EQ(u.format_combobox->toolTip(), "The file format to save as");
  EXPECT_EQ(u.tablature_options_groupbox->title(), "Tablature Options");
  EXPECT_EQ(u.num_frets_label->text(), "Frets");
  EXPECT_EQ(u.num_strings_label->text(), "Strings");
  EXPECT_EQ(u.clef_assignment_groupbox->title(), "");
}

TEST(SaveAsOpening, NoteGroupsAndTheirStaffs) {
  struct Case {
    std::vector<std::pair<int, int>> notes;  // key, group
    std::map<int32_t, int32_t> stored;
    bool by_track;
    QStringList groups;
    std::map<int, int> staffs;
    int clef_row;
  };
  const Case cases[] = {
      {{}, {}, false, {}, {}, 0},
      {{}, {{4, 3}}, false, {}, {{4, 3}}, 0},
      // Mean key 39.0 is C4 and goes on the treble staff, 38.5 on the bass staff.
      {{{38, 1}, {40, 1}}, {}, false, {"0"}, {{1, 0}}, 1},
      {{{38, 1}, {39, 1}}, {}, true, {"0"}, {{1, 1}}, 0},
      // Groups listed in order from 0; a stored entry wins over the notes' mean.
      {{{70, 3}, {20, 1}, {50, 2}}, {{2, 3}}, true, {"0", "1", "2"}, {{1, 1}, {2, 3}, {3, 0}}, 0},
      // A staff code the list does not offer leaves the bass row shown.
      {{{60, 1}}, {{1, 2}}, false, {"0"}, {{1, 2}}, 0},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    t.SetNotes(c.notes);
    t.job->export_settings.staff_by_group = c.stored;
    t.job->export_settings.assign_clef_by_track = c.by_track;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    EXPECT_EQ(Items(f.note_group_combobox), c.groups);
    EXPECT_EQ(dialog->StaffByGroup(), c.staffs);
    EXPECT_EQ(f.clef_combobox->currentIndex(), c.clef_row);
    EXPECT_EQ(f.clef_by_midi_voice_radiobutton->isChecked(), c.by_track);
    EXPECT_EQ(f.clef_by_key_radiobutton->isChecked(), !c.by_track);
  }
}

TEST(SaveAsOpening, StaffsSmallestNoteTitleAndProjectOptions) {
  struct Staffs {
    int start_key;
    QRadioButton* Ui_SaveAsDialog::*checked;
    int spin;
    const char* label;
  };
  for (const Staffs& c : {Staffs{88, &Ui_SaveAsDialog::bass_clef_only_checkbox, 40, "C4"},
                          Staffs{-1, &Ui_SaveAsDialog::treble_clef_only_checkbox, 40, "C4"},
                          Staffs{50, &Ui_SaveAsDialog::bass_and_treble_checkbox, 51, "B4"},
                          Staffs{39, &Ui_SaveAsDialog::bass_and_treble_checkbox, 40, "C4"}}) {
    SaveAsTestJob t;
    t.job->export_settings.treble_clef_start_key_idx = c.start_key;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    EXPECT_TRUE((f.*c.checked)->isChecked()) << c.start_key;
    EXPECT_EQ(f.treble_start_spinbox->value(), c.spin);
    EXPECT_EQ(f.treble_start_label->text(), c.label);
    EXPECT_EQ(f.clef_assignment_groupbox->isEnabled(), f.bass_and_treble_checkbox->isChecked());
  }
  for (const auto& [per_quarter, row] : std::vector<std::pair<int, int>>{{4, 2}, {1, 0}, {3, 2}, {6, 3}, {32, 5}}) {
    SaveAsTestJob t;
    t.job->note_data.SetSmallestNotesPerQuarter(per_quarter);
    EXPECT_EQ(t.Export()->Form().smallest_note_combobox->currentIndex(), row) << per_quarter;
  }
  SaveAsTestJob t;
  t.job->sheet_title = QStringLiteral("Nocturne");
  t.job->compact_project = true;
  t.job->mono_audio = true;
  auto stereo = t.SaveAs();
  EXPECT_EQ(stereo->Form().title_line_edit->text(), "Nocturne");
  EXPECT_TRUE(stereo->Form().pvxd_compact_checkbox->isChecked());
  // Stereo audio opens unchecked whatever the job's flag; mono audio cannot be made stereo.
  EXPECT_FALSE(stereo->Form().mono_audio_checkbox->isChecked());
  EXPECT_TRUE(stereo->Form().mono_audio_checkbox->isEnabled());
  t.job->channel_count = 1;
  auto mono = t.SaveAs();
  EXPECT_TRUE(mono->Form().mono_audio_checkbox->isChecked());
  EXPECT_FALSE(mono->Form().mono_audio_checkbox->isEnabled());
}
