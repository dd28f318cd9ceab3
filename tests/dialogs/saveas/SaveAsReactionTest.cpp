// The save-as dialog while the user works in it: format and file name, key ranges, clefs by
// note group, presets and string rows, MIDI controls, the two resets and the advanced panel.
#include <QApplication>
#include <QFileDialog>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <QTimer>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include "SaveAsTestJob.h"
#include "common/FormChecks.h"
#include "dialogs/saveas/TabStringTuning.h"
#include "model/tables/FileTypes.h"

namespace {

std::vector<int> RowKeys(const SaveAsDialog& d) {
  std::vector<int> keys;
  for (TabStringTuning* row : d.StringRows()) keys.push_back(row->KeySpinBox()->value());
  return keys;
}

// Types a value into a spin box as a user does: select all, type, Enter.
void TypeInto(QSpinBox* box, int value) {
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, QString::number(value));
  QTest::keyClick(box, Qt::Key_Enter);
}

void ChooseInstrument(SaveAsDialog& d, const std::string& name) {
  QComboBox* box = d.Form().instrument_combobox;
  box->setCurrentIndex(box->findText(Q(name)));
}

}  // namespace

TEST(SaveAsReaction, TheFileNameTakesTheChosenFormatsExtension) {
  struct Case {
    const char* typed;
    const char* as_pdf;
  };
  const Case cases[] = {
      {"/f/song.xml", "/f/song.pdf"},
      {"/f/a.b.xml", "/f/a.b.pdf"},  // only the last suffix goes
      {"/f/song.", "/f/song.pdf"},
      // A name typed without an extension gets one after a dot.
      {"/f/song", "/f/song.pdf"},
      {"/my.folder/song", "/my.folder/song.pdf"},
      {"/f/Nocturne Op. 9", "/f/Nocturne Op. 9.pdf"},
      {"/f/Symphony No.5", "/f/Symphony No.5.pdf"},
      {"song.MID", "song.pdf"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SaveAsTestJob t;
    auto dialog = t.Export();
    const Ui_SaveAsDialog& f = dialog->Form();
    f.filename_lineedit->setText(QString::fromLatin1(c.typed));
    f.format_combobox->setCurrentIndex(1);
    EXPECT_EQ(f.filename_lineedit->text(), c.as_pdf) << c.typed;
  }
  // Down the list by keyboard: each format shows its own group.
  SaveAsTestJob t;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  f.format_combobox->setFocus();
  std::vector<std::pair<QString, std::string>> seen;
  for (int step = 0; step < 3; ++step) {
    QTest::keyClick(f.format_combobox, Qt::Key_Down);
    seen.push_back({f.filename_lineedit->text(),
                    std::string(f.options_groupbox->isHidden() ? "-" : "S") +
                        (f.midi_options_box->isHidden() ? "-" : "M") + (f.make_default_checkbox->isHidden() ? "-" : "D")});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<QString, std::string>>{
                      {"/scores/song.pdf", "S-D"}, {"/scores/song.mid", "-MD"}, {"/scores/song.csv", "--D"}}));
  // A hidden group keeps what it holds.
  f.octave_shift_spinbox->setValue(3);
  f.format_combobox->setCurrentIndex(0);
  EXPECT_EQ(f.octave_shift_spinbox->value(), 3);
}

TEST(SaveAsReaction, TheLabelTellsWhenTheNameIsTheOneReplacedWithoutAsking) {
  SaveAsTestJob t;
  t.job->last_export_path = QStringLiteral("/scores/Song.xml");
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  const QString plain = Q(t.T().GUI_SAVE_FILENAME), marked = Q(t.T().GUI_SAVE_FILENAME_AUTO_OVERWRITE);
  f.filename_lineedit->setText(QStringLiteral("/scores/song.xml"));
  EXPECT_EQ(f.filename_label->text(), plain);  // letter case counts
  f.filename_lineedit->selectAll();
  QTest::keyClicks(f.filename_lineedit, "/scores/Song.xml");
  EXPECT_EQ(f.filename_label->text(), marked);
  EXPECT_EQ(f.filename_lineedit->styleSheet(), "color: #fbc567");
  QTest::keyClick(f.filename_lineedit, Qt::Key_Backspace);
  EXPECT_EQ(f.filename_label->text(), plain);
  EXPECT_EQ(f.filename_label->styleSheet(), "");
}

