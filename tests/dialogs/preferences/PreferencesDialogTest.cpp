// The preferences dialog driven as a person would: what it shows for the stored record, the
// log lines of its switches and sliders, the live scale preview, the two choosers, and what
// Ok stores and Cancel restores.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "../driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/preferences/PreferencesDialog.h"
#include "model/settings/Preferences.h"

namespace {

// The slider's upper end on the machine that runs the tests, worked out by the dialog's own
// function, so the expectations below fit any number of cores. It may be 1, and the tests that
// move the thread slider allow for that.
const int kMost = PreferencesDialog::ThreadCountMaximum(QThread::idealThreadCount());

// Googletest builds a new fixture for each test, so the record starts from its defaults and both
// recordings start empty. Dialogs are locals of the test bodies and so die before the fixture
// whose members they use.
class PreferencesDialogTest : public ::testing::Test {
 protected:
  // A failed ASSERT_TRUE here ends the set-up and fails the test before its body runs. The viewer
  // is an empty file, closed when the QFile goes out of scope; only its path matters to the tests.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("scores"));
    QDir(dir_.path()).mkpath(QStringLiteral("other"));
    preferences_.default_save_folder = dir_.filePath(QStringLiteral("scores"));
    preferences_.external_viewer_path = dir_.filePath(QStringLiteral("viewer"));
    QFile viewer(preferences_.external_viewer_path);
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
  }
  // Built, then listened to, as the window does.
  std::unique_ptr<PreferencesDialog> Make(const partivox_strings::Strings& texts = modal::English()) {
    // The dialog gets the address of the record, so Ok writes straight into preferences_. Set the
    // fields a test wants shown before calling Make, and keep a Strings object of your own alive
    // as long as the dialog.
    auto dialog = std::make_unique<PreferencesDialog>(&preferences_, &texts);
    // Connecting after construction means that signals sent by the constructor go unrecorded,
    // which the first test relies on. The lambdas capture the fixture without a context object, so
    // the connections last as long as the dialog does.
    QObject::connect(dialog.get(), &PreferencesDialog::log_message,
                     [this](const QString& line) { log_ << line; });
    QObject::connect(dialog.get(), &PreferencesDialog::ui_scale_changed,
                     [this](double scale) { scales_.push_back(scale); });
    return dialog;
  }
  static void Click(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) {
    modal::Click(box->button(which));
  }
  // The expected label: the text, a space and the count in brackets, so for 2 it ends in " (2)".
  std::string NumberOfCores(int n) const {
    return modal::English().NUMBER_OF_CORES + " (" + std::to_string(n) + ")";
  }

  // Removes the folder and everything in it when the fixture is destroyed.
  QTemporaryDir dir_;
  Preferences preferences_;
  // Both recordings keep the order of arrival and gather from every dialog a test makes, so a test
  // that looks at one step alone clears them first.
  QStringList log_;
  std::vector<double> scales_;
};

TEST_F(PreferencesDialogTest, ShowsTheStoredRecordWithoutLoggingOrScaling) {
  preferences_.check_for_updates_on_open = false;
  preferences_.open_sheet_music_after_processing = false;
  preferences_.send_usage_information = false;
  preferences_.use_internal_viewer = false;
  preferences_.use_local_browser = true;
  // One core is within the slider's range on every machine, so this count is shown unchanged.
  preferences_.thread_count = 1;
  preferences_.ui_scale_factor = 1.5;
  preferences_.do_re_mi = true;
  auto dialog = Make();
  Ui_PreferencesDialog& ui = *dialog->Form();
  EXPECT_FALSE(ui.auto_check_for_updates_checkbox->isChecked());
  EXPECT_FALSE(ui.auto_open_sheet_music_checkbox->isChecked());
  EXPECT_FALSE(ui.send_usage_checkbox->isChecked());
  EXPECT_TRUE(ui.local_browser_radio_button->isChecked());
  EXPECT_TRUE(ui.do_re_mi_radio_button->isChecked());
  EXPECT_EQ(ui.default_save_folder_line_edit->text(), preferences_.default_save_folder);
  EXPECT_TRUE(ui.default_save_folder_line_edit->isReadOnly());
  EXPECT_EQ(ui.external_program_line_edit->text(), preferences_.external_viewer_path);
  EXPECT_EQ(ui.thread_count_slider->minimum(), 1);
  EXPECT_EQ(ui.thread_count_slider->maximum(), kMost);
  // The slider counts in whole per cent: 1.5 becomes 150.
  EXPECT_EQ(ui.ui_scale_slider->value(), 150);
  EXPECT_EQ(ui.ui_scaling_value_label->text(), "(150%)");
  EXPECT_EQ(dialog->windowTitle().toStdString(), modal::English().GUI_WINDOW_TITLE_PREFERENCES);
  // The changes made while opening reached the slots before anyone listened.
  EXPECT_TRUE(log_.isEmpty());
  EXPECT_TRUE(scales_.empty());
}

