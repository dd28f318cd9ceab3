// Files handed to the window: one file opens by its kind, several go to the bulk dialog, a
// queued job gets its row, its recent entry and its place in the queue, the finished file
// on show is closed first, and drops, file-open events and the Open command hand their
// paths over in the same sorted way.
#include <QDir>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>

#include "FilesFixture.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"

namespace {

class WindowFiles : public FilesFixture {};

TEST_F(WindowFiles, OneFileOpensByTheKindItsNameEndsIn) {
  struct Case {
    QString path;
    bool open_dialog;  // else queued at once (a project)
  } cases[] = {
      {"/music/take.MID", true},  {"/music/etude.midi", true},  {"/music/song.flac", true},
      {"/music/noending", true},  {"", true},                   {"/music/a.b.wma", true},
      {"/music/Suite.PVXD", false},
  };
  MainWindow& w = MakeFilesWindow();
  expected_processed_ = 0;
  for (const Case& c : cases) {
    open_paths_.clear();
    const int mark = LogTexts().size();
    w.AddFiles({c.path});
    ++expected_processed_;
    EXPECT_EQ(LogSince(mark).value(0), "Adding files to queue: count=1") << c.path.toStdString();
    EXPECT_EQ(open_paths_, c.open_dialog ? QStringList{c.path} : QStringList{}) << c.path.toStdString();
    // Queued: first in the recent files, and handed to the processing thread.
    EXPECT_EQ(manager_->preferences_.recent_files.value(0), c.path);
    EXPECT_EQ(Processed().value(expected_processed_ - 1), c.path);
  }
  EXPECT_FALSE(w.Form()->file_queue_scroll_area->isHidden());
  EXPECT_EQ(w.queue_items_.size(), std::size(cases));
}

TEST_F(WindowFiles, ACancelledOpenDialogQueuesNothingAndAnAcceptedOneQueuesItsChoice) {
  MainWindow& w = MakeFilesWindow();
  open_cancels_ = true;
  w.AddFiles({"/music/song.mp3"});
  EXPECT_EQ(LogTexts().mid(LogTexts().size() - 2),
            (QStringList{"Adding files to queue: count=1", "Canceled open dialog"}));
  EXPECT_TRUE(manager_->preferences_.recent_files.isEmpty());
  EXPECT_FALSE(manager_->HasQueuedJobs());
  EXPECT_TRUE(w.queue_items_.empty());

  // The user may have chosen another file in the dialog: that one is queued and remembered.
  open_cancels_ = false;
  open_chooses_ = "/music/other take.mp3";
  w.AddFiles({"/music/song.mp3"});
  EXPECT_EQ(manager_->preferences_.recent_files, QStringList{"/music/other take.mp3"});
  EXPECT_EQ(Processed(), QStringList{"/music/other take.mp3"});
}

TEST_F(WindowFiles, AScoreIsShownOnlyOnAnIdleWindowAndNeverQueued) {
  DesktopFiles desktop;
  QStringList viewer;
  MainWindow& w = MakeFilesWindow();
  WindowDialogs dialogs;
  dialogs.open_viewer = [&](const QString& file, bool save_disabled, bool print, QSize) {
    viewer << QStringLiteral("%1 save_disabled=%2 print=%3").arg(file).arg(save_disabled).arg(print);
  };
  w.SetDialogs(dialogs);
  const QString score = root_.filePath("Score.MusicXML");

  manager_->preferences_.use_internal_viewer = true;
  w.AddFiles({score});
  EXPECT_EQ(viewer, QStringList{score + " save_disabled=1 print=0"});
  EXPECT_TRUE(desktop.opened.isEmpty());

  // The browser page, even with an outside program chosen.
  manager_->preferences_.use_internal_viewer = false;
  manager_->preferences_.external_viewer_path = QCoreApplication::applicationFilePath();
  w.AddFiles({score});
  ASSERT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(desktop.opened[0].fileName(), "browser_sheet_music.html");
  EXPECT_EQ(viewer.size(), 1);
  EXPECT_TRUE(manager_->preferences_.recent_files.isEmpty());
  EXPECT_FALSE(manager_->HasQueuedJobs());

  // With a job waiting the score is not shown, now or later.
  w.AddFiles({"/music/a.pvxd"});
  ASSERT_TRUE(manager_->HasQueuedJobs());
  const int mark = LogTexts().size();
  w.AddFiles({score});
  EXPECT_EQ(LogSince(mark), QStringList{"Adding files to queue: count=1"});
  EXPECT_EQ(desktop.opened.size(), 1);
  EXPECT_EQ(viewer.size(), 1);
  EXPECT_EQ(manager_->preferences_.recent_files, QStringList{"/music/a.pvxd"});
}

TEST_F(WindowFiles, SeveralFilesGoToTheBulkDialogAsRecordingsOnly) {
  MainWindow& w = MakeFilesWindow();
  // Rejected: nothing queued.
  w.AddFiles({"/m/a.mp3", "/m/b.xml", "/m/c.pvxd", "/m/d.mid"});
  ASSERT_EQ(bulk_inputs_.size(), 1);
  EXPECT_EQ(bulk_inputs_[0], (QStringList{"/m/a.mp3", "/m/d.mid"}));
  EXPECT_FALSE(manager_->HasQueuedJobs());

  // No recording among them: no dialog, only the count line.
  const int mark = LogTexts().size();
  w.AddFiles({"/m/b.xml", "/m/c.pvxd"});
  EXPECT_EQ(LogSince(mark), QStringList{"Adding files to queue: count=2"});
  EXPECT_EQ(bulk_inputs_.size(), 1);

  // Accepted as MIDI: each recording a job writing its one output, in the given order.
  bulk_format_ = EXPORT_MIDI;
  expected_processed_ = 2;
  w.AddFiles({"/m/a.mp3", "/m/b.xml", "/m/c.pvxd", "/m/d.mid"});
  EXPECT_EQ(Processed(), (QStringList{"/m/a.mp3", "/m/d.mid"}));
  EXPECT_EQ(manager_->preferences_.recent_files, (QStringList{"/m/d.mid", "/m/a.mp3"}));
  EXPECT_EQ(w.queue_items_.size(), 2u);
  EXPECT_TRUE(open_paths_.isEmpty());
}

TEST_F(WindowFiles, TheFinishedFileIsClosedFirstAndARunningOneStays) {
  MainWindow& w = MakeFilesWindow();
  // Nothing at all for an empty list, not even the question.
  auto shown = ShowFinishedJob("/music/shown.wav");
  shown->SetHasUnsavedChanges(true, false);
  int mark = LogTexts().size();
  w.AddFiles({});
  EXPECT_EQ(LogSince(mark), QStringList{});

  // Cancel in the question: the file stays, nothing is logged.
  AnswerNextBox(QMessageBox::Cancel);
  w.AddFiles({"/music/next.pvxd"});
  EXPECT_EQ(LogSince(mark), QStringList{});
  EXPECT_EQ(w.current_job_, shown);
  EXPECT_FALSE(manager_->HasQueuedJobs());

  // No: closed before the dialog, so a cancelled dialog leaves the window empty.
  open_cancels_ = true;
  AnswerNextBox(QMessageBox::No);
  w.AddFiles({"/music/next.wav"});
  EXPECT_EQ(w.current_job_, nullptr);
  EXPECT_EQ(LogSince(mark).value(0), "Closing the current file");

  // A job still being processed stays on show; the new one queues behind it and closes it
  // for editing.
  auto running = manager_->CreateJob();
  running->input_filename = "/music/running.wav";
  emit manager_->StartedJob(running);
  w.AddFiles({"/music/later.pvxd"});
  EXPECT_EQ(w.current_job_, running);
  EXPECT_TRUE(manager_->HasQueuedJobs());
}

TEST_F(WindowFiles, DropsAndFileOpenEventsHandTheirPathsOverSorted) {
  MainWindow& w = MakeFilesWindow();
  w.show();
  bulk_format_ = -1;
  auto drop = [&](QMimeData* data) {
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler, as a drop from the desktop arrives.
    static_cast<QObject&>(w).event(&event);
    return event.isAccepted();
  };
  // Text only: the log line, nothing handed over, not accepted.
  QMimeData text;
  text.setText("some text");
  int mark = LogTexts().size();
  EXPECT_FALSE(drop(&text));
  EXPECT_EQ(LogSince(mark), QStringList{"Drag and drop"});

  // Whole paths, code unit by code unit: capitals first, track10 before track2.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/m/c.mid"), QUrl::fromLocalFile("/m/a.mp3"), QUrl::fromLocalFile("/m/B.wav"),
                 QUrl::fromLocalFile("/m/track2.mp3"), QUrl::fromLocalFile("/m/track10.mp3"),
                 QUrl::fromLocalFile("/a/z.wav")});
  mark = LogTexts().size();
  EXPECT_TRUE(drop(&files));
  EXPECT_EQ(LogSince(mark), (QStringList{"Drag and drop", "Adding files to queue: count=6"}));
  ASSERT_EQ(bulk_inputs_.size(), 1);
  EXPECT_EQ(bulk_inputs_[0],
            (QStringList{"/a/z.wav", "/m/B.wav", "/m/a.mp3", "/m/c.mid", "/m/track10.mp3", "/m/track2.mp3"}));

  // A web link is an empty entry; alone it goes to the open dialog.
  QMimeData link;
  link.setUrls({QUrl("https://example.org/song.mp3")});
  open_cancels_ = true;
  EXPECT_TRUE(drop(&link));
  EXPECT_EQ(open_paths_, QStringList{""});

  // The system's file-open event: that one path, handled.
  QFileOpenEvent open_event(QStringLiteral("/m/opened.mp3"));
  EXPECT_TRUE(static_cast<QObject&>(w).event(&open_event));
  EXPECT_TRUE(open_event.isAccepted());
  EXPECT_EQ(open_paths_, (QStringList{"", "/m/opened.mp3"}));
}

