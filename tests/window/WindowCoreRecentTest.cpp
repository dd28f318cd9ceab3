// The recent-file list: newest first, at most 15, no repeats of the added path, and the
// Recent menu's entries rebuilt from it (safely, also from inside an entry's own signal).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <mutex>

#include "WindowFixture.h"
#include "common/TimeScale.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"

namespace {

QStringList Paths(int from, int to) {
  QStringList paths;
  for (int i = from; i <= to; ++i) paths << QString("/music/p%1.wav").arg(i);
  return paths;
}

}  // namespace

TEST_F(WindowFixture, AddingARecentFile) {
  MainWindow& w = MakeWindow();
  struct Case {
    QStringList before;
    QString added;
    QStringList after;
  };
  const QStringList fifteen = Paths(1, 15);
  const Case cases[] = {
      {{"A", "B", "C"}, "B", {"B", "A", "C"}},
      {{"A", "B", "C"}, "D", {"D", "A", "B", "C"}},
      {fifteen, "/new.wav", QStringList{"/new.wav"} + Paths(1, 14)},
      {fifteen, "/music/p15.wav", QStringList{"/music/p15.wav"} + Paths(1, 14)},
      {{"/m/Song.wav"}, "/m/song.wav", {"/m/song.wav", "/m/Song.wav"}},
      {Paths(1, 20), "/music/p3.wav", QStringList{"/music/p3.wav", "/music/p1.wav", "/music/p2.wav"} + Paths(4, 15)},
  };
  for (const Case& c : cases) {
    manager_->preferences_.recent_files = c.before;
    w.AddRecentFile(c.added);
    EXPECT_EQ(manager_->preferences_.recent_files, c.after) << c.added.toStdString();
    EXPECT_EQ(w.recent_file_actions_.size(), static_cast<size_t>(c.after.size()));
  }
}

TEST_F(WindowFixture, TheRecentMenu) {
  const QString etude = root_.filePath("etude.pvxd");
  QFile(etude).open(QIODevice::WriteOnly);
  manager_->preferences_.recent_files = QStringList{"/home/u/Music/song one.mp3", etude} + Paths(3, 20);
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  // A stored list longer than the limit shows whole until the next addition.
  ASSERT_EQ(w.recent_file_actions_.size(), 20u);
  QAction* first = w.recent_file_actions_[0].get();
  EXPECT_EQ(first->text(), "&1 song one.mp3");
  EXPECT_EQ(first->toolTip(), "/home/u/Music/song one.mp3");
  EXPECT_EQ(first->data().toString(), "/home/u/Music/song one.mp3");
  EXPECT_EQ(w.recent_file_actions_[1]->text(), "&2 etude.pvxd");
  EXPECT_EQ(w.recent_file_actions_[9]->text(), "&10 p10.wav");
  EXPECT_TRUE(f.menu_Recent->isEnabled());
  ASSERT_EQ(f.menu_Recent->actions().size(), 21);
  EXPECT_EQ(f.menu_Recent->actions()[0], first);
  EXPECT_EQ(f.menu_Recent->actions().last(), f.action_clear_recent_files);

  // Choosing an entry opens its file (a project is queued at once); the rebuild that follows
  // lets the entry go later. The processing thread may take the job after this body (the
  // wait below timed out): what it notes is held by the pipeline too.
  struct Opened {
    std::mutex mutex;
    QStringList paths;
  };
  const auto opened = std::make_shared<Opened>();
  auto opened_now = [opened]() {
    std::lock_guard<std::mutex> lock(opened->mutex);
    return opened->paths;
  };
  manager_->SetPipelineForTesting([opened](JobProcessor&, std::shared_ptr<TranscriptionJob> job) {
    std::lock_guard<std::mutex> lock(opened->mutex);
    opened->paths << job->input_filename;
  });
  QPointer<QAction> chosen = w.recent_file_actions_[1].get();
  chosen->trigger();
  // The processing thread takes the job when it gets to run: on a busy machine that can be
  // seconds.
  QElapsedTimer waited;
  waited.start();
  while (opened_now().isEmpty() && waited.elapsed() < testtime::Ms(30000)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(opened_now(), QStringList{etude});
  EXPECT_TRUE(chosen);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(manager_->preferences_.recent_files.size(), 15);
  EXPECT_EQ(w.recent_file_actions_[0]->text(), "&1 etude.pvxd");
  EXPECT_EQ(w.recent_file_actions_[1]->text(), "&2 song one.mp3");

  f.action_clear_recent_files->trigger();
  EXPECT_TRUE(manager_->preferences_.recent_files.isEmpty());
  EXPECT_TRUE(w.recent_file_actions_.empty());
  EXPECT_TRUE(f.menu_Recent->actions().isEmpty());
  EXPECT_FALSE(f.menu_Recent->isEnabled());
}

TEST_F(WindowFixture, ARecentFileThatIsGoneIsNamedAndLeavesTheMenu) {
  const QString gone = root_.filePath("moved away/etude.pvxd");
  manager_->preferences_.recent_files = QStringList{"/music/p1.wav", gone, "/music/p3.wav"};
  MainWindow& w = MakeWindow();
  manager_->SetPipelineForTesting([](JobProcessor&, std::shared_ptr<TranscriptionJob>) {
    ADD_FAILURE() << "a missing file was queued";
  });
  QString box_text;
  // Goes with this body: an answer whose box never came must not fire in a later test.
  QObject answering;
  QTimer::singleShot(0, &answering, [&]() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box_text = box->text();
      box->done(QMessageBox::Ok);
    }
  });
  w.recent_file_actions_[1]->trigger();
  EXPECT_TRUE(box_text.contains(gone)) << box_text.toStdString();
  EXPECT_EQ(manager_->preferences_.recent_files, (QStringList{"/music/p1.wav", "/music/p3.wav"}));
  ASSERT_EQ(w.recent_file_actions_.size(), 2u);
  EXPECT_EQ(w.recent_file_actions_[1]->data().toString(), "/music/p3.wav");
  EXPECT_TRUE(w.queue_items_.empty());
}
