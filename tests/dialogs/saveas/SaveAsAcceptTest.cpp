// OK and Cancel: the overwrite question, and what an accepted dialog writes into the job and
// the preferences.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "SaveAsTestJob.h"
#include "dialogs/saveas/TabStringTuning.h"
#include "model/tables/FileTypes.h"

namespace {

// Watches for the overwrite question while OK is pressed and answers it with a key or a
// click; records what it asked.
class Answerer {
 public:
  // The question is modal and keeps the click on OK from returning, so nothing after that click
  // could answer it. The timer still fires in the box's own event loop. Create an Answerer before
  // clicking OK.
  explicit Answerer(std::function<void(QMessageBox*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // The active modal widget can be null or some other dialog; the cast lets only a message box
      // through, and the visibility check skips one that is not on screen.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      // Counted at each tick that finds a box, so a count of 1 also shows that the first answer
      // closed it. The texts are copied before answering, while the box surely exists.
      ++asked;
      title = box->windowTitle();
      text = box->text();
      detail = box->informativeText();
      answer_(box);
    });
    timer_.start();
  }
  int asked = 0;
  QString title, text, detail;

 private:
  std::function<void(QMessageBox*)> answer_;
  // As a member the timer stops when the Answerer dies. It also makes the class impossible to
  // copy, which keeps the "this" captured by the timer's lambda valid.
  QTimer timer_;
};

// Returns only when the press is fully handled, including any question and its answer, so the
// result can be checked on the next line.
void ClickOk(SaveAsDialog& d) { QTest::mouseClick(d.Form().buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton); }

QString MakeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns one. The file is flushed and closed as the function ends, before a
  // caller uses the path.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