TEST(SaveAsReaction, KeyRangesKeepElevenKeysApart) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  TypeInto(f.lowest_note_spinbox, 30);
  EXPECT_EQ(f.highest_note_spinbox->minimum(), 41);
  EXPECT_EQ(f.highest_note_spinbox->value(), 88);
  EXPECT_EQ(f.lowest_note_label->text(), "D3");
  EXPECT_EQ(f.highest_note_label->text(), "C8");
  f.highest_note_spinbox->setValue(52);
  f.lowest_note_spinbox->setValue(60);  // above 52 - 11
  EXPECT_EQ(f.lowest_note_spinbox->value(), 41);
  EXPECT_EQ(f.highest_note_spinbox->minimum(), 52);
  f.highest_note_spinbox->setValue(88);
  f.lowest_note_spinbox->setValue(77);
  EXPECT_EQ(f.highest_note_spinbox->minimum(), 88);
  // The MIDI pair works alike and on its own; every label follows.
  f.midi_highest_note_spinbox->setFocus();
  for (int i = 0; i < 80; ++i) QTest::keyClick(f.midi_highest_note_spinbox, Qt::Key_Down);
  EXPECT_EQ(f.midi_highest_note_spinbox->value(), 12);
  EXPECT_EQ(f.midi_lowest_note_spinbox->maximum(), 1);
  EXPECT_EQ(f.midi_highest_note_label->text(), t.names.KeyName(11));
  EXPECT_EQ(f.lowest_note_spinbox->value(), 77);
}

TEST(SaveAsReaction, ClefsByNoteGroup) {
  SaveAsTestJob t;
  t.SetNotes({{30, 1}, {50, 2}});
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  EXPECT_EQ(dialog->StaffByGroup(), (std::map<int, int>{{1, 1}, {2, 0}}));
  EXPECT_TRUE(f.clef_by_key_radiobutton->isChecked());
  f.note_group_combobox->setCurrentIndex(1);
  EXPECT_EQ(f.clef_combobox->currentText(), Q(t.T().TREBLE_CLEF));
  EXPECT_TRUE(f.clef_by_midi_voice_radiobutton->isChecked());
  f.clef_combobox->setCurrentIndex(2);  // none: group 2 is left out of the score
  f.note_group_combobox->setCurrentIndex(0);
  EXPECT_EQ(f.clef_combobox->currentText(), Q(t.T().BASS_CLEF));
  f.note_group_combobox->setCurrentIndex(1);
  EXPECT_EQ(f.clef_combobox->currentText(), Q(t.T().NONE));
  EXPECT_EQ(f.treble_start_spinbox->value(), 40);

  // A single staff disables the choice; both staffs bring it back as it was.
  f.treble_clef_only_checkbox->setChecked(true);
  EXPECT_FALSE(f.clef_assignment_groupbox->isEnabled());
  f.clef_combobox->setCurrentIndex(0);  // picking a clef means two staffs
  EXPECT_TRUE(f.bass_and_treble_checkbox->isChecked());
  EXPECT_TRUE(f.clef_assignment_groupbox->isEnabled());
  f.clef_combobox->setCurrentIndex(2);
  EXPECT_EQ(dialog->StaffByGroup(), (std::map<int, int>{{1, 1}, {2, 3}}));
}

