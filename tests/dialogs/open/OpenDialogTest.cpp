// The open dialog driven as a person would: its starting state, browsing, Ok, Cancel, Escape
// and closing, the spectrogram-only limits and the section times, and what reaches the job
// and the preferences.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include "../driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/open/OpenDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"

namespace {

// Each test gets a fresh folder with one song file, its own preferences and its own job. Make ties
// them to a dialog and collects what the dialog reports in messages_, so a test can compare all
// three places a dialog may write to: the job, the preferences and the messages.
class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a usable folder.
    ASSERT_TRUE(dir_.isValid());
    song_ = Touch(QStringLiteral("Nocturne.flac"));
    // This folder is a marker: as long as the preference still reads so, the dialog has stored
    // nothing.
    preferences_.default_song_folder = QStringLiteral("/nowhere/songs");
  }
  // Creates an empty file, which is enough because the tests need a path that exists, not sound to
  // decode. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
  // returns a value.
  QString Touch(const QString& name) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }
  // The dialog gets whatever job_ holds at this moment, so a test that wants a new job has to
  // replace job_ before calling this. The connected lambda writes to the fixture, which outlives
  // the dialogs because they are locals of the tests.
  std::unique_ptr<OpenDialog> Make(const QString& path,
                                   const partivox_strings::Strings& texts = modal::English()) {
    auto dialog = std::make_unique<OpenDialog>(path, &texts, job_, &preferences_);
    QObject::connect(dialog.get(), &OpenDialog::Message,
                     [this](const std::string& text, bool fatal) { messages_.push_back({text, fatal}); });
    return dialog;
  }
  static void Click(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) {
    modal::Click(box->button(which));
  }

  QTemporaryDir dir_;
  QString song_;
  Preferences preferences_;
  // The job is built with the address of preferences_. Members are destroyed in reverse order, so
  // preferences_ has to stay declared above the job to outlive it.
  std::shared_ptr<TranscriptionJob> job_ = std::make_shared<TranscriptionJob>(nullptr, &preferences_);
  std::vector<std::pair<std::string, bool>> messages_;
};

TEST_F(OpenDialogTest, OpensOnTheFileWithTheNoteFindingLimits) {
  struct Case {
    const char* path;
    bool options_enabled;
  };
  // The last suffix decides, in upper or lower case: SONG.PVXD switches the options off, while
  // song.pvxd.mp3 counts as sound. None of these files is created, so opening the dialog does not
  // depend on the path existing.
  for (const Case& c : {Case{"song.mp3", true}, Case{"SONG.PVXD", false}, Case{"Song.Pvxd", false},
                        Case{"song.pvxd.mp3", true}, Case{"song", true}}) {
    auto dialog = Make(QString::fromLatin1(c.path));
    Ui_OpenDialog& ui = *dialog->Form();
    EXPECT_EQ(ui.filename_lineedit->text(), QString::fromLatin1(c.path));
    EXPECT_EQ(ui.time_options_groupbox->isEnabled(), c.options_enabled) << c.path;
    EXPECT_EQ(ui.processing_groupbox->isEnabled(), c.options_enabled) << c.path;
    // The resolution group stays usable for a project file too; only the time and processing
    // groups are switched off.
    EXPECT_TRUE(ui.resolution_groupbox->isEnabled()) << c.path;
    EXPECT_EQ(ui.resolution_spinbox->value(), 4);
    EXPECT_EQ(ui.resolution_spinbox->minimum(), 4);
    EXPECT_EQ(ui.resolution_spinbox->maximum(), 20);
    EXPECT_EQ(ui.time_step_spinbox->value(), 10);
    EXPECT_EQ(ui.time_step_spinbox->minimum(), 1);
    EXPECT_EQ(ui.time_step_spinbox->maximum(), 10);
    EXPECT_TRUE(ui.full_song_radio_button->isChecked());
    EXPECT_TRUE(ui.find_notes_checkbox->isChecked());
  }
  // Opening touches neither the job nor the preferences.
  EXPECT_TRUE(job_->input_filename.isEmpty());
  EXPECT_FALSE(job_->cancelled);
  EXPECT_EQ(preferences_.default_song_folder, "/nowhere/songs");
}

