// The back end with its processing steps faked: signal order, queue, cancellation,
// messages, log and exit codes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "common/TestHome.h"
#include "common/TimeScale.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Each test gets its own home, so nothing touches the real one.
class JobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterQueuedTypes();
    ASSERT_TRUE(home_.IsValid());
  }

  // Runs the event loop until `done` or a generous limit.
  static void SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < testtime::Ms(10000)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
  }

  TestHome home_;
};

// A pipeline that reports the usual steps and finishes.
void FinishingPipeline(JobProcessor& p, std::shared_ptr<TranscriptionJob> job) {
  p.StartJob(job);
  emit p.LogStep(QStringLiteral("Loading audio"));
  emit p.ProgressUpdate(job, JobTasks::SAVING_FILE, 0, 0, -1.0);
  emit p.NotesReady(job);
  job->finished = true;
  emit p.FinishedJob(job);
}

}  // namespace

TEST_F(JobManagerTest, SignalsArriveInOrderAndFinishedJobsHaveLeftTheQueue) {
  JobManager manager(true, QString());
  manager.SetPipelineForTesting(FinishingPipeline);
  ASSERT_FALSE(manager.StartupTasks());
  std::vector<std::string> seen;
  bool queued_at_finish = true;
  double fraction = 0;
  QObject::connect(&manager, &JobManager::StartedJob, [&](auto) { seen.push_back("started"); });
  QObject::connect(&manager, &JobManager::ProgressUpdate, [&](auto, auto, int, int, double f) {
    seen.push_back("progress");
    fraction = f;
  });
  QObject::connect(&manager, &JobManager::NotesReady, [&](auto) { seen.push_back("notes"); });
  QObject::connect(&manager, &JobManager::FinishedJob, [&](std::shared_ptr<TranscriptionJob> job) {
    seen.push_back("finished");
    queued_at_finish = manager.HasOtherQueuedJobs(nullptr);
  });
  auto job = manager.CreateJob();
  manager.AddJob(job);
  EXPECT_TRUE(manager.HasQueuedJobs());
  SpinUntil([&] { return seen.size() >= 4; });
  EXPECT_EQ(seen, (std::vector<std::string>{"started", "progress", "notes", "finished"}));
  EXPECT_EQ(fraction, -1.0);  // re-emitted unchanged
  EXPECT_FALSE(queued_at_finish);
  EXPECT_FALSE(manager.HasQueuedJobs());
}

TEST_F(JobManagerTest, AddingAJobClosesTheOthersAndJobsRunInOrder) {
  JobManager manager(true, QString());
  manager.SetPipelineForTesting([](JobProcessor& p, std::shared_ptr<TranscriptionJob> job) {
    p.StartJob(job);
    emit p.FinishedJob(job);
  });
  std::vector<QString> order;  // filled on the main thread
  QObject::connect(&manager, &JobManager::StartedJob,
                   [&order](std::shared_ptr<TranscriptionJob> job) { order.push_back(job->input_filename); });
  auto a = manager.CreateJob(), b = manager.CreateJob(), c = manager.CreateJob();
  a->input_filename = "a";
  b->input_filename = "b";
  c->input_filename = "c";
  manager.AddJob(a);  // before start-up: queued, never processed
  EXPECT_FALSE(a->closed);
  manager.StartupTasks();
  manager.AddJob(b);
  manager.AddJob(c);
  EXPECT_TRUE(a->closed);
  EXPECT_TRUE(b->closed);
  EXPECT_FALSE(c->closed);
  SpinUntil([&] { return !manager.HasOtherQueuedJobs(a); });
  EXPECT_EQ(order, (std::vector<QString>{"b", "c"}));
  EXPECT_TRUE(manager.HasQueuedJobs());  // a stays queued: it was added before start-up
}

TEST_F(JobManagerTest, JobsGetTheirOwnCopyOfThePreferences) {
  JobManager manager(true, QString());
  manager.preferences_.thread_count = 3;
  auto first = manager.CreateJob();
  manager.preferences_.thread_count = 5;
  manager.preferences_.export_settings.semitone_shift = 2;
  auto second = manager.CreateJob();
  EXPECT_EQ(first->thread_count, 3);
  EXPECT_EQ(second->thread_count, 5);
  EXPECT_EQ(first->export_settings.semitone_shift, 0);
  EXPECT_FALSE(manager.HasQueuedJobs());
}

