// The help, tool and settings commands: what each logs, what it hands to the dialogs (fakes
// of the window's dialog hooks here), and the preferences written when a dialog closes.
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "WindowFixture.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/AppConstants.h"
#include "window/forms/MainForm.h"

namespace {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

}  // namespace

TEST_F(WindowFixture, FeedbackRunsOneDialogAtATime) {
  MainWindow& w = MakeWindow();
  int runs = 0;
  WindowDialogs dialogs;
  dialogs.run_feedback = [&]() {
    ++runs;
    EXPECT_TRUE(w.FeedbackOpen());
    w.Form()->action_send_feedback->trigger();  // while it runs: nothing more
  };
  w.SetDialogs(dialogs);
  w.Form()->action_send_feedback->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(w.FeedbackOpen());
  EXPECT_EQ(LogTexts().filter("Feedback").size(), 1);
  w.Form()->action_send_feedback->trigger();
  EXPECT_EQ(runs, 2);
}

TEST_F(WindowFixture, PreferencesAndShortcutsDialogsThenThePreferencesAreWritten) {
  MainWindow& w = MakeWindow();
  const QString ini = manager_->app_paths_.preferences_file;
  std::vector<QSize> shortcut_icons;
  WindowDialogs dialogs;
  dialogs.run_preferences = [&]() {
    // The dialog's live preview, then an accept that switches to solfège names.
    w.SetUiScale(2.0);
    manager_->preferences_.ui_scale_factor = 2.0;
    manager_->preferences_.do_re_mi = true;
  };
  dialogs.run_shortcuts = [&](QSize icon) { shortcut_icons.push_back(icon); };
  w.SetDialogs(dialogs);
  EXPECT_FALSE(w.note_names_.UsesSolfege());
  w.Form()->action_keyboard_shortcuts->trigger();
  w.Form()->action_preferences->trigger();
  EXPECT_EQ(w.IconSize(), QSize(50, 50));
  EXPECT_TRUE(w.note_names_.UsesSolfege());
  EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("do_re_mi").toBool(), true);
  w.Form()->action_keyboard_shortcuts->trigger();
  // 60 % of the window's icon side, rounded: 15 at scale 1.0, 30 at 2.0.
  ASSERT_EQ(shortcut_icons.size(), 2u);
  EXPECT_EQ(shortcut_icons[0], QSize(15, 15));
  EXPECT_EQ(shortcut_icons[1], QSize(30, 30));
  const QStringList log = LogTexts();
  EXPECT_TRUE(log.contains("Preferences"));
  EXPECT_EQ(log.filter("Keyboard shortcuts menu").size(), 2);
}

TEST_F(WindowFixture, HelpCommandsWithoutAFile) {
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  int abouts = 0;
  WindowDialogs dialogs;
  dialogs.run_about = [&]() { ++abouts; };
  w.SetDialogs(dialogs);
  f.action_about->trigger();
  EXPECT_EQ(abouts, 1);

  const int before = LogTexts().size();
  f.action_print->trigger();  // no file: nothing, not even a log line
  EXPECT_EQ(LogTexts().size(), before);
  f.action_sheet_music->trigger();
  f.action_sheet_music_settings->trigger();
  EXPECT_EQ(LogTexts().mid(before), (QStringList{"Sheet music button", "Adjust sheet music settings"}));

  // The data folder is shown as a message whose text is the path alone.
  AnswerNextBox(QMessageBox::Ok);
  f.action_application_data_folder->trigger();
  const QString folder = QDir(manager_->app_paths_.data_path).absolutePath();
  EXPECT_TRUE(LogTexts().contains("Show application data folder=" + folder));
  EXPECT_TRUE(LogTexts().contains("Message: is_fatal_error=0, text=" + folder));

  // The documentation is a web page; anything but http(s) is never handed to the desktop.
  UrlRecorder desktop;
  for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
  f.action_contents->trigger();
  w.OpenUrl("file:///etc/passwd");
  for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(documentation_url)});
  EXPECT_TRUE(LogTexts().contains("Documentation"));
  EXPECT_TRUE(LogTexts().contains("Visit site: url=" + documentation_url));
}

TEST_F(WindowFixture, ExitAsksAboutUnsavedChanges) {
  MainWindow& w = MakeWindow();
  w.show();
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("in/song.wav");
  emit manager_->StartedJob(job);
  emit manager_->FinishedJob(job);
  job->SetHasUnsavedChanges(true, false);
  AnswerNextBox(QMessageBox::Cancel);
  w.Form()->action_quit->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.current_job_, job);
  EXPECT_TRUE(LogTexts().contains("Quit"));
}

#include "MainWindowCommandsTest.moc"