TEST_F(OpenDialogTest, TakesItsTextsFromTheLanguageAndLeavesMissingOnesEmpty) {
  auto english = Make(song_);
  EXPECT_EQ(english->windowTitle().toStdString(), modal::English().GUI_WINDOW_TITLE_OPEN_FILE);
  EXPECT_EQ(english->Form()->find_notes_checkbox->text().toStdString(), modal::English().FIND_NOTES);
  EXPECT_EQ(english->Form()->buttonBox->button(QDialogButtonBox::Ok)->text().toStdString(),
            modal::English().GUI_BUTTON_OK);
  // Works on a copy, so that clearing one text does not affect the shared English set used by the
  // other tests.
  partivox_strings::Strings without = modal::English();
  without.FIND_NOTES.clear();
  auto dialog = Make(song_, without);
  // A missing text leaves the checkbox blank, with no fallback, while its tooltip remains.
  EXPECT_EQ(dialog->Form()->find_notes_checkbox->text(), "");
  EXPECT_EQ(dialog->Form()->find_notes_checkbox->toolTip(), "Automatically find notes");
  EXPECT_EQ(dialog->Form()->audio_browse_button->text(), "...");
}

TEST_F(OpenDialogTest, OkWithoutChangesGivesTheJobTheWholeSongWithNotes) {
  auto dialog = Make(song_);
  // The clicks are passed in as a callback because a modal dialog holds up its caller until it
  // closes.
  const int result = modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok); });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_FALSE(job_->cancelled);
  EXPECT_EQ(job_->input_filename, song_);
  EXPECT_TRUE(job_->whole_song);
  // For the whole song both times stay 0, so a reader of the job has to look at whole_song before
  // taking them as a section.
  EXPECT_EQ(job_->start_time, 0.0);
  EXPECT_EQ(job_->stop_time, 0.0);
  EXPECT_TRUE(job_->find_notes);
  EXPECT_EQ(job_->freq_resolution, 4.0);
  EXPECT_EQ(job_->time_step, 10);
  // Ok also remembers the folder of the chosen file as the default song folder.
  EXPECT_EQ(preferences_.default_song_folder, QFileInfo(song_).absolutePath());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(OpenDialogTest, OkWithAPathThatNamesNothingReportsAndStaysOpen) {
  for (const QString& path : {QString(), dir_.filePath(QStringLiteral("gone.wav"))}) {
    // Each round ends by cancelling its job, so the next one needs a fresh job, set before the
    // dialog is made.
    auto job = std::make_shared<TranscriptionJob>(nullptr, &preferences_);
    job_ = job;
    messages_.clear();
    auto dialog = Make(path);
    bool open_after_ok = false;
    const int result = modal::Run(*dialog, [&] {
      Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok);
      // Visibility has to be noted while the dialog is running, since it is hidden by the time Run
      // returns.
      open_after_ok = dialog->isVisible();
      EXPECT_FALSE(job->cancelled);
      EXPECT_TRUE(job->input_filename.isEmpty());
      // Ok was refused, so the dialog is still open and needs this Cancel for the modal run to
      // end.
      Click(dialog->Form()->buttonBox, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(open_after_ok) << path.toStdString();
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].first, modal::English().AUDIO_FILE_DOES_NOT_EXIST);
    // The message is sent as not fatal: the user can correct the path and go on.
    EXPECT_FALSE(messages_[0].second);
    // Cancelling afterwards still cancels.
    EXPECT_TRUE(job->cancelled);
    EXPECT_EQ(preferences_.default_song_folder, "/nowhere/songs");
  }
  // An existing folder passes, as a file does.
  auto dialog = Make(dir_.path());
  // Ok tests that the path exists, not that it is a file, so the temporary folder itself is
  // accepted.
  EXPECT_EQ(modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok); }),
            QDialog::Accepted);
}