TEST(SaveAsReaction, PresetsAndTheStringRows) {
  SaveAsTestJob t;
  t.job->export_settings.instrument = t.T().INSTRUMENT_GUITAR;
  t.job->export_settings.tablature = true;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  ASSERT_EQ(dialog->StringRows().size(), 6u);

  // Switching the notation brings the preset's values back.
  f.octave_shift_spinbox->setValue(-2);
  form_checks::Click(f.string_sheet_music_radio_button);
  EXPECT_EQ(f.octave_shift_spinbox->value(), 1);
  EXPECT_TRUE(f.tablature_options_groupbox->isHidden());
  form_checks::Click(f.string_format_tablature_radio_button);
  EXPECT_FALSE(f.tablature_options_groupbox->isHidden());

  // Fewer strings: the last rows go at once, from the list and from the window.
  TabStringTuning* first = dialog->StringRows()[0];
  first->KeySpinBox()->setValue(45);
  f.num_strings_spinbox->setValue(3);
  EXPECT_EQ(dialog->StringRows().size(), 3u);
  EXPECT_EQ(f.tablature_string_keys_layout->count(), 3);
  EXPECT_EQ(dialog->findChildren<TabStringTuning*>().size(), 3);
  f.num_strings_spinbox->setValue(5);
  EXPECT_EQ(RowKeys(*dialog), (std::vector<int>{45, 39, 35, 1, 1}));
  EXPECT_EQ(dialog->StringRows()[4]->KeyNameLabel()->text(), "A0");
  EXPECT_EQ(first->KeyNameLabel()->text(), "F4");
  QApplication::processEvents();  // nothing left waiting to be deleted
  EXPECT_EQ(dialog->findChildren<TabStringTuning*>().size(), 5);

  // The custom entry keeps the guitar's values and opens the advanced options.
  ChooseInstrument(*dialog, t.T().CUSTOM);
  EXPECT_TRUE(f.advanced_button->isChecked());
  EXPECT_FALSE(f.advanced_options->isHidden());
  EXPECT_FALSE(f.string_notation_format_groupbox->isHidden());
  EXPECT_EQ(dialog->PresetMidiProgram(), 25);
  EXPECT_EQ(dialog->StringRows().size(), 5u);

  // A violin has no tablature: sheet music, and neither group shows.
  ChooseInstrument(*dialog, t.T().INSTRUMENT_GUITAR);
  form_checks::Click(f.string_format_tablature_radio_button);
  ChooseInstrument(*dialog, t.T().INSTRUMENT_VIOLIN);
  EXPECT_TRUE(f.string_sheet_music_radio_button->isChecked());
  EXPECT_TRUE(f.tablature_options_groupbox->isHidden());
  EXPECT_TRUE(f.string_notation_format_groupbox->isHidden());
  EXPECT_EQ(f.lowest_note_spinbox->value(), 35);
  EXPECT_EQ(f.highest_note_spinbox->value(), 85);
  EXPECT_TRUE(f.treble_clef_only_checkbox->isChecked());
  EXPECT_EQ(dialog->PresetMidiProgram(), 41);
  // A preset whose range lies above the current one takes its range in full.
  f.lowest_note_spinbox->setValue(1);
  f.highest_note_spinbox->setValue(20);
  ChooseInstrument(*dialog, t.T().INSTRUMENT_RECORDER_SOPRANO);
  EXPECT_EQ(f.lowest_note_spinbox->value(), 52);
  EXPECT_EQ(f.highest_note_spinbox->value(), 78);
}

TEST(SaveAsReaction, MidiControlsAndTheirReset) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  form_checks::Click(f.constant_volume_checkbox);
  EXPECT_TRUE(f.constant_volume_spinbox->isEnabled());
  for (const auto& [number, name] : std::vector<std::pair<int, const char*>>{
           {5, "Electric Piano 1 (Rhodes Piano)"}, {127, "Applause"}, {128, "Gunshot"}, {57, "Trumpet"}}) {
    TypeInto(f.midi_instrument_spinbox, number);
    EXPECT_EQ(f.midi_instrument_label->text(), name);
  }
  f.constant_volume_spinbox->setValue(100);
  f.midi_tempos_constant_radio_button->setChecked(true);
  f.midi_use_rounded_timing_checkbox->setChecked(true);
  f.midi_octave_shift_spinbox->setValue(-3);
  f.midi_lowest_note_spinbox->setValue(20);
  f.midi_remove_outside_notes_radio_button->setChecked(true);
  f.octave_shift_spinbox->setValue(2);
  QTest::mouseClick(f.midi_reset_button, Qt::LeftButton);
  EXPECT_EQ(f.constant_volume_spinbox->value(), 64);
  EXPECT_FALSE(f.constant_volume_spinbox->isEnabled());
  EXPECT_TRUE(f.midi_tempos_auto_radio_button->isChecked());
  EXPECT_FALSE(f.midi_use_rounded_timing_checkbox->isChecked());
  EXPECT_EQ(f.midi_instrument_label->text(), "Acoustic Grand Piano");
  EXPECT_EQ(f.midi_octave_shift_spinbox->value(), 0);
  EXPECT_EQ(f.midi_lowest_note_spinbox->value(), 1);
  EXPECT_EQ(f.midi_highest_note_spinbox->minimum(), 12);
  EXPECT_TRUE(f.midi_move_within_range_radio_button->isChecked());
  EXPECT_EQ(f.octave_shift_spinbox->value(), 2);  // the sheet-music options stay
}

