// The open dialog's form: the tree its dialog works through, its start values, and what
// reaches the host's slots.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "common/FormChecks.h"
#include "FormHosts.h"

using form_checks::Expected;
using form_checks::Policy;

// In the expected string, square brackets hold a layout's items in order and braces hold the
// layout inside a group box. A spacer shows its size and its horizontal and vertical policies.
// Renaming, moving or regrouping a widget therefore changes the string.
TEST(OpenDialogForm, BuildsTheTreeInOrder) {
  OpenDialogHost host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QLabel audio_file_label, "
            "QHBoxLayout horizontalLayout[QToolButton audio_browse_button, QLineEdit filename_lineedit], "
            "QGroupBox time_options_groupbox{QVBoxLayout verticalLayout_3[QRadioButton full_song_radio_button, "
            "QRadioButton partial_song_radio_button, QHBoxLayout horizontalLayout_4[QLabel label, "
            "QTimeEdit start_time_timeedit, QLabel label_2, QTimeEdit stop_time_timeedit, <spacer 40x20 Exp/Min>]]}, "
            "QGroupBox processing_groupbox{QVBoxLayout verticalLayout_2[QRadioButton find_notes_checkbox, "
            "QRadioButton spectrogram_only_checkbox]}, "
            "QGroupBox resolution_groupbox{QVBoxLayout verticalLayout_4[QHBoxLayout horizontalLayout_3["
            "QSpinBox resolution_spinbox, QLabel resolution_label, <spacer 40x20 Exp/Min>], "
            "QHBoxLayout horizontalLayout_5[QSpinBox time_step_spinbox, QLabel time_step_label, "
            "<spacer 40x20 Exp/Min>]]}, <spacer 20x40 Min/Exp>, QDialogButtonBox buttonBox]");
  // Widgets in a group box belong to it; the rest to the host.
  EXPECT_EQ(host.form.start_time_timeedit->parent(), host.form.time_options_groupbox);
  EXPECT_EQ(host.form.resolution_spinbox->parent(), host.form.resolution_groupbox);
  // Although it sits in a nested layout, the line edit is a child of the host: a layout is not a
  // widget and cannot be a widget's parent.
  EXPECT_EQ(host.form.filename_lineedit->parent(), &host);
  // Spacing and margins are fixed numbers here; a layout without them takes both from the running
  // style.
  EXPECT_EQ(host.form.verticalLayout_4->spacing(), 6);
  EXPECT_EQ(host.form.verticalLayout_4->contentsMargins(), QMargins(9, 9, 9, 9));
  // The Tab order follows the tree from top to bottom and ends with the button box's own buttons.
  // Labels are not part of it.
  EXPECT_EQ(form_checks::FocusChain(&host),
            "audio_browse_button, filename_lineedit, full_song_radio_button, partial_song_radio_button, "
            "start_time_timeedit, stop_time_timeedit, find_notes_checkbox, spectrogram_only_checkbox, "
            "resolution_spinbox, time_step_spinbox, OK, Cancel");
}