TEST_F(OpenDialogTest, CancelEscapeAndClosingEachCancelTheJobOnce) {
  const std::vector<std::function<void(OpenDialog&)>> ways = {
      [](OpenDialog& d) { Click(d.Form()->buttonBox, QDialogButtonBox::Cancel); },
      [](OpenDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
      [](OpenDialog& d) { d.close(); },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    auto job = std::make_shared<TranscriptionJob>(nullptr, &preferences_);
    job_ = job;
    // The spy counts how often the job announces its cancelling. QDialog answers close() by
    // calling reject(), so one user action can pass through more than one handler, and the count
    // of 1 below shows that the job is still cancelled once.
    QSignalSpy cancelled(job.get(), &TranscriptionJob::Cancelled);
    auto dialog = Make(song_);
    // The form is changed first so that a leak would show: had Cancel copied the form, find_notes
    // would be false below.
    dialog->Form()->spectrogram_only_checkbox->setChecked(true);
    EXPECT_EQ(modal::Run(*dialog, [&] { ways[i](*dialog); }), QDialog::Rejected) << i;
    EXPECT_TRUE(job->cancelled) << i;
    EXPECT_TRUE(job->closed) << i;
    EXPECT_EQ(cancelled.count(), 1) << i;
    // Nothing of the form reached the job or the preferences.
    EXPECT_TRUE(job->find_notes) << i;
    EXPECT_TRUE(job->input_filename.isEmpty()) << i;
    EXPECT_EQ(preferences_.default_song_folder, "/nowhere/songs") << i;
  }
}

TEST_F(OpenDialogTest, SpectrogramOnlyWidensTheLimitsAndFindingNotesClampsBack) {
  auto dialog = Make(song_);
  Ui_OpenDialog& ui = *dialog->Form();
  modal::Run(*dialog, [&] {
    modal::Click(ui.spectrogram_only_checkbox);
    // Without note finding, the resolution may go down to 1 instead of 4 and the time step up to
    // 50 instead of 10. The present values lie inside the wider limits and stay.
    EXPECT_EQ(ui.resolution_spinbox->minimum(), 1);
    EXPECT_EQ(ui.time_step_spinbox->maximum(), 50);
    EXPECT_EQ(ui.resolution_spinbox->value(), 4);
    EXPECT_EQ(ui.time_step_spinbox->value(), 10);
    // Typed values, as a person enters them.
    ui.resolution_spinbox->selectAll();
    // The selected text is replaced by the typing, so the field holds 2 and not 42 or 24.
    QTest::keyClicks(ui.resolution_spinbox, "2");
    ui.time_step_spinbox->selectAll();
    QTest::keyClicks(ui.time_step_spinbox, "40");
    EXPECT_EQ(ui.resolution_spinbox->value(), 2);
    EXPECT_EQ(ui.time_step_spinbox->value(), 40);
    // Going back to note finding narrows the limits, and the spin boxes clamp at once: 2 rises to
    // 4 and 40 falls to 10.
    modal::Click(ui.find_notes_checkbox);
    EXPECT_EQ(ui.resolution_spinbox->value(), 4);
    EXPECT_EQ(ui.time_step_spinbox->value(), 10);
    modal::Click(ui.spectrogram_only_checkbox);
    EXPECT_EQ(ui.resolution_spinbox->value(), 4);  // 2 and 40 do not come back
    // 12 and 7 are valid under both sets of limits, so they survive the switches that follow and
    // reach the job.
    ui.resolution_spinbox->setValue(12);
    ui.time_step_spinbox->setValue(7);
    modal::Click(ui.find_notes_checkbox);
    EXPECT_EQ(ui.resolution_spinbox->value(), 12);
    EXPECT_EQ(ui.time_step_spinbox->value(), 7);
    modal::Click(ui.spectrogram_only_checkbox);
    Click(ui.buttonBox, QDialogButtonBox::Ok);
  });
  EXPECT_FALSE(job_->find_notes);
  EXPECT_EQ(job_->freq_resolution, 12.0);
  EXPECT_EQ(job_->time_step, 7);
}

TEST_F(OpenDialogTest, ASectionTimeChoosesTheSectionAndReachesTheJobInSeconds) {
  auto dialog = Make(song_);
  Ui_OpenDialog& ui = *dialog->Form();
  modal::Run(*dialog, [&] {
    ui.stop_time_timeedit->setTime(QTime(0, 0, 0));  // no change: the whole song stays
    EXPECT_TRUE(ui.full_song_radio_button->isChecked());
    // Typing into the minutes and seconds sections.
    ui.start_time_timeedit->setFocus();
    // The section is selected so that the two digits replace the minutes. The first change of a
    // time already switches the choice from the whole song to a section.
    ui.start_time_timeedit->setSelectedSection(QDateTimeEdit::MinuteSection);
    QTest::keyClicks(ui.start_time_timeedit, "01");
    EXPECT_TRUE(ui.partial_song_radio_button->isChecked());
    QTest::keyClick(ui.start_time_timeedit, Qt::Key_Right);
    ui.start_time_timeedit->setSelectedSection(QDateTimeEdit::SecondSection);
    QTest::keyClicks(ui.start_time_timeedit, "30");
    ui.stop_time_timeedit->setTime(QTime(0, 3, 5));
    Click(ui.buttonBox, QDialogButtonBox::Ok);
  });
  EXPECT_FALSE(job_->whole_song);
  // 00:01:30 is 1 * 60 + 30 = 90 seconds, and 00:03:05 is 3 * 60 + 5 = 185.
  EXPECT_EQ(job_->start_time, 90.0);
  EXPECT_EQ(job_->stop_time, 185.0);

  // Back to the whole song by hand: the times stay, and 00:00 never re-chooses it.
  auto second = Make(song_);
  Ui_OpenDialog& ui2 = *second->Form();
  ui2.start_time_timeedit->setTime(QTime(0, 59, 59));
  EXPECT_TRUE(ui2.partial_song_radio_button->isChecked());
  // Returning to 00:00 is a change like any other and keeps the section chosen, unlike the first
  // check, where the time was already 00:00 and nothing was signalled.
  ui2.start_time_timeedit->setTime(QTime(0, 0, 0));
  EXPECT_TRUE(ui2.partial_song_radio_button->isChecked());
  modal::Click(ui2.full_song_radio_button);
  // Choosing the whole song by hand lasts until the next change of a time, which selects the
  // section again.
  ui2.stop_time_timeedit->setTime(QTime(0, 1, 0));
  EXPECT_TRUE(ui2.partial_song_radio_button->isChecked());
}

TEST_F(OpenDialogTest, AProjectFileNeverFindsNotesButKeepsTheOtherFields) {
  const QString project = Touch(QStringLiteral("Sonata.PVXD"));
  auto dialog = Make(project);
  dialog->Form()->resolution_spinbox->setValue(9);
  modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok); });
  // The file type overrides the checkbox, which stays ticked although its group is disabled. Code
  // that needs to know whether notes will be sought has to ask the job, not the form.
  EXPECT_FALSE(job_->find_notes);
  EXPECT_TRUE(dialog->Form()->find_notes_checkbox->isChecked());
  EXPECT_TRUE(job_->whole_song);
  EXPECT_EQ(job_->freq_resolution, 9.0);
  EXPECT_EQ(job_->time_step, 10);
}