TEST_F(PreferencesDialogTest, ViewerChoiceFollowsTheTwoFlags) {
  struct Case {
    bool internal, browser;
    const char* checked;
  };
  // The internal viewer wins when both flags are set, as the first row shows, and the external
  // program is what remains when neither is.
  for (const Case& c : {Case{true, true, "internal_viewer_radio_button"},
                        Case{true, false, "internal_viewer_radio_button"},
                        Case{false, true, "local_browser_radio_button"},
                        Case{false, false, "external_program_radio_button"}}) {
    preferences_.use_internal_viewer = c.internal;
    preferences_.use_local_browser = c.browser;
    auto dialog = Make();
    // findChild goes by Qt object name, so the strings in the table must match the names of the
    // buttons in the form.
    EXPECT_TRUE(dialog->findChild<QRadioButton*>(c.checked)->isChecked()) << c.checked;
  }
}

TEST_F(PreferencesDialogTest, ThreadCountsAreHeldToTheMachineAndLabelled) {
  // A core count of zero or less falls back to 6; a known count such as 12 is taken as it is.
  EXPECT_EQ(PreferencesDialog::ThreadCountMaximum(-1), 6);
  EXPECT_EQ(PreferencesDialog::ThreadCountMaximum(0), 6);
  EXPECT_EQ(PreferencesDialog::ThreadCountMaximum(12), 12);
  struct Case {
    int stored, shown;
  };
  // Counts outside the range move to the nearer end. With 4 cores, 9 and 10 both show 4, while 0
  // and -3 show 1; with 16 cores, 10 stays 10.
  for (const Case& c : {Case{kMost + 5, kMost}, Case{0, 1}, Case{-3, 1}, Case{10, std::min(10, kMost)},
                        Case{1, 1}}) {
    preferences_.thread_count = c.stored;
    auto dialog = Make();
    EXPECT_EQ(dialog->Form()->thread_count_slider->value(), c.shown) << c.stored;
    EXPECT_EQ(dialog->Form()->thread_count_label->text().toStdString(), NumberOfCores(c.shown)) << c.stored;
    // Cancel keeps the stored count; Ok stores what was shown.
    modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Cancel); });
    EXPECT_EQ(preferences_.thread_count, c.stored);
    // A second dialog is needed because the first was closed by Cancel. It opens from the same
    // out-of-range count, so Ok is seen to replace it with the one shown.
    auto again = Make();
    modal::Run(*again, [&] { Click(again->Form()->buttonBox, QDialogButtonBox::Ok); });
    EXPECT_EQ(preferences_.thread_count, c.shown);
  }
  // Without a NUMBER_OF_CORES text the label holds the filled template alone.
  partivox_strings::Strings without = modal::English();
  // Only this copy is emptied, so the shared English texts stay whole for the other tests.
  without.NUMBER_OF_CORES.clear();
  preferences_.thread_count = 1;
  auto bare = Make(without);
  EXPECT_EQ(bare->Form()->thread_count_label->text(), " (1)");
}

TEST_F(PreferencesDialogTest, ScaleOpensRoundedAndHeldToItsRange) {
  struct Case {
    double stored;
    int slider;
    const char* label;
  };
  // Rounding goes to the nearest per cent: 1.234 gives 123.4 and so 123, 1.236 gives 123.6 and so
  // 124. Then the range of 50 to 500 applies, so 0.3 opens at 50. The value 1e12 would be 1e14 per
  // cent, more than a 32-bit int holds. A scale of exactly 1 is labelled "(1.0)", not as a
  // percentage.
  for (const Case& c : {Case{1.0, 100, "(1.0)"}, Case{1.234, 123, "(123%)"}, Case{1.236, 124, "(124%)"},
                        Case{0.3, 50, "(50%)"}, Case{6.0, 500, "(500%)"}, Case{1e12, 500, "(500%)"}}) {
    preferences_.ui_scale_factor = c.stored;
    auto dialog = Make();
    EXPECT_EQ(dialog->Form()->ui_scale_slider->value(), c.slider) << c.stored;
    EXPECT_EQ(dialog->Form()->ui_scaling_value_label->text(), c.label) << c.stored;
  }
}