// The host is built without a name, so the form's own name, "OpenDialog", is expected. The texts
// are those of setupUi alone, as no language step runs here.
TEST(OpenDialogForm, StartValuesAndTexts) {
  OpenDialogHost host;
  const QSizePolicy time_policy = Policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  form_checks::ExpectProperties(
      &host,
      {{"", "objectName", "OpenDialog"},
       {"", "size", QSize(758, 769)},
       {"", "windowTitle", "Dialog"},
       {"audio_file_label", "toolTip", "The audio file to process"},
       {"audio_file_label", "text", "Audio File"},
       {"audio_browse_button", "text", "..."},
       {"filename_lineedit", "readOnly", false},
       {"filename_lineedit", "text", ""},
       {"time_options_groupbox", "title", "Time Options"},
       {"full_song_radio_button", "toolTip", "Process the entire song"},
       {"full_song_radio_button", "text", "Full Song"},
       {"full_song_radio_button", "checked", true},
       {"partial_song_radio_button", "toolTip", "Process a section of the song"},
       {"partial_song_radio_button", "text", "Section of Song"},
       {"partial_song_radio_button", "checked", false},
       {"label", "text", "(mm:ss)"},
       {"label_2", "text", " - "},
       {"start_time_timeedit", "sizePolicy", time_policy},
       {"start_time_timeedit", "displayFormat", "mm:ss"},
       {"start_time_timeedit", "time", QTime(0, 0)},
       {"stop_time_timeedit", "sizePolicy", time_policy},
       {"stop_time_timeedit", "displayFormat", "mm:ss"},
       {"stop_time_timeedit", "time", QTime(0, 0)},
       {"processing_groupbox", "title", "Processing"},
       {"find_notes_checkbox", "toolTip", "Automatically find notes"},
       {"find_notes_checkbox", "text", "Find Notes"},
       {"find_notes_checkbox", "checked", true},
       {"spectrogram_only_checkbox", "toolTip", "Only calculate the spectrogram"},
       {"spectrogram_only_checkbox", "text", "Spectrogram Only"},
       {"spectrogram_only_checkbox", "checked", false},
       {"resolution_groupbox", "title", "Display settings (visual only, do not affect notes)"},
       {"resolution_spinbox", "minimum", 1},
       {"resolution_spinbox", "maximum", 20},
       {"resolution_spinbox", "value", 1},
       {"resolution_spinbox", "toolTip", ""},
       {"resolution_label", "toolTip",
        "A resolution of 4 is always initially used to find notes. After finding notes, the spectrogram "
        "will be recalculated to the desired resolution, if needed."},
       {"resolution_label", "text", "Frequency Resolution (bands per note)"},
       {"resolution_label", "alignment", int(Qt::AlignCenter)},
       {"time_step_spinbox", "minimum", 1},
       {"time_step_spinbox", "maximum", 99},
       {"time_step_spinbox", "value", 1},
       {"time_step_label", "text", "Time Step (milliseconds)"},
       {"buttonBox", "orientation", int(Qt::Horizontal)},
       {"buttonBox", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  // The time edits show minutes and seconds: 75 seconds reads 01:15.
  host.form.start_time_timeedit->setTime(QTime(0, 1, 15));
  EXPECT_EQ(host.form.start_time_timeedit->text(), "01:15");
}

// The counterpart of the objectName row above: a name passed to the constructor survives setupUi.
TEST(OpenDialogForm, KeepsAHostsOwnName) {
  OpenDialogHost host(QStringLiteral("already_named"));
  EXPECT_EQ(host.objectName(), "already_named");
}

// Each step clears the log first, so that it compares only the calls it caused itself.
TEST(OpenDialogForm, SlotsHearTheUserButNotTheStartValues) {
  OpenDialogHost host;
  host.show();
  // Setup checks find_notes_checkbox and full_song_radio_button and sets ranges and values, yet
  // none of this may show up as a slot call.
  EXPECT_EQ(host.log.DuringSetup(), "");

  QTest::mouseClick(host.form.audio_browse_button, Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "browse");

  // Either processing choice reaches the host through the spectrogram-only button.
  host.log.calls.clear();
  form_checks::Click(host.form.spectrogram_only_checkbox);
  // This click unchecks spectrogram_only_checkbox through the exclusive pair, and that button's
  // toggled(false) is what gets logged. The host has no slot for find_notes_checkbox itself.
  form_checks::Click(host.form.find_notes_checkbox);
  EXPECT_EQ(host.log.Calls(), "spectrogram_only:true, spectrogram_only:false");

  host.log.calls.clear();
  // The new times must differ from the start value 00:00, because timeChanged is emitted only on a
  // change. QTime(0, 2, 5) is 2 minutes and 5 seconds and is logged as 02:05.
  host.form.start_time_timeedit->setTime(QTime(0, 0, 30));
  host.form.stop_time_timeedit->setTime(QTime(0, 2, 5));
  EXPECT_EQ(host.log.Calls(), "start:00:30, stop:02:05");

  host.log.calls.clear();
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "accept");
  // Accepting has hidden the dialog, so it is shown again before Cancel can be clicked.
  host.show();
  host.log.calls.clear();
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "reject");
}

// Radio buttons with the same parent exclude each other. Each pair sits in a group box of its own,
// which keeps the two choices apart; with the host as common parent, only one of the four could be
// checked.
TEST(OpenDialogForm, EachPairOfChoicesIsExclusiveOnItsOwn) {
  OpenDialogHost host;
  host.show();
  form_checks::Click(host.form.partial_song_radio_button);
  EXPECT_TRUE(host.form.partial_song_radio_button->isChecked());
  EXPECT_FALSE(host.form.full_song_radio_button->isChecked());
  EXPECT_TRUE(host.form.find_notes_checkbox->isChecked());

  form_checks::Click(host.form.spectrogram_only_checkbox);
  EXPECT_FALSE(host.form.find_notes_checkbox->isChecked());
  EXPECT_TRUE(host.form.partial_song_radio_button->isChecked());

  // Clicking the checked button of a pair keeps it checked.
  form_checks::Click(host.form.spectrogram_only_checkbox);
  EXPECT_TRUE(host.form.spectrogram_only_checkbox->isChecked());
  EXPECT_FALSE(host.form.find_notes_checkbox->isChecked());
}

TEST(OpenDialogForm, ExtraRoomGoesToTheSpacers) {
  OpenDialogHost host;
  host.show();
  // The first size must be no smaller than the layout's minimum. Otherwise the window would stay
  // larger than asked, and the differences of 300 expected below would not come out.
  host.resize(600, 700);
  // Lets the layout settle before the geometry is read, here and after the second resize.
  QApplication::processEvents();
  const QRect group = host.form.resolution_groupbox->geometry();
  const QRect buttons = host.form.buttonBox->geometry();
  const int field_width = host.form.filename_lineedit->width();
  const QRect spin = host.form.resolution_spinbox->geometry();
  const QRect time_edit = host.form.stop_time_timeedit->geometry();

  host.resize(900, 1000);
  QApplication::processEvents();
  // Position and height are compared but not width, because the group box does grow sideways with
  // the dialog.
  EXPECT_EQ(host.form.resolution_groupbox->geometry().topLeft(), group.topLeft());
  EXPECT_EQ(host.form.resolution_groupbox->height(), group.height());
  // The window grows from 700 to 1000 in height, and the spacer above the buttons takes all 300
  // pixels.
  EXPECT_EQ(host.form.buttonBox->y(), buttons.y() + 300);
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height. In a
  // window 1000 high the last row is 999, and the layout's bottom margin is taken off that.
  EXPECT_EQ(host.form.buttonBox->geometry().bottom(), host.height() - 1 - host.layout()->contentsMargins().bottom());
  // The browse button beside it keeps its width, so the line edit gets the full 300 pixels of
  // extra width.
  EXPECT_EQ(host.form.filename_lineedit->width(), field_width + 300);
  // This geometry is relative to the group box, so it can stay equal while the box widens: the
  // spacer at the end of the row takes the extra width.
  EXPECT_EQ(host.form.resolution_spinbox->geometry(), spin);
  EXPECT_EQ(host.form.stop_time_timeedit->geometry(), time_edit);
}