TEST_F(OpenDialogTest, BrowsingStartsInTheSongFolderAndSwitchesTheOptionsByTheChosenFile) {
  const QString project = Touch(QStringLiteral("Etude.PVXD"));
  preferences_.default_song_folder = dir_.path();
  auto dialog = Make(song_);
  Ui_OpenDialog& ui = *dialog->Form();
  // One answer for each of the three clicks below. The empty path stands for a chooser that the
  // user cancels.
  modal::Chooser to_project{project}, cancelled{QString()}, to_song{song_};
  modal::Run(*dialog, [&] {
    // The answer is set up before the click, because the click opens a modal chooser and does not
    // return until it is closed.
    modal::AnswerNextChooser(&to_project);
    modal::Click(ui.audio_browse_button);
    EXPECT_EQ(ui.filename_lineedit->text(), project);
    EXPECT_FALSE(ui.processing_groupbox->isEnabled());
    EXPECT_FALSE(ui.time_options_groupbox->isEnabled());
    modal::AnswerNextChooser(&cancelled);
    modal::Click(ui.audio_browse_button);
    // A cancelled chooser must leave both the path and the disabled groups as they were; taking
    // its empty result would clear the field and enable the groups.
    EXPECT_EQ(ui.filename_lineedit->text(), project);
    EXPECT_FALSE(ui.processing_groupbox->isEnabled());
    modal::AnswerNextChooser(&to_song);
    modal::Click(ui.audio_browse_button);
    EXPECT_TRUE(ui.processing_groupbox->isEnabled());
    EXPECT_TRUE(ui.time_options_groupbox->isEnabled());
    Click(ui.buttonBox, QDialogButtonBox::Cancel);
  });
  for (const modal::Chooser* c : {&to_project, &cancelled, &to_song}) {
    EXPECT_TRUE(c->opened);
    EXPECT_EQ(c->caption.toStdString(), modal::English().GUI_WINDOW_TITLE_OPEN_FILE);
    EXPECT_EQ(c->mode, QFileDialog::ExistingFile);
    // The field names a file, so the chooser starts in the song folder, not the file's own.
    EXPECT_EQ(c->directory, QDir(dir_.path()).absolutePath());
  }
  // Browsing alone stores nothing.
  EXPECT_EQ(preferences_.default_song_folder, dir_.path());
  EXPECT_TRUE(job_->cancelled);
}