TEST_F(PreferencesDialogTest, SwitchesAndThreadSliderLogEveryChange) {
  // Starts the slider at its left end, so that one press of Right gives 2.
  preferences_.thread_count = 1;
  auto dialog = Make();
  Ui_PreferencesDialog& ui = *dialog->Form();
  // The lambda acts while the dialog is open, and its last step must be one that closes the
  // dialog.
  modal::Run(*dialog, [&] {
    modal::Click(ui.auto_check_for_updates_checkbox);
    modal::Click(ui.auto_check_for_updates_checkbox);
    modal::Click(ui.auto_open_sheet_music_checkbox);
    // The key press goes to the focused box. Three presses from the checked state log 0, 1 and 0,
    // so the keyboard logs just as the mouse does.
    ui.send_usage_checkbox->setFocus();
    QTest::keyClick(ui.send_usage_checkbox, Qt::Key_Space);
    QTest::keyClick(ui.send_usage_checkbox, Qt::Key_Space);
    QTest::keyClick(ui.send_usage_checkbox, Qt::Key_Space);
    // With a maximum of 1 the slider cannot move, so there is neither a new label nor a log line;
    // the expected list below makes the same exception.
    if (kMost > 1) {
      ui.thread_count_slider->setFocus();
      QTest::keyClick(ui.thread_count_slider, Qt::Key_Right);
      EXPECT_EQ(ui.thread_count_label->text().toStdString(), NumberOfCores(2));
    }
    Click(ui.buttonBox, QDialogButtonBox::Cancel);
  });
  QStringList expected = {"Auto check for updates: value=0", "Auto check for updates: value=1",
                          "Auto open sheet music: value=0",  "Send usage information: value=0",
                          "Send usage information: value=1", "Send usage information: value=0"};
  if (kMost > 1) expected << "Thread count: value=2";
  EXPECT_EQ(log_, expected);
  // Logged, not stored: the dialog was cancelled.
  EXPECT_TRUE(preferences_.open_sheet_music_after_processing);
  EXPECT_TRUE(preferences_.send_usage_information);
  EXPECT_EQ(preferences_.thread_count, 1);
}

TEST_F(PreferencesDialogTest, ScalePreviewFollowsTheSliderAndCancelGoesBack) {
  auto dialog = Make();
  Ui_PreferencesDialog& ui = *dialog->Form();
  modal::Run(*dialog, [&] {
    ui.ui_scale_slider->setFocus();
    QTest::keyClick(ui.ui_scale_slider, Qt::Key_Right);     // +10
    QTest::keyClick(ui.ui_scale_slider, Qt::Key_PageUp);    // +20
    EXPECT_EQ(ui.ui_scaling_value_label->text(), "(130%)");
    // Home jumps to the slider's minimum, the 50 per cent at which small stored scales are held
    // too.
    QTest::keyClick(ui.ui_scale_slider, Qt::Key_Home);
    EXPECT_EQ(ui.ui_scaling_value_label->text(), "(50%)");
    Click(ui.buttonBox, QDialogButtonBox::Cancel);
  });
  // From 100 the keys give 110, 130 and 50, each sent as a factor; the closing 1.0 is Cancel
  // sending the stored scale. The doubles are compared exactly, so each must be the very value the
  // literal has.
  EXPECT_EQ(scales_, (std::vector<double>{1.1, 1.3, 0.5, 1.0}));
  EXPECT_EQ(preferences_.ui_scale_factor, 1.0);
  // Cancel without touching the slider still sends the stored scale once.
  scales_.clear();
  preferences_.ui_scale_factor = 1.234;
  auto untouched = Make();
  // Escape rejects a QDialog, as the Cancel button does. The slider shows 123 here, yet 1.234 is
  // sent: the stored value goes out, not the rounded one.
  modal::Run(*untouched, [&] { QTest::keyClick(untouched.get(), Qt::Key_Escape); });
  EXPECT_EQ(scales_, (std::vector<double>{1.234}));
  EXPECT_EQ(preferences_.ui_scale_factor, 1.234);
}