TEST_F(JobManagerTest, TheProcessingThreadReadsPublishedCopiesOfThePreferences) {
  JobManager manager(true, QString());
  std::vector<bool> seen;  // written on the processing thread, read after each finish
  manager.SetPipelineForTesting([&seen](JobProcessor& p, std::shared_ptr<TranscriptionJob> job) {
    seen.push_back(p.PreferencesInUse().open_sheet_music_after_processing);
    p.StartJob(job);
    emit p.FinishedJob(job);
  });
  int finished = 0;
  QObject::connect(&manager, &JobManager::FinishedJob, [&finished](auto) { ++finished; });
  manager.StartupTasks();
  const bool stored = manager.preferences_.open_sheet_music_after_processing;
  // A dialog's write to the live record does not reach a running pipeline...
  manager.preferences_.open_sheet_music_after_processing = !stored;
  manager.AddJob(manager.CreateJob());
  SpinUntil([&] { return finished == 1; });
  // ...until the window publishes the changed record.
  manager.PublishPreferences();
  manager.AddJob(manager.CreateJob());
  SpinUntil([&] { return finished == 2; });
  EXPECT_EQ(seen, (std::vector<bool>{stored, !stored}));
}

TEST_F(JobManagerTest, ACancelledJobLeavesTheQueueAndIsNeverProcessed) {
  JobManager manager(true, QString());
  std::atomic<bool> release{false};
  manager.SetPipelineForTesting([&release](JobProcessor& p, std::shared_ptr<TranscriptionJob> job) {
    // The first job holds the processor until the test lets it go.
    while (job->input_filename == "first" && !release) QThread::msleep(1);
    p.StartJob(job);
    emit p.FinishedJob(job);
  });
  std::vector<QString> started;
  QObject::connect(&manager, &JobManager::StartedJob,
                   [&started](std::shared_ptr<TranscriptionJob> job) { started.push_back(job->input_filename); });
  manager.StartupTasks();
  auto first = manager.CreateJob(), waiting = manager.CreateJob(), next = manager.CreateJob();
  first->input_filename = "first";
  waiting->input_filename = "waiting";
  next->input_filename = "next";
  bool cancelled_seen_in_queue = false;
  QObject::connect(&manager, &JobManager::CancelledJob, [&](std::shared_ptr<TranscriptionJob> j) {
    cancelled_seen_in_queue = j == waiting && manager.HasOtherQueuedJobs(next);
  });
  manager.AddJob(first);
  manager.AddJob(waiting);
  manager.AddJob(next);
  waiting->Cancel(waiting);  // on the main thread: it leaves the queue at once
  EXPECT_TRUE(cancelled_seen_in_queue);
  release = true;
  SpinUntil([&] { return !manager.HasQueuedJobs(); });
  EXPECT_EQ(started, (std::vector<QString>{"first", "next"}));
}

TEST_F(JobManagerTest, HeadlessMessagesArePrintedLiterally) {
  JobManager manager(true, QString());
  testing::internal::CaptureStdout();
  manager.OnMessage("50% done %1 %2\nsecond line", true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "50% done %1 %2\nsecond line\n");
  EXPECT_EQ(manager.HeadlessExitCode(), 1);  // a reported problem fails the run
}

TEST_F(JobManagerTest, HeadlessExitCodeFollowsTheJob) {
  struct Case {
    const char* name;
    bool cancel;
    bool print_audio_length;
    bool audio_ready;
    int exit_code;
  };
  for (const Case& c : {Case{"finished", false, false, true, 0}, Case{"failed", true, false, false, 1},
                        Case{"audio length", true, true, true, 0},
                        Case{"audio length of an unreadable file", true, true, false, 1}}) {
    JobManager manager(true, QString());
    manager.StartupTasks();
    auto job = manager.CreateJob();
    job->quit_when_done = true;
    job->print_audio_length = c.print_audio_length;
    job->audio_ready = c.audio_ready;
    if (c.cancel) job->Cancel(job);
    // Inside the application's loop, as the program runs it: the loop ends with the job's code.
    // Outside one, the exit would stay pending and end the next test's first modal box at once.
    QTimer::singleShot(0, &manager, [&manager, job] { manager.QuitWhenJobDone(job); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-100); });
    limit.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), c.exit_code) << c.name;
    EXPECT_EQ(manager.HeadlessExitCode(), c.exit_code) << c.name;
  }
  // No exit is left pending: a loop started now runs until it is ended.
  QEventLoop loop;
  QTimer::singleShot(20, &loop, [&loop] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 7);
}