TEST_F(OpenDialogTest, BrowsingFromAFolderByARelativePathStartsThere) {
  QDir(dir_.path()).mkdir(QStringLiteral("Live"));
  const QString before = QDir::currentPath();
  // The relative path Live can be resolved only from inside the temporary folder, so the current
  // directory is changed for this test.
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  auto dialog = Make(QStringLiteral("Live"));
  modal::Chooser chooser{QString()};
  modal::Run(*dialog, [&] {
    modal::AnswerNextChooser(&chooser);
    modal::Click(dialog->Form()->audio_browse_button);
  });
  // The current directory belongs to the whole process. It is put back before the checks, so that
  // later tests do not run inside a folder that is removed with this fixture.
  QDir::setCurrent(before);
  EXPECT_TRUE(chooser.opened);
  // The chooser gets the absolute form of the folder, while the field keeps the relative text
  // because the chooser was cancelled.
  EXPECT_EQ(chooser.directory, QDir(dir_.filePath(QStringLiteral("Live"))).absolutePath());
  EXPECT_EQ(dialog->Form()->filename_lineedit->text(), "Live");
}

TEST_F(OpenDialogTest, ALongPathWidensTheDialogAndKeepsTheFileNameInView) {
  const QString long_path =
      QStringLiteral("/home/musician/Music/Recordings/2026/Spring recital in the small hall/"
                     "Second half/Chopin - Nocturne in E flat major, Op. 9 No. 2 (live take 3).flac");
  auto short_dialog = Make(QStringLiteral("/a.wav"));
  auto dialog = Make(long_path);
  // The width already follows the path's length before either dialog is shown.
  EXPECT_GT(dialog->width(), short_dialog->width());
  dialog->show();
  QApplication::processEvents();
  QLineEdit* field = dialog->Form()->filename_lineedit;
  const QScreen* screen = dialog->screen();
  // The outcome depends on the screen and font, so either of two results passes: the whole path
  // fits, or the dialog has grown to at least nine tenths of the available width, for example 1728
  // of 1920 pixels. In both cases it must not be wider than the screen.
  const bool fits = field->width() > field->fontMetrics().horizontalAdvance(long_path);
  const bool screen_full = dialog->width() >= screen->availableGeometry().width() * 9 / 10;
  EXPECT_TRUE(fits || screen_full) << dialog->width();
  EXPECT_LE(dialog->width(), screen->availableGeometry().width());
  // Whatever does not fit is cut from the start: the file's name stays in view.
  EXPECT_EQ(field->cursorPosition(), long_path.size());
}

}  // namespace