TEST_F(PreferencesDialogTest, OkStoresEveryWidgetAndLogsOnce) {
  // Chosen because it is no whole per cent, so that storing the slider's value can be told from
  // leaving the record alone.
  preferences_.ui_scale_factor = 1.234;
  preferences_.thread_count = 1;
  auto dialog = Make();
  Ui_PreferencesDialog& ui = *dialog->Form();
  const QString other = dir_.filePath(QStringLiteral("other"));
  const QString program = dir_.filePath(QStringLiteral("notation"));
  QFile(program).open(QIODevice::WriteOnly);
  modal::Chooser folder{other}, program_choice{program};
  modal::Run(*dialog, [&] {
    modal::Click(ui.auto_check_for_updates_checkbox);
    modal::Click(ui.external_program_radio_button);
    modal::Click(ui.do_re_mi_radio_button);
    // The answer is set up before the click, because the chooser opens while the click is being
    // handled.
    modal::AnswerNextChooser(&folder);
    modal::Click(ui.save_folder_browse_button);
    modal::AnswerNextChooser(&program_choice);
    modal::Click(ui.external_program_button);
    EXPECT_TRUE(ui.external_program_radio_button->isChecked());
    // The switch clicked above has logged a line already; clearing here leaves just what Ok itself
    // logs.
    log_.clear();
    Click(ui.buttonBox, QDialogButtonBox::Ok);
  });
  EXPECT_FALSE(preferences_.check_for_updates_on_open);
  EXPECT_TRUE(preferences_.open_sheet_music_after_processing);
  EXPECT_TRUE(preferences_.send_usage_information);
  EXPECT_FALSE(preferences_.use_internal_viewer);
  EXPECT_FALSE(preferences_.use_local_browser);
  // Compared as folders and files rather than as strings, so that two spellings of one path count
  // as equal.
  EXPECT_EQ(QDir(preferences_.default_save_folder), QDir(other));
  EXPECT_EQ(QFileInfo(preferences_.external_viewer_path), QFileInfo(program));
  EXPECT_TRUE(preferences_.do_re_mi);
  EXPECT_EQ(preferences_.ui_scale_factor, 1.23);  // the slider's whole per cent
  EXPECT_EQ(preferences_.thread_count, 1);
  EXPECT_EQ(log_, QStringList({"Preferences saved"}));
  EXPECT_TRUE(scales_.empty());  // Ok sends no scale
  // The choosers started at the stored places.
  EXPECT_TRUE(folder.dirs_only);
  EXPECT_EQ(folder.caption.toStdString(), modal::English().GUI_WINDOW_TITLE_DEFAULT_SAVE_FOLDER);
  EXPECT_EQ(folder.directory, QDir(dir_.filePath(QStringLiteral("scores"))).absolutePath());
  EXPECT_EQ(program_choice.caption.toStdString(), modal::English().GUI_WINDOW_TITLE_EXTERNAL_SHEET_MUSIC_PROGRAM);
  // The program chooser opens in the folder that holds the stored viewer, which is the temporary
  // folder itself.
  EXPECT_EQ(program_choice.directory, QDir(dir_.path()).absolutePath());
}

TEST_F(PreferencesDialogTest, ChoosersStartAtTheStoredPlaceEachTimeAndCancelKeepsTheChoice) {
  auto dialog = Make();
  Ui_PreferencesDialog& ui = *dialog->Form();
  const QString other = dir_.filePath(QStringLiteral("other"));
  // An empty path stands for a chooser that was cancelled.
  modal::Chooser first{other}, second{QString()}, program{QString()};
  modal::Run(*dialog, [&] {
    modal::AnswerNextChooser(&first);
    modal::Click(ui.save_folder_browse_button);
    modal::AnswerNextChooser(&second);
    modal::Click(ui.save_folder_browse_button);
    EXPECT_EQ(QDir(ui.default_save_folder_line_edit->text()), QDir(other));
    ui.external_program_line_edit->setFocus();
    // Selecting everything first makes the typed text replace the stored path. Unlike the save
    // folder's field, this one can be edited by hand.
    ui.external_program_line_edit->selectAll();
    QTest::keyClicks(ui.external_program_line_edit, other + "/typed");
    modal::AnswerNextChooser(&program);
    modal::Click(ui.external_program_button);
    EXPECT_EQ(ui.external_program_line_edit->text(), other + "/typed");
    Click(ui.buttonBox, QDialogButtonBox::Cancel);
  });
  // The field already showed "other" when the second chooser opened, yet it started at "scores":
  // the starting place comes from the stored record, not from the field.
  EXPECT_EQ(second.directory, QDir(dir_.filePath(QStringLiteral("scores"))).absolutePath());
  EXPECT_EQ(program.directory, QDir(dir_.path()).absolutePath());  // the stored program's folder
  EXPECT_EQ(preferences_.default_save_folder, dir_.filePath(QStringLiteral("scores")));
  EXPECT_EQ(preferences_.external_viewer_path, dir_.filePath(QStringLiteral("viewer")));
}

}  // namespace