TEST_F(WindowFiles, TheOpenCommandStartsInTheSongFolderAndSortsTheChoice) {
  MainWindow& w = MakeFilesWindow();
  open_cancels_ = true;
  bulk_format_ = -1;
  const QString folder = root_.filePath("songs");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"b.wav", "C.wav", "a.wav"}) QFile(folder + "/" + name).open(QIODevice::WriteOnly);
  manager_->preferences_.default_song_folder = folder;

  // Answers the chooser with the given names (none: cancels it), keeping where it started.
  // The answers go with this body: one whose chooser never came must not fire in a later test.
  QString started_in;
  QObject answering;
  auto answer = [&](const QStringList& names) {
    QTimer::singleShot(0, &answering, [&, names]() {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(chooser, nullptr);
      started_in = chooser->directory().absolutePath();
      if (names.isEmpty()) {
        chooser->reject();
        return;
      }
      QStringList quoted;
      for (const QString& name : names) quoted << '"' + name + '"';
      chooser->findChild<QLineEdit*>("fileNameEdit")->setText(quoted.join(' '));
      QMetaObject::invokeMethod(chooser, "accept");
    });
  };
  int mark = LogTexts().size();
  answer({"b.wav", "C.wav", "a.wav"});
  w.OpenFileDialog();
  EXPECT_EQ(started_in, folder);
  ASSERT_EQ(bulk_inputs_.size(), 1);
  EXPECT_EQ(bulk_inputs_[0], (QStringList{folder + "/C.wav", folder + "/a.wav", folder + "/b.wav"}));
  EXPECT_EQ(LogSince(mark).mid(0, 3), (QStringList{"Open button", "QFileDialog::getOpenFileNames : song_folder=" + folder,
                                                   "Adding files to queue: count=3"}));

  // A song folder that has gone: an empty start folder; a cancelled chooser ends there.
  manager_->preferences_.default_song_folder = root_.filePath("gone");
  mark = LogTexts().size();
  answer({});
  w.OpenFileDialog();
  EXPECT_EQ(LogSince(mark), (QStringList{"Open button", "QFileDialog::getOpenFileNames : song_folder="}));
  EXPECT_EQ(manager_->preferences_.default_song_folder, root_.filePath("gone"));
}

}  // namespace