// A file that cannot be opened reads as empty, so comparing with known, non-empty content catches
// a missing file as well as an emptied one.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(SaveAsAccept, AnExistingFileIsReplacedOnlyAfterYes) {
  QTemporaryDir dir;
  const QString mine = MakeFile(dir, QStringLiteral("mine.mid"), "my own recording notes");
  struct Case {
    const char* how;
    std::function<void(QMessageBox*)> answer;
    bool accepted;
  };
  // Both makers return a lambda that holds its button or key by value, since it is called long
  // after the maker has returned.
  const auto button = [](QMessageBox::StandardButton which) {
    return [which](QMessageBox* box) { QTest::mouseClick(box->button(which), Qt::LeftButton); };
  };
  const auto key = [](Qt::Key k) { return [k](QMessageBox* box) { QTest::keyClick(box, k); }; };
  const Case cases[] = {
      {"No", button(QMessageBox::No), false},
      {"Escape", key(Qt::Key_Escape), false},
      {"Enter", key(Qt::Key_Return), false},  // the safe answer is the default
      {"Yes", button(QMessageBox::Yes), true},
  };
  for (const Case& c : cases) {
    // Each answer gets a new job and dialog, but they share one file on disk, which stays the same
    // throughout.
    SaveAsTestJob t;
    t.job->export_format = EXPORT_MIDI;
    auto dialog = t.Export();
    dialog->show();
    dialog->Form().filename_lineedit->setText(mine);
    // A value other than the stored 0, so the job shows whether the options were taken.
    dialog->Form().midi_octave_shift_spinbox->setValue(2);
    Answerer answerer(c.answer);
    ClickOk(*dialog);
    SCOPED_TRACE(c.how);
    EXPECT_EQ(answerer.asked, 1);
    EXPECT_EQ(answerer.title, Q(t.T().GUI_WINDOW_TITLE_CONFIRM));
    EXPECT_EQ(answerer.text, Q(t.T().CONFIRM_OVERWRITE_FILE));
    EXPECT_EQ(answerer.detail, mine);
    // A QDialog's result is Rejected from the start, so the result alone cannot tell a dialog
    // still open from one that was closed. Visibility settles it.
    EXPECT_EQ(dialog->isVisible(), !c.accepted);
    EXPECT_EQ(dialog->result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(t.job->last_export_path, c.accepted ? mine : QString());
    EXPECT_EQ(t.job->export_settings.midi_octave_shift, c.accepted ? 2 : 0);
    EXPECT_EQ(t.job->output_paths[TranscriptionJob::kSlotMidi], c.accepted ? mine : QString());
    // The dialog writes no file itself.
    EXPECT_EQ(Read(mine), "my own recording notes");
    if (!c.accepted) {
      // Still open as the user left it: a new name goes through without a question.
      EXPECT_EQ(dialog->Form().filename_lineedit->text(), mine);
      dialog->Form().filename_lineedit->setText(dir.filePath(QStringLiteral("new.mid")));
      ClickOk(*dialog);
      // The same Answerer is still watching, so a count that stays at 1 proves that the new name
      // raised no question.
      EXPECT_EQ(answerer.asked, 1);
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
  }
}

TEST(SaveAsAccept, WhenTheQuestionIsAsked) {
  QTemporaryDir dir;
  const QString existing = MakeFile(dir, QStringLiteral("song.xml"), "score");
  const QString link = dir.filePath(QStringLiteral("link.xml"));
  // A link whose target is missing. QFile::exists follows links and would report nothing there,
  // yet the name is taken, and the table expects the question.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.xml")), link));
  QDir(dir.path()).mkdir(QStringLiteral("folder.xml"));
  struct Case {
    const char* what;
    QString path;
    QString last_export;
    bool settings_only;
    bool asked;
  };
  // The question is skipped for a free name, an empty name, the very path exported last, and a
  // dialog that edits settings only. The last export is matched by its exact spelling, so the
  // upper-case form of the same path still asks.
  const Case cases[] = {
      {"a new file", dir.filePath(QStringLiteral("new.xml")), {}, false, false},
      {"an empty name", {}, {}, false, false},
      {"an existing file", existing, {}, false, true},
      {"the file exported last", existing, existing, false, false},
      {"the same file spelt another way", existing, existing.toUpper(), false, true},
      {"a link to nothing", link, {}, false, true},
      {"a folder", dir.filePath(QStringLiteral("folder.xml")), {}, false, true},
      {"sheet-music settings", existing, {}, true, false},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    t.job->last_export_path = c.last_export;
    auto dialog = c.settings_only ? t.SheetSettings() : t.Export();
    dialog->show();
    dialog->Form().filename_lineedit->setText(c.path);
    // Always answering No turns a question into a result: cases that ask end Rejected, cases that
    // do not ask end Accepted.
    Answerer answerer([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    ClickOk(*dialog);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(answerer.asked, c.asked ? 1 : 0);
    EXPECT_EQ(dialog->result(), c.asked ? QDialog::Rejected : QDialog::Accepted);
    if (c.settings_only) {
      // Accepting the settings is no export, so no path is remembered even though the field named
      // a file.
      EXPECT_EQ(t.job->last_export_path, QString());
    }
  }
  // Save as: the project's own file is saved over without a question, and the export path
  // is left alone.
  SaveAsTestJob t;
  const QString project = MakeFile(dir, QStringLiteral("song.pvxd"), "project");
  t.job->input_filename = project;
  // With the project's slot already naming this file, the dialog takes it as the project's own.
  t.job->output_paths[TranscriptionJob::kSlotProject] = project;
  auto dialog = t.SaveAs();
  dialog->show();
  // Yes would let the dialog through even if it did ask, so the count of 0 is what carries this
  // check.
  Answerer answerer([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  ClickOk(*dialog);
  EXPECT_EQ(answerer.asked, 0);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(t.job->last_export_path, QString());
  EXPECT_EQ(t.job->export_format, EXPORT_PVXD);
}

TEST(SaveAsAccept, ANameTypedWithoutAnExtensionGetsTheChosenFormats) {
  QTemporaryDir dir;
  struct Case {
    int format;
    const char* typed;
    const char* written;
  };
  // A lone final dot is completed, so "take." becomes "take.mid" and not "take..mid". In "Op. 9"
  // the part after the dot names no format, so ".xml" is added. Known extensions stay in whatever
  // case they were typed.
  for (const Case& c : {Case{EXPORT_PDF, "typed name", "typed name.pdf"}, Case{EXPORT_MIDI, "take.", "take.mid"},
                        Case{EXPORT_MUSICXML, "Op. 9", "Op. 9.xml"}, Case{EXPORT_MUSICXML, "kept.XML", "kept.XML"},
                        Case{EXPORT_MUSICXML, "kept.musicxml", "kept.musicxml"},
                        Case{EXPORT_MIDI, "kept.midi", "kept.midi"}, Case{EXPORT_CSV, "bins", "bins.csv"},
                        // An extension of no format stays, with the format's after it.
                        Case{EXPORT_PDF, "Take.v2", "Take.v2.pdf"}, Case{EXPORT_MIDI, "song.mp3", "song.mp3.mid"},
                        Case{EXPORT_MUSICXML, "song.pvxd", "song.pvxd.xml"}}) {
    SaveAsTestJob t;
    auto dialog = t.Export();
    dialog->show();
    QComboBox* formats = dialog->Form().format_combobox;
    // Rows of the list need not match the format numbers, so the loop selects rows in turn until
    // the dialog reports the wanted format. If that format is already chosen nothing is touched;
    // if no row gives it, the ASSERT below stops the test.
    for (int i = 0; i < formats->count() && dialog->FormatIndex() != c.format; ++i) formats->setCurrentIndex(i);
    ASSERT_EQ(dialog->FormatIndex(), c.format) << c.typed;
    dialog->Form().filename_lineedit->setText(dir.filePath(c.typed));
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << c.typed;
    // A fresh job given just the expected path. Comparing all output paths also shows that no
    // other format's slot was filled.
    TranscriptionJob expected(&t, &t.preferences);
    expected.SetOutputPath(c.format, dir.filePath(c.written));
    EXPECT_EQ(t.job->output_paths, expected.output_paths) << c.typed;
  }
}

// A name with another format's extension: OK selects that format and shows its options, the
// name as typed, and accepts nothing yet; the next OK takes that format.
TEST(SaveAsAccept, ANameWithAnotherFormatsExtensionSelectsThatFormatFirst) {
  QTemporaryDir dir;
  struct Case {
    int chosen;
    const char* typed;
    int selected;
  };
  // The extension is recognised whatever its case, and both spellings of MIDI and of MusicXML lead
  // to their one format.
  for (const Case& c : {Case{EXPORT_MUSICXML, "take.mid", EXPORT_MIDI}, Case{EXPORT_MUSICXML, "take.MIDI", EXPORT_MIDI},
                        Case{EXPORT_MUSICXML, "take.pdf", EXPORT_PDF}, Case{EXPORT_MUSICXML, "take.csv", EXPORT_CSV},
                        Case{EXPORT_PDF, "take.xml", EXPORT_MUSICXML}, Case{EXPORT_MIDI, "take.musicxml", EXPORT_MUSICXML},
                        Case{EXPORT_CSV, "take.Pdf", EXPORT_PDF}}) {
    SCOPED_TRACE(c.typed);
    SaveAsTestJob t;
    t.job->export_format = c.chosen;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    dialog->show();
    // Makes sure the dialog really opened on the other format; otherwise the switch checked below
    // would prove nothing.
    ASSERT_EQ(dialog->FormatIndex(), c.chosen);
    const QString typed = dir.filePath(QString::fromLatin1(c.typed));
    f.filename_lineedit->setText(typed);
    ClickOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->FormatIndex(), c.selected);
    EXPECT_EQ(f.filename_lineedit->text(), typed);
    // A child widget is visible only while its window is, so the option boxes are checked before
    // the second OK closes the dialog. PDF and MusicXML share the sheet-music box, and CSV shows
    // neither.
    EXPECT_EQ(f.midi_options_box->isVisible(), c.selected == EXPORT_MIDI);
    EXPECT_EQ(f.options_groupbox->isVisible(), c.selected == EXPORT_MUSICXML || c.selected == EXPORT_PDF);
    EXPECT_EQ(t.job->export_format, c.chosen) << "nothing taken yet";
    EXPECT_EQ(t.job->last_export_path, QString());
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(t.job->export_format, c.selected);
    TranscriptionJob expected(&t, &t.preferences);
    // The extension now belongs to the chosen format, so the typed name is stored with nothing
    // added.
    expected.SetOutputPath(c.selected, typed);
    EXPECT_EQ(t.job->output_paths, expected.output_paths);
    EXPECT_EQ(t.job->last_export_path, typed);
  }
  // Save as writes only projects: another format's name gets the project's extension after it.
  SaveAsTestJob t;
  auto dialog = t.SaveAs();
  dialog->show();
  dialog->Form().filename_lineedit->setText(dir.filePath(QStringLiteral("song.mid")));
  ClickOk(*dialog);
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(t.job->output_paths[TranscriptionJob::kSlotProject], dir.filePath(QStringLiteral("song.mid.pvxd")));
}

TEST(SaveAsAccept, AnUnchangedExportLeavesASavedProjectSaved) {
  for (int format : {EXPORT_PDF, EXPORT_MUSICXML, EXPORT_MIDI}) {
    SaveAsTestJob t;
    t.SetNotes({{30, 1}, {50, 2}});
    // Cleared after the notes are in place, so that only what the dialog does can set it.
    t.job->has_unsaved_changes = false;
    // A copy, not a reference: OK writes into the job's own settings, and the comparison needs the
    // values from before.
    const ExportSettings stored = t.job->export_settings;
    auto dialog = t.Export();
    dialog->show();
    QComboBox* formats = dialog->Form().format_combobox;
    for (int i = 0; i < formats->count() && dialog->FormatIndex() != format; ++i) formats->setCurrentIndex(i);
    ASSERT_EQ(dialog->FormatIndex(), format);
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(t.job->has_unsaved_changes) << format;
    // Checked by itself as well, because merely opening the dialog must not give the job a
    // tablature layout it did not have.
    EXPECT_EQ(t.job->export_settings.frets, stored.frets) << format;
    EXPECT_FALSE(ExportSettings::SheetOptionsDiffer(t.job->export_settings, stored)) << format;
  }
}

TEST(SaveAsAccept, CancelChangesNothing) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  dialog->show();
  dialog->Form().octave_shift_spinbox->setValue(4);
  dialog->Form().format_combobox->setCurrentIndex(2);
  // Reset is pressed before Cancel to show that it too changes only the widgets and leaves the job
  // alone.
  QTest::mouseClick(dialog->Form().reset_button, Qt::LeftButton);
  QTest::mouseClick(dialog->Form().buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(t.job->export_format, EXPORT_MUSICXML);
  EXPECT_EQ(t.job->export_settings.octave_shift, 0);
  EXPECT_EQ(t.job->last_export_path, QString());
  EXPECT_EQ(t.preferences.default_save_folder, "/scores");
  EXPECT_FALSE(t.job->has_unsaved_changes);
}

TEST(SaveAsAccept, OkWithoutChangesKeepsTheStoredRange) {
  // Used only for its instrument names, which the table needs before the loop makes its own jobs.
  SaveAsTestJob english;
  struct Case {
    std::string instrument;
    int program, lowest, highest, midi_lowest, midi_highest;
  };
  // Ranges the dialog may show differently from how they are stored. The last case has the full
  // MIDI range but a narrow sheet range, so the two pairs are seen to be kept independently.
  for (const Case& c : {Case{english.T().INSTRUMENT_PIANO, 1, 40, 45, 50, 55},
                        Case{english.T().INSTRUMENT_VIOLIN, 41, 75, 87, 0, 87}}) {
    // Both formats run because each takes its own half of the options; the pair belonging to the
    // other format must come through unchanged too.
    for (int format : {EXPORT_MUSICXML, EXPORT_MIDI}) {
      SaveAsTestJob t;
      // A reference into the job, so after OK the same name reads what the dialog stored.
      ExportSettings& s = t.job->export_settings;
      s.instrument = c.instrument;
      s.midi_program = c.program;
      // A stored string layout, so that nothing else differs.
      s.frets = 19;
      s.string_keys = {43, 38, 34, 29, 24, 19};
      s.lowest_note_idx = c.lowest;
      s.highest_note_idx = c.highest;
      s.midi_lowest_note_idx = c.midi_lowest;
      s.midi_highest_note_idx = c.midi_highest;
      t.job->export_format = format;
      t.preferences.export_settings = s;
      auto dialog = t.Export();
      dialog->show();
      ClickOk(*dialog);
      // Labels a failure with one number made of the case's lowest key and the format.
      SCOPED_TRACE(c.lowest + 100 * format);
      EXPECT_EQ(s.lowest_note_idx, c.lowest);
      EXPECT_EQ(s.highest_note_idx, c.highest);
      EXPECT_EQ(s.midi_lowest_note_idx, c.midi_lowest);
      EXPECT_EQ(s.midi_highest_note_idx, c.midi_highest);
      EXPECT_FALSE(t.job->has_unsaved_changes);
    }
  }
  // Once the user moves a key, the range shown is what is stored.
  SaveAsTestJob t;
  t.job->export_settings.lowest_note_idx = 40;
  t.job->export_settings.highest_note_idx = 45;
  auto dialog = t.Export();
  dialog->show();
  dialog->Form().lowest_note_spinbox->setValue(38);
  ClickOk(*dialog);
  // Spin boxes count keys from 1 and the settings from 0, so 38 is stored as 37. The upper end
  // becomes 51 although 45 was stored and the user never touched it: the dialog showed a wider
  // range, and one change makes the whole shown range count.
  EXPECT_EQ(t.job->export_settings.lowest_note_idx, 37);
  EXPECT_EQ(t.job->export_settings.highest_note_idx, 51);
  EXPECT_TRUE(t.job->has_unsaved_changes);
}

TEST(SaveAsAccept, SheetMusicValuesAsStored) {
  SaveAsTestJob t;
  t.SetNotes({{30, 1}, {50, 2}});
  t.job->has_unsaved_changes = false;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  f.title_line_edit->setText(QStringLiteral("Prelude"));
  f.smallest_note_combobox->setCurrentIndex(5);
  f.highest_note_spinbox->setValue(80);
  f.remove_outside_notes_radio_button->setChecked(true);
  // The group has to be chosen before its clef, because the clef box applies to the group selected
  // at that moment.
  f.note_group_combobox->setCurrentIndex(1);
  f.clef_combobox->setCurrentIndex(2);
  f.treble_start_spinbox->setValue(45);
  f.make_default_checkbox->setChecked(true);
  // A name relative to nothing lies in the folder the dialog showed.
  const QString path = QFileInfo(f.filename_lineedit->text()).dir().filePath(QStringLiteral("out/prelude.xml"));
  f.filename_lineedit->setText(QStringLiteral("out/prelude.xml"));
  ClickOk(*dialog);
  const ExportSettings& s = t.job->export_settings;
  EXPECT_EQ(t.job->title, "Prelude");
  EXPECT_EQ(t.job->sheet_title, "Prelude");
  EXPECT_EQ(s.smallest_notes_per_quarter, 32);
  EXPECT_EQ(s.lowest_note_idx, 0);
  // Again one less than the box shows: 80 gives 79, and the treble start of 45 gives 44.
  EXPECT_EQ(s.highest_note_idx, 79);
  EXPECT_TRUE(s.remove_notes_outside_range);
  EXPECT_EQ(s.treble_clef_start_key_idx, 44);
  EXPECT_TRUE(s.assign_clef_by_track);
  // Keys are the groups of the two notes. Group 2 holds the clef picked above, while group 1,
  // which nobody touched, gets an entry as well.
  EXPECT_EQ(s.staff_by_group, (std::map<int32_t, int32_t>{{1, 1}, {2, 3}}));
  EXPECT_EQ(s.instrument, t.T().INSTRUMENT_PIANO);
  EXPECT_EQ(s.midi_program, 1);
  EXPECT_EQ(s.frets, -1);  // no tablature layout was chosen, and none is made up
  EXPECT_TRUE(s.string_keys.empty());
  EXPECT_TRUE(t.job->has_unsaved_changes);
  EXPECT_EQ(t.job->output_paths[TranscriptionJob::kSlotMusicXml].toStdString(), path.toStdString());
  // The preferences: the format, the folder made absolute, the panel, and the sheet half only.
  EXPECT_EQ(t.preferences.export_format_enum, EXPORT_MUSICXML);
  EXPECT_EQ(t.preferences.default_save_folder, QFileInfo(path).absolutePath());
  EXPECT_EQ(t.preferences.export_settings.staff_by_group, s.staff_by_group);
  EXPECT_EQ(t.preferences.export_settings.highest_note_idx, 79);
  // A MusicXML export made the default must leave the MIDI half of the preferences at its initial
  // values.
  EXPECT_FALSE(ExportSettings::MidiOptionsDiffer(t.preferences.export_settings, ExportSettings()));

  // Clef by key empties the map; a single staff stores its fixed key.
  struct Staff {
    // A pointer to member lets the table name a different button of the form for each case.
    QRadioButton* Ui_SaveAsDialog::*button;
    int stored;
  };
  // Keys run from 0 to 87, so a treble start of -1 lies below them all and puts every key in the
  // treble, while 88 lies above them all and leaves every key in the bass. With both staves the
  // split is at key 39.
  for (const Staff& c : {Staff{&Ui_SaveAsDialog::treble_clef_only_checkbox, -1},
                         Staff{&Ui_SaveAsDialog::bass_clef_only_checkbox, 88},
                         Staff{&Ui_SaveAsDialog::bass_and_treble_checkbox, 39}}) {
    SaveAsTestJob u;
    // Given an entry beforehand, so that the empty map afterwards is the dialog's doing.
    u.job->export_settings.staff_by_group = {{1, 0}};
    auto d = u.Export();
    d->show();
    (d->Form().*c.button)->setChecked(true);
    ClickOk(*d);
    EXPECT_EQ(u.job->export_settings.treble_clef_start_key_idx, c.stored);
    EXPECT_TRUE(u.job->export_settings.staff_by_group.empty());
  }
}

TEST(SaveAsAccept, TablatureStringsAsStored) {
  SaveAsTestJob t;
  t.job->export_settings.instrument = t.T().INSTRUMENT_BASS_GUITAR;
  t.job->export_settings.tablature = true;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  f.num_strings_spinbox->setValue(5);
  // The fifth row has index 4, so the number of strings is set to 5 first. Its key of 3 is stored
  // as 2, while the other four keep the tuning the dialog gave them, five keys apart.
  dialog->StringRows()[4]->KeySpinBox()->setValue(3);
  f.num_frets_spinbox->setValue(21);
  ClickOk(*dialog);
  const ExportSettings& s = t.job->export_settings;
  EXPECT_TRUE(s.tablature);
  EXPECT_EQ(s.frets, 21);
  EXPECT_EQ(s.string_keys, (std::vector<int32_t>{22, 17, 12, 7, 2}));
  EXPECT_EQ(s.midi_program, 33);
  EXPECT_EQ(s.octave_shift, 0);  // the job's own, shown over the preset's
}

TEST(SaveAsAccept, MidiProjectAndCsvWriteOnlyTheirOwnOptions) {
  {
    SaveAsTestJob t;
    t.job->export_format = EXPORT_MIDI;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    dialog->show();
    f.octave_shift_spinbox->setValue(3);  // hidden sheet option: not read
    f.midi_tempos_constant_radio_button->setChecked(true);
    f.midi_instrument_spinbox->setValue(41);
    f.midi_highest_note_spinbox->setValue(60);
    f.constant_volume_spinbox->setValue(99);  // read even while switched off
    f.make_default_checkbox->setChecked(true);
    ClickOk(*dialog);
    const ExportSettings& s = t.job->export_settings;
    EXPECT_EQ(s.midi_tempo, 2);
    // The MIDI instrument is stored counting from 0, so 41 becomes 40. The midi_program of the
    // sheet options is not shifted: the piano is stored there as 1.
    EXPECT_EQ(s.midi_instrument, 40);
    EXPECT_EQ(s.midi_highest_note_idx, 59);
    EXPECT_EQ(s.midi_constant_volume, 99);
    // The volume of 99 is kept although the switch that would apply it stays off.
    EXPECT_FALSE(s.midi_use_constant_midi_volume);
    EXPECT_EQ(s.octave_shift, 0);
    EXPECT_EQ(t.preferences.export_settings.midi_instrument, 40);
    // The counterpart of the MusicXML test: a MIDI default leaves the sheet half of the
    // preferences alone.
    EXPECT_FALSE(ExportSettings::SheetOptionsDiffer(t.preferences.export_settings, ExportSettings()));
    EXPECT_TRUE(t.job->has_unsaved_changes);
  }
  {
    // The MIDI reset accepted: the automatic tempo map, not the preference default.
    SaveAsTestJob t;
    t.job->export_format = EXPORT_MIDI;
    auto dialog = t.Export();
    dialog->show();
    QTest::mouseClick(dialog->Form().midi_reset_button, Qt::LeftButton);
    ClickOk(*dialog);
    EXPECT_EQ(t.job->export_settings.midi_tempo, 0);
  }
  {
    SaveAsTestJob t;
    auto dialog = t.SaveAs();
    dialog->show();
    dialog->Form().pvxd_compact_checkbox->setChecked(true);
    dialog->Form().mono_audio_checkbox->setChecked(true);
    ClickOk(*dialog);
    EXPECT_TRUE(t.job->compact_project);
    EXPECT_TRUE(t.job->mono_audio);
    // The name was never edited, so this is the dialog's own proposal, with the project's
    // extension.
    EXPECT_EQ(t.job->output_paths[TranscriptionJob::kSlotProject], "/scores/song.pvxd");
    EXPECT_FALSE(t.job->has_unsaved_changes);  // project switches are no edit of the score
  }
  {
    SaveAsTestJob t;
    t.job->export_format = EXPORT_CSV;
    // Switched on beforehand to show that making CSV the default does not turn the panel off.
    t.preferences.show_advanced_save_options = true;
    auto dialog = t.Export();
    dialog->show();
    dialog->Form().make_default_checkbox->setChecked(true);
    ClickOk(*dialog);
    EXPECT_EQ(t.job->output_paths[TranscriptionJob::kSlotCsv], "/scores/song.csv");
    EXPECT_EQ(t.preferences.export_format_enum, EXPORT_CSV);
    EXPECT_TRUE(t.preferences.show_advanced_save_options);
    // CSV has no options of its own, so making it the default stores the format and leaves the
    // sheet and MIDI options as they were.
    EXPECT_FALSE(ExportSettings::SheetOptionsDiffer(t.job->export_settings, ExportSettings()));
    EXPECT_FALSE(ExportSettings::MidiOptionsDiffer(t.preferences.export_settings, ExportSettings()));
    EXPECT_FALSE(t.job->has_unsaved_changes);
  }
}