TEST(SaveAsReaction, TheSheetResetAndTheAdvancedButton) {
  SaveAsTestJob t;
  t.job->export_settings.instrument = t.T().INSTRUMENT_GUITAR;
  t.job->export_settings.tablature = true;
  t.job->export_settings.treble_clef_start_key_idx = -1;
  t.job->export_settings.semitone_shift = 4;
  t.job->sheet_title = QStringLiteral("Etude");
  t.preferences.show_advanced_save_options = true;
  t.job->note_data.SetSmallestNotesPerQuarter(8);
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  QApplication::processEvents();
  QTest::mouseClick(f.reset_button, Qt::LeftButton);
  EXPECT_EQ(f.instrument_combobox->currentIndex(), 0);
  EXPECT_TRUE(f.string_sheet_music_radio_button->isChecked());
  EXPECT_TRUE(f.tablature_options_groupbox->isHidden());
  EXPECT_TRUE(f.bass_and_treble_checkbox->isChecked());
  EXPECT_TRUE(f.clef_assignment_groupbox->isEnabled());
  EXPECT_EQ(f.treble_start_spinbox->value(), 40);
  EXPECT_EQ(f.semitone_shift_spinbox->value(), 0);
  EXPECT_EQ(f.smallest_note_combobox->currentIndex(), 2);
  EXPECT_EQ(f.title_line_edit->text(), "Etude");
  EXPECT_EQ(dialog->PresetMidiProgram(), 1);

  // Each click of the arrow button opens or closes the panel, and the dialog follows.
  const int open_height = dialog->height();
  QTest::mouseClick(f.advanced_button, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(f.advanced_button->isChecked());
  EXPECT_EQ(f.advanced_button->arrowType(), Qt::RightArrow);
  EXPECT_TRUE(f.advanced_options->isHidden());
  EXPECT_LT(dialog->height(), open_height);
  QTest::mouseClick(f.advanced_button, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(f.advanced_button->arrowType(), Qt::DownArrow);
  EXPECT_EQ(dialog->height(), open_height);
}

TEST(SaveAsReaction, TheChooserOffersTheFormatsFilesAndMayBeCancelled) {
  SaveAsTestJob t;
  t.job->export_format = EXPORT_MIDI;
  auto dialog = t.Export();
  const Ui_SaveAsDialog& f = dialog->Form();
  dialog->show();
  for (const bool choose : {false, true}) {
    QStringList filters;
    QFileDialog::Options options;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser || !chooser->isVisible()) return;
      timer.stop();
      filters = chooser->nameFilters();
      options = chooser->options();
      if (choose) {
        chooser->selectFile(QStringLiteral("/tmp/chosen.mid"));
        QMetaObject::invokeMethod(chooser, "accept");
      } else {
        chooser->reject();
      }
    });
    timer.start();
    QTest::mouseClick(f.browse_button, Qt::LeftButton);
    EXPECT_EQ(filters, QStringList{"MIDI (*.mid)"});
    EXPECT_TRUE(options & QFileDialog::DontConfirmOverwrite);
    EXPECT_EQ(f.filename_lineedit->text(), choose ? "/tmp/chosen.mid" : "/scores/song.mid");
  }
}

