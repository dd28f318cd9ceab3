// The preferences form: its tree, its start values, and which slots a user's change reaches.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "common/FormChecks.h"
#include "FormHosts.h"

using form_checks::Policy;

// The form leaves the title of abc_group_box and the text of thread_count_label empty. The title
// is filled by the language step, which does not run here. The thread count slider starts at its
// maximum of 10, so the first step a user can make is downwards.
TEST(PreferencesDialogForm, TreeStartValuesAndTexts) {
  PreferencesDialogHost host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QLabel default_save_folder_label, "
            "QHBoxLayout horizontalLayout_5[QToolButton save_folder_browse_button, QLineEdit default_save_folder_line_edit], "
            "QGroupBox sheet_music_viewer_groupbox{QVBoxLayout verticalLayout_2[QRadioButton internal_viewer_radio_button, "
            "QRadioButton local_browser_radio_button, QRadioButton external_program_radio_button, "
            "QHBoxLayout horizontalLayout_2[QToolButton external_program_button, QLineEdit external_program_line_edit]]}, "
            "QCheckBox auto_open_sheet_music_checkbox, QCheckBox auto_check_for_updates_checkbox, "
            "QGroupBox abc_group_box{QVBoxLayout verticalLayout_3[QRadioButton abc_radio_button, "
            "QRadioButton do_re_mi_radio_button]}, QCheckBox send_usage_checkbox, "
            "QFrame frame{QVBoxLayout verticalLayout_4[QLabel thread_count_label, QHBoxLayout horizontalLayout["
            "QLabel slower_label, <spacer 40x20 Exp/Min>, QLabel faster_label], QSlider thread_count_slider]}, "
            "QHBoxLayout horizontalLayout_3[QLabel label_4, <spacer 40x20 Exp/Min>, QLabel ui_scaling_label, "
            "QLabel ui_scaling_value_label, <spacer 40x20 Exp/Min>, QLabel label], QSlider ui_scale_slider, "
            "QDialogButtonBox buttonBox]");
  // Shared by the short captions. With Maximum, a label's size hint is also its greatest width, so
  // spare room in a row goes to the spacers.
  const QSizePolicy caption = Policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  form_checks::ExpectProperties(
      &host,
      {{"", "objectName", "PreferencesDialog"},
       {"", "size", QSize(818, 861)},
       {"", "sizePolicy", Policy(QSizePolicy::Maximum, QSizePolicy::Maximum)},
       {"", "windowTitle", "Dialog"},
       {"", "modal", false},
       {"default_save_folder_label", "sizePolicy", caption},
       {"default_save_folder_label", "text", "Default save folder"},
       {"save_folder_browse_button", "text", "..."},
       {"default_save_folder_line_edit", "sizePolicy", Policy(QSizePolicy::Preferred, QSizePolicy::Fixed)},
       {"default_save_folder_line_edit", "readOnly", true},
       {"default_save_folder_line_edit", "text", ""},
       {"sheet_music_viewer_groupbox", "title", "Opening sheet music (musicXML files)"},
       {"internal_viewer_radio_button", "text", "Use internal viewer"},
       {"internal_viewer_radio_button", "checked", true},
       {"local_browser_radio_button", "text", "Use web browser"},
       {"local_browser_radio_button", "checked", false},
       {"external_program_radio_button", "text", "Use external program"},
       {"external_program_radio_button", "checked", false},
       {"external_program_button", "text", "..."},
       {"external_program_line_edit", "readOnly", false},
       {"external_program_line_edit", "text", ""},
       {"auto_open_sheet_music_checkbox", "sizePolicy", Policy(QSizePolicy::Minimum, QSizePolicy::Minimum)},
       {"auto_open_sheet_music_checkbox", "text", "Open sheet music when processing finishes"},
       {"auto_open_sheet_music_checkbox", "checked", true},
       {"auto_check_for_updates_checkbox", "text", "Check for updates on startup"},
       {"auto_check_for_updates_checkbox", "checked", true},
       {"abc_group_box", "title", ""},
       {"abc_group_box", "flat", false},
       {"abc_radio_button", "text", "A B C D E F G"},
       {"abc_radio_button", "checked", true},
       {"do_re_mi_radio_button", "text", "Do Re Mi Fa Sol La Si"},
       {"do_re_mi_radio_button", "checked", false},
       {"send_usage_checkbox", "text", "Send usage information to help improve the software"},
       {"send_usage_checkbox", "checked", true},
       {"frame", "frameShape", int(QFrame::StyledPanel)},
       {"frame", "frameShadow", int(QFrame::Raised)},
       {"thread_count_label", "text", ""},
       {"thread_count_label", "toolTip", ""},
       {"thread_count_label", "alignment", int(Qt::AlignCenter)},
       {"slower_label", "text", "(Slower, less memory)"},
       {"faster_label", "text", "(Faster, more memory)"},
       {"thread_count_slider", "toolTip", ""},
       {"thread_count_slider", "minimum", 1},
       {"thread_count_slider", "maximum", 10},
       {"thread_count_slider", "value", 10},
       {"thread_count_slider", "singleStep", 1},
       {"thread_count_slider", "pageStep", 2},
       {"thread_count_slider", "tracking", true},
       {"thread_count_slider", "orientation", int(Qt::Horizontal)},
       {"thread_count_slider", "invertedAppearance", false},
       {"thread_count_slider", "tickPosition", int(QSlider::TicksBelow)},
       {"thread_count_slider", "tickInterval", 1},
       {"label_4", "sizePolicy", caption},
       {"label_4", "text", "-"},
       {"ui_scaling_label", "sizePolicy", caption},
       {"ui_scaling_label", "text", "UI Scaling"},
       {"ui_scaling_label", "alignment", int(Qt::AlignCenter)},
       {"ui_scaling_value_label", "sizePolicy", caption},
       {"ui_scaling_value_label", "text", "(1.0)"},
       {"label", "sizePolicy", caption},
       {"label", "text", "+"},
       {"label", "alignment", int(Qt::AlignCenter)},
       {"ui_scale_slider", "minimum", 50},
       {"ui_scale_slider", "maximum", 500},
       {"ui_scale_slider", "value", 100},
       {"ui_scale_slider", "singleStep", 10},
       {"ui_scale_slider", "pageStep", 20},
       {"ui_scale_slider", "tickPosition", int(QSlider::NoTicks)},
       {"ui_scale_slider", "orientation", int(Qt::Horizontal)},
       {"buttonBox", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  EXPECT_EQ(host.form.verticalLayout_2->spacing(), 0);
  // The order is left, top, right, bottom. All four numbers differ, so two swapped margins would
  // be noticed.
  EXPECT_EQ(host.form.verticalLayout_2->contentsMargins(), QMargins(4, 3, 2, 5));
  // Follows the tree from top to bottom. Both sliders are in the chain; the labels and the frame
  // around the thread count are not.
  EXPECT_EQ(form_checks::FocusChain(&host),
            "save_folder_browse_button, default_save_folder_line_edit, internal_viewer_radio_button, "
            "local_browser_radio_button, external_program_radio_button, external_program_button, "
            "external_program_line_edit, auto_open_sheet_music_checkbox, auto_check_for_updates_checkbox, "
            "abc_radio_button, do_re_mi_radio_button, send_usage_checkbox, thread_count_slider, "
            "ui_scale_slider, OK, Cancel");
  // A second, temporary host, which lives until the end of this statement. Its given name must
  // survive setupUi, while the host above got the form's default name.
  EXPECT_EQ(PreferencesDialogHost(QStringLiteral("named")).objectName(), "named");
}

// The viewer choices share one group box as parent and the note name choices another, and radio
// buttons exclude only those with the same parent. The test clicks in each group and checks that
// the other keeps its choice.
TEST(PreferencesDialogForm, ChoicesAreExclusiveWithinTheirGroup) {
  PreferencesDialogHost host;
  host.show();
  form_checks::Click(host.form.external_program_radio_button);
  EXPECT_FALSE(host.form.internal_viewer_radio_button->isChecked());
  EXPECT_FALSE(host.form.local_browser_radio_button->isChecked());
  EXPECT_TRUE(host.form.abc_radio_button->isChecked());
  form_checks::Click(host.form.do_re_mi_radio_button);
  EXPECT_FALSE(host.form.abc_radio_button->isChecked());
  EXPECT_TRUE(host.form.external_program_radio_button->isChecked());
}

// Drags the slider's handle to the left by `pixels` with real mouse events.
void DragHandle(QSlider* slider, int pixels) {
  // The option is filled by hand because QSlider's own initStyleOption() is protected. The style
  // places the handle from the range, position and ticks copied here. upsideDown keeps its default
  // of false, which fits a horizontal, left-to-right slider without inverted appearance.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.tickPosition = slider->tickPosition();
  // The press has to land on the handle. A press on the groove does not take hold of the slider,
  // and sliderMoved is emitted only while the handle is held.
  const QPoint start =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
  const QPoint end = start - QPoint(pixels, 0);
  // The button argument is the one that caused the event, and the buttons argument the ones held
  // afterwards. A press therefore has the left button in both.
  QMouseEvent press(QEvent::MouseButtonPress, start, slider->mapToGlobal(start), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent() returns only after the slider has handled the event, so the events can live on the
  // stack and arrive in order.
  QApplication::sendEvent(slider, &press);
  // No button causes a move, but the left one is still held; without it in the held buttons this
  // would not be a drag.
  QMouseEvent move(QEvent::MouseMove, end, slider->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(slider, &move);
  // The left button causes the release and is no longer held afterwards. This ends the drag, so
  // the slider is not left in its pressed state.
  QMouseEvent release(QEvent::MouseButtonRelease, end, slider->mapToGlobal(end), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(slider, &release);
}

TEST(PreferencesDialogForm, SlotsHearChangesAfterSetupOnly) {
  PreferencesDialogHost host;
  host.show();
  // Lets the layout settle, since the drag below works from the slider's real width and handle
  // position.
  QApplication::processEvents();
  // Setup checks three boxes and sets the sliders to 10 and 100, and none of this may reach the
  // host's slots.
  EXPECT_EQ(host.log.DuringSetup(), "");

  // The box starts checked, so the first click unchecks it and logs false; the same holds for the
  // two boxes clicked below.
  form_checks::Click(host.form.send_usage_checkbox);
  EXPECT_EQ(host.log.Calls(), "send_usage:false");
  host.log.calls.clear();
  form_checks::Click(host.form.auto_open_sheet_music_checkbox);
  form_checks::Click(host.form.auto_check_for_updates_checkbox);
  QTest::mouseClick(host.form.save_folder_browse_button, Qt::LeftButton);
  QTest::mouseClick(host.form.external_program_button, Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "auto_open:false, auto_check:false, save_folder_browse, external_program_browse");

  // A keyboard step changes the value only; a drag also moves the slider.
  host.log.calls.clear();
  host.form.thread_count_slider->setFocus();
  // One single step down from the start value 10 gives 9. The handle is not held, so sliderMoved
  // stays silent and thread_value is the only entry.
  QTest::keyClick(host.form.thread_count_slider, Qt::Key_Left);
  EXPECT_EQ(host.log.Calls(), "thread_value:9");
  host.log.calls.clear();
  // The slider stands at 9 in a range of 1 to 10, so its handle is 8/9 of the way along. Half the
  // width to the left stays within the slider and passes several values. The exact end value
  // depends on the style's handle size and is not checked.
  DragHandle(host.form.thread_count_slider, host.form.thread_count_slider->width() / 2);
  // An assertion rather than an expectation, because first() below must not be called on an empty
  // list.
  ASSERT_FALSE(host.log.calls.isEmpty());
  // While the handle is held, QAbstractSlider emits sliderMoved before it updates the value, so
  // the first entry must be a move.
  EXPECT_TRUE(host.log.calls.first().startsWith(QStringLiteral("thread_moved:"))) << host.log.Calls();
  // With tracking on, the value follows during the drag instead of waiting for the release. The
  // number of changes is left open.
  EXPECT_TRUE(host.log.calls.filter(QStringLiteral("thread_value:")).size() >= 1) << host.log.Calls();

  host.log.calls.clear();
  // A change made by code reaches the slot as well, provided the value is new: 150 differs from
  // the start value 100 and lies within 50 to 500, so it is not clamped.
  host.form.ui_scale_slider->setValue(150);
  EXPECT_EQ(host.log.Calls(), "scale_value:150");

  host.log.calls.clear();
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "reject");
}