TEST_F(JobManagerTest, LogLinesRoundTripAndTheRunEndsWithExiting) {
  QString log_path;
  {
    JobManager manager(true, QString());
    log_path = manager.app_paths_.log_file;
    manager.WriteLog("said before start-up");
    manager.StartupTasks();
    manager.WriteLog(QString::fromUtf8("Früh: ♫ first\nsecond"));
    manager.WriteLog(QString());
    manager.Shutdown(nullptr);
    manager.WriteLog("after the log closed");
    manager.Shutdown(nullptr);  // does nothing the second time
  }
  QFile file(log_path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QList<QByteArray> lines = bytes.split('\n');
  // The line said before the log opened, the diagnostics line, three entries, the usage-log
  // exchange's own lines (which end the file but are not uploaded) and the empty part after
  // the last line feed.
  ASSERT_GE(lines.size(), 6);
  EXPECT_FALSE(bytes.contains('\r'));
  auto text_of = [](const QByteArray& line) {
    const QString plain = JobManager::DecodeLastLogLine(QString::fromLatin1(line));
    return plain.mid(plain.indexOf(": ") + 2);
  };
  EXPECT_EQ(text_of(lines[0]), "said before start-up");
  EXPECT_TRUE(text_of(lines[1]).startsWith("Completed JobManager::StartupTasks(): version="));
  EXPECT_EQ(text_of(lines[2]), QString::fromUtf8("Früh: ♫ first\\nsecond"));
  EXPECT_EQ(text_of(lines[3]), QString());
  EXPECT_EQ(text_of(lines[4]), "Exiting");
  EXPECT_EQ(JobManager::DecodeLastLogLine(QString::fromLatin1(bytes + "\n\n")),
            JobManager::DecodeLastLogLine(QString::fromLatin1(lines[lines.size() - 2])));
  EXPECT_EQ(JobManager::DecodeLastLogLine(QString()), QString());
}

TEST_F(JobManagerTest, OutOfMemoryInThePipelineCancelsTheJob) {
  JobManager manager(true, QString());
  manager.SetPipelineForTesting([](JobProcessor&, std::shared_ptr<TranscriptionJob>) {
    throw std::bad_alloc();
  });
  manager.StartupTasks();
  auto job = manager.CreateJob();
  manager.AddJob(job);
  SpinUntil([&] { return !manager.HasQueuedJobs(); });
  EXPECT_TRUE(job->cancelled);
}

namespace {

QStringList LogTextsOf(const QString& path) {
  QFile file(path);
  QStringList texts;
  if (!file.open(QIODevice::ReadOnly)) return texts;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QString plain = JobManager::DecodeLastLogLine(QString::fromLatin1(line));
    texts << plain.mid(plain.indexOf(": ") + 2);
  }
  return texts;
}

}  // namespace

// One log per running program: a headless run started while the window runs logs to a file
// of its own, so the window's log, which its crash report carries, stays whole; the run's own
// file goes when it ends, and the next start takes the data folder's log again.
TEST_F(JobManagerTest, AHeadlessRunBesideTheWindowKeepsToItsOwnLog) {
  auto window = std::make_unique<JobManager>(false, QString());
  window->preferences_.send_usage_information = false;
  window->preferences_.check_for_updates_on_open = false;
  ASSERT_FALSE(window->StartupTasks());
  window->WriteLog("the window's step");
  const QString window_log = window->app_paths_.log_file;
  QString headless_log;
  {
    JobManager headless(true, QString());
    headless.preferences_.send_usage_information = false;
    ASSERT_FALSE(headless.StartupTasks());
    headless.WriteLog("the headless run's step");
    const QStringList data = QDir(QFileInfo(window_log).absolutePath())
                                 .entryList({".temp_crash_log*.dat"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(data.size(), 2) << data.join(' ').toStdString();
    for (const QString& name : data) {
      if (!window_log.endsWith("/" + name)) headless_log = QFileInfo(window_log).absoluteDir().filePath(name);
    }
    EXPECT_TRUE(LogTextsOf(headless_log).contains("the headless run's step"));
    headless.Shutdown(nullptr);
  }
  EXPECT_FALSE(QFileInfo::exists(headless_log));
  window->WriteLog("the window's next step");
  const QStringList texts = LogTextsOf(window_log);
  EXPECT_TRUE(texts.contains("the window's step")) << texts.join('\n').toStdString();
  EXPECT_TRUE(texts.contains("the window's next step"));
  EXPECT_FALSE(texts.contains("the headless run's step"));

  // Once the window has ended, a later run logs to the data folder's file again.
  window->Shutdown(nullptr);
  window.reset();
  JobManager later(true, QString());
  later.preferences_.send_usage_information = false;
  ASSERT_FALSE(later.StartupTasks());
  later.WriteLog("a later run");
  EXPECT_TRUE(LogTextsOf(window_log).contains("a later run"));
}