TEST(SaveAsReaction, ADialogThatGrowsStaysInsideTheScreen) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  SaveAsDialog& d = *dialog;
  d.show();
  const QRect area = d.screen()->availableGeometry();
  // Closed and low on the screen, as a dialog placed over a tall window opens.
  d.move(area.left() + 40, area.bottom() - d.frameGeometry().height() - 10);
  QApplication::processEvents();
  const int closed_height = d.frameGeometry().height();
  ChooseInstrument(d, t.T().INSTRUMENT_GUITAR);
  d.Form().string_format_tablature_radio_button->setChecked(true);
  QTest::mouseClick(d.Form().advanced_button, Qt::LeftButton);
  QApplication::processEvents();
  const QRect frame = d.frameGeometry();
  ASSERT_GT(frame.height(), closed_height);
  if (frame.height() <= area.height()) {
    EXPECT_TRUE(area.contains(frame)) << frame.top() << ".." << frame.bottom() << " in " << area.top() << ".."
                                      << area.bottom();
  } else {
    EXPECT_EQ(frame.top(), area.top());  // taller than the screen: its top stays in reach
  }
  EXPECT_GE(frame.left(), area.left());
}

// Every place and size the dialog takes, as its window gets them.
class GeometryRecorder : public QObject {
 public:
  explicit GeometryRecorder(QWidget* watched) { watched->installEventFilter(this); }
  std::vector<QPoint> places;
  std::vector<QSize> sizes;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move) places.push_back(static_cast<QMoveEvent*>(event)->pos());
    if (event->type() == QEvent::Resize) sizes.push_back(static_cast<QResizeEvent*>(event)->size());
    return false;
  }
};

// The format chosen from the keyboard, down the list and back: the dialog keeps its top-left
// corner and its width, so the rows above the options stay under the pointer; only its height
// follows the options shown, and never for a moment passes the tallest format's. Where the
// tallest fits the screen, every format lies inside it.
TEST(SaveAsReaction, ChangingTheFormatKeepsTheDialogsCornerAndWidth) {
  SaveAsTestJob t;
  auto dialog = t.Export();
  SaveAsDialog& d = *dialog;
  const Ui_SaveAsDialog& f = d.Form();
  d.show();
  QApplication::processEvents();
  const QRect area = d.screen()->availableGeometry();
  const QRect opened = d.frameGeometry();
  const int width = d.width();  // the window's own, as its resizes give it
  ASSERT_EQ(d.FormatIndex(), EXPORT_MUSICXML);
  f.format_combobox->setFocus();
  std::map<int, int> heights{{EXPORT_MUSICXML, d.height()}};
  GeometryRecorder recorder(&d);
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
    QTest::keyClick(f.format_combobox, key);
    QApplication::processEvents();
    const QRect now = d.frameGeometry();
    SCOPED_TRACE(d.FormatIndex());
    EXPECT_EQ(now.topLeft(), opened.topLeft());
    EXPECT_EQ(now.width(), opened.width());
    heights[d.FormatIndex()] = d.height();
    int tallest = 0;
    for (const auto& [format, height] : heights) tallest = std::max(tallest, height);
    if (tallest + now.height() - d.height() <= area.height()) {
      EXPECT_TRUE(area.contains(now)) << now.top() << ".." << now.bottom() << " in " << area.top() << ".."
                                      << area.bottom();
    }
  }
  EXPECT_EQ(d.FormatIndex(), EXPORT_MUSICXML);
  EXPECT_EQ(d.frameGeometry(), opened);
  EXPECT_GT(heights[EXPORT_MIDI], heights[EXPORT_MUSICXML]);
  EXPECT_LT(heights[EXPORT_CSV], heights[EXPORT_MUSICXML]);
  for (const QPoint& place : recorder.places) EXPECT_EQ(place, d.pos());
  for (const QSize& size : recorder.sizes) {
    EXPECT_EQ(size.width(), width);
    EXPECT_LE(size.height(), heights[EXPORT_MIDI]) << "taller than any format";
  }
}
