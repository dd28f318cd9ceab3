// The spectrogram CSV writer, the start-up diagnostics line, and the back end's temporary
// folder and shutdown as a headless run sees them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cmath>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <map>

#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "app/outputs/SpectrogramCsv.h"
#include "app/processor/JobProcessor.h"
#include "common/TimeScale.h"
#include "app/start/QueuedTypes.h"
#include "app/start/StartupDiagnostics.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/AppPaths.h"
#include "model/settings/Preferences.h"
#include "net/SystemInfo.h"

namespace {

// Checks what the back end produces without a window: the exact bytes and file name of the
// spectrogram CSV, the start-up diagnostics line, and how temporary files and jobs end.
// WorkedExample feeds both the byte comparison and the CsvWriterTest fixture, which calls a
// JobProcessor on the test thread and collects its messages and log lines in vectors. The
// HeadlessBackEndTest cases run a JobManager with its processing thread instead, so they replace
// the pipeline or its drivers before StartupTasks and add jobs after it. There the test waits on a
// flag or pumps the event loop until the other thread has answered.
Spectrogram WorkedExample() {
  Spectrogram s;
  s.bin_count = 2;
  s.frame_count = 2;
  // The second value has more digits than the CSV keeps, so the expected text shows rounding to
  // six significant digits, 29.1352.
  s.frequencies = {27.5, 29.135235};
  s.times = {0.0, 0.01};
  // The outer index is the bin and the inner one the frame, while the CSV has a line per frame.
  // The first data line therefore takes the first value of both bins, 0.25 and 1e-05, and the
  // second line takes 2.5e+06 and 3.5.
  s.data = {{0.25f, 2.5e6f}, {0.00001f, 3.5f}};
  return s;
}

class CsvWriterTest : public ::testing::Test {
 protected:
  CsvWriterTest()
      : paths_(QString(), dir_.path()),
        strings_(QDir(testpaths::SourceDir() + "/resources/languages"), "English"),
        processor_(&strings_, &preferences_, &paths_) {
    // With no receiver object the lambda runs directly in the emitting thread. The tests call the
    // processor themselves, so the vectors are already filled when a call returns.
    QObject::connect(&processor_, &JobProcessor::Message,
                     [this](std::string text, bool fatal) { messages_.push_back({text, fatal}); });
    QObject::connect(&processor_, &JobProcessor::LogStep,
                     [this](QString text) { logs_.push_back(text.toStdString()); });
    job_ = std::make_shared<TranscriptionJob>(&strings_, &preferences_);
    job_->spectrogram = WorkedExample();
  }

  // A missing file and an empty one both read as no bytes, so the callers compare sizes or
  // contents with something that is not empty.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Members are built in this order: paths_ needs the path of dir_, and processor_ is given the
  // addresses of strings_, preferences_ and paths_. Moving processor_ up would hand it objects
  // that do not exist yet.
  QTemporaryDir dir_;
  AppPaths paths_;
  Preferences preferences_;
  LanguageStrings strings_;
  JobProcessor processor_;
  std::shared_ptr<TranscriptionJob> job_;
  std::vector<std::pair<std::string, bool>> messages_;
  std::vector<std::string> logs_;
};

TEST(SpectrogramCsv, WorkedExampleByteForByte) {
  const QByteArray bytes = SpectrogramCsvBytes(WorkedExample());
  EXPECT_EQ(bytes, QByteArray("27.5,29.1352\n0,0.01\n0.25,1e-05\n2.5e+06,3.5\n"));
  // The lines take 13, 7, 11 and 12 bytes with their newlines. The fixture tests use this 43 as a
  // short proof that the whole example was written.
  EXPECT_EQ(bytes.size(), 43);
}

TEST(SpectrogramCsv, EmptyLinesAreLeftOut) {
  Spectrogram one_bin;
  one_bin.bin_count = 1;
  one_bin.frame_count = 3;
  one_bin.frequencies = {4186.01};
  one_bin.times = {0, 0.0001, 1234567};
  one_bin.data = {{0.1f, 0.f, 1.f}};
  // A zero is still a value and keeps its line as "0". 1234567 has seven digits, so it turns into
  // 1.23457e+06.
  EXPECT_EQ(SpectrogramCsvBytes(one_bin), QByteArray("4186.01\n0,0.0001,1.23457e+06\n0.1\n0\n1\n"));
  Spectrogram no_frames = one_bin;
  // The times and data stay in the object, so this shows that frame_count decides what is written,
  // not the length of the vectors.
  no_frames.frame_count = 0;
  EXPECT_EQ(SpectrogramCsvBytes(no_frames), QByteArray("4186.01\n"));
  EXPECT_EQ(SpectrogramCsvBytes(Spectrogram()), QByteArray());
}

TEST_F(CsvWriterTest, NamesGetCsvOnlyWhenTheyLackItAndTheJobPathStays) {
  struct Case {
    QString given, written;
  };
  // The suffix is matched without regard to case, and a different suffix is kept and added to, so
  // b.txt becomes b.txt.csv. The first case also needs the writer to create the folders deep/er.
  const Case cases[] = {{"deep/er/a.CSV", "deep/er/a.CSV"},
                        {"b.txt", "b.txt.csv"},
                        {"c", "c.csv"}};
  for (const Case& c : cases) {
    const QString given = dir_.filePath(c.given);
    job_->SetOutputPath(EXPORT_CSV, given);
    processor_.WriteSpectrogramCsv(job_);
    EXPECT_EQ(Read(dir_.filePath(c.written)).size(), 43) << c.given.toStdString();
    // The job keeps the name as it was given, even where the file on disk got .csv added.
    EXPECT_EQ(job_->output_paths[TranscriptionJob::kSlotCsv], given);
  }
  // An existing file is replaced whole.
  QFile big(dir_.filePath("c.csv"));
  // The job's path is still "c" from the last case, so the next write lands on this file. Its 1000
  // bytes are more than the 43 to come, and a writer that did not truncate would leave the old
  // tail behind.
  big.open(QIODevice::WriteOnly);
  big.write(QByteArray(1000, 'x'));
  big.close();
  processor_.WriteSpectrogramCsv(job_);
  EXPECT_EQ(Read(dir_.filePath("c.csv")).size(), 43);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(logs_.empty());
}

TEST_F(CsvWriterTest, AnUnwritablePathGivesOneMessageAndNoFile) {
  // The temporary QFile closes at the end of the statement and leaves an empty regular file, so no
  // folder of that name can be made.
  QFile(dir_.filePath("plain")).open(QIODevice::WriteOnly);
  const QString path = dir_.filePath("plain/s.csv");  // its folder is a file
  job_->SetOutputPath(EXPORT_CSV, path);
  processor_.WriteSpectrogramCsv(job_);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].first, job_->strings->FILE_WRITE_FAILED + path.toStdString());
  // The second member is the fatal flag: a failed CSV does not count as a fatal error.
  EXPECT_FALSE(messages_[0].second);
  EXPECT_EQ(logs_, (std::vector<std::string>{"Failed to open spectrogram file"}));
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CsvWriterTest, CancelledJobsAndEmptyPathsWriteNothing) {
  // No CSV path has been set on the job yet, which is the empty-path half of this test.
  processor_.WriteSpectrogramCsv(job_);
  job_->SetOutputPath(EXPORT_CSV, dir_.filePath("new/folder/x.csv"));
  job_->Cancel(job_);
  processor_.WriteSpectrogramCsv(job_);
  // Not even the folders may appear, so the cancel has to be noticed before the path is prepared.
  EXPECT_FALSE(QDir(dir_.filePath("new")).exists());
  EXPECT_TRUE(messages_.empty());
}

TEST(StartupDiagnostics, DefaultPreferencesAndTheFixedLabels) {
  QTemporaryDir install;
  QDir(install.path()).mkpath("resources");
  // Both files are left empty, which is enough for the =1 flags that report presence. The two .pak
  // files not created here must show up as =0.
  QFile(install.path() + "/resources/icudtl.dat").open(QIODevice::WriteOnly);
  QFile(install.path() + "/resources/qtwebengine_resources_100p.pak").open(QIODevice::WriteOnly);
  AppPaths paths(install.path(), install.path() + "/data");
  Preferences preferences;
  // One value differs from the defaults, to show that the line prints the preferences it is given,
  // with a negative volume unchanged.
  preferences.volume = -3;
  SystemInfo info;
  info.os_ = "Debian";
  const QString line = StartupDiagnosticsLine(true, preferences, info, paths, false);
  // The values of version, build_os and app_data depend on the build or the run, so the checks
  // match the text around them.
  EXPECT_TRUE(line.startsWith("Completed JobManager::StartupTasks(): version="));
  EXPECT_TRUE(line.contains(", headless=1, check_for_updates_on_open=1, "
                            "open_sheet_music_after_processing=1, send_usage_data=1, note_lines=1, "
                            "time_vertical=0, show_keyboard=1, show_timeline=1, show_notes=1, "
                            "volume=-3, color_map_idx=0, os=Debian, build_os="));
  // EnsureCollected was not called on this info, so its untouched fields print as nothing between
  // the commas.
  EXPECT_TRUE(line.contains(", csproduct_uuid=, totalphysicalmemory=, app_data="));
  // The empty 100p file is there but cannot be read usefully.
  EXPECT_TRUE(line.endsWith(", Found icudtl.dat=1, qtwebengine_devtools_resources.pak=0, "
                            "qtwebengine_resources.pak=0, qtwebengine_resources_100p.pak=1, "
                            "qtwebengine_resources_200p.pak=0, can_read_r100=0, cuda=0"));
}

TEST(StartupDiagnostics, MachineFactsComeFromTheSystem) {
  SystemInfo info;
  info.EnsureCollected();
  EXPECT_EQ(info.os_, "LINUX");
  // std::stoull throws when the text does not start with a number, so an uncollected memory size
  // fails the test as well.
  EXPECT_GT(std::stoull(info.totalphysicalmemory_), 0u);
  QTemporaryDir install;
  AppPaths paths(install.path(), install.path() + "/data");
  const QString line = StartupDiagnosticsLine(true, Preferences(), info, paths, false);
  EXPECT_TRUE(line.contains(", os=LINUX, build_os="));
  EXPECT_TRUE(line.contains(QString::fromStdString(", csproduct_uuid=" + info.csproduct_uuid_ +
                                                   ", totalphysicalmemory=" + info.totalphysicalmemory_ +
                                                   ", app_data=")));
}

class HeadlessBackEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager's signals cross threads, and Qt can queue an argument only if its type is
    // registered, so this comes before any manager is built.
    RegisterQueuedTypes();
  }
  TestHome home_;
  QTemporaryDir data_;
};

TEST_F(HeadlessBackEndTest, TemporaryFolderLivesAsLongAsTheBackEnd) {
  QString temp;
  {
    JobManager manager(true, QString());
    ASSERT_TRUE(manager.TempDir()->isValid());
    // The path is copied because the manager, and its temporary folder with it, is gone when the
    // inner block ends.
    temp = manager.TempDir()->path();
    // A file inside means that the removal has to cope with a folder that is not empty.
    QFile(temp + "/take.xml").open(QIODevice::WriteOnly);
    EXPECT_TRUE(QDir(temp).exists());
  }
  EXPECT_FALSE(QDir(temp).exists());
}

TEST_F(HeadlessBackEndTest, ShutdownCancelsEachQueuedJobOnceAndReleasesAPdfWait) {
  JobManager manager(true, QString());
  std::atomic<bool> saving{false};
  manager.SetPipelineForTesting([&](JobProcessor& p, std::shared_ptr<TranscriptionJob> job) {
    p.StartJob(job);
    saving = true;
    p.SaveOutputs(job);  // waits for a PDF that the main thread never gets to render
  });
  ASSERT_FALSE(manager.StartupTasks());
  // The first job holds the processing thread in its PDF wait while the other two stay queued
  // behind it, so Shutdown meets a running job as well as waiting ones.
  std::vector<std::shared_ptr<TranscriptionJob>> jobs = {manager.CreateJob(), manager.CreateJob(),
                                                         manager.CreateJob()};
  jobs[0]->SetOutputPath(EXPORT_PDF, data_.filePath("a.pdf"));
  jobs[0]->find_notes = false;
  std::map<TranscriptionJob*, int> cancels;
  for (auto& job : jobs) {
    QObject::connect(job.get(), &TranscriptionJob::Cancelled, [&](auto j) { ++cancels[j.get()]; });
    manager.AddJob(job);
  }
  while (!saving) QThread::msleep(1);
  // The flag is set just before SaveOutputs is called, so this pause gives the processing thread
  // time to reach the wait itself.
  QThread::msleep(50);
  // jobs[1] is queued and also handed over here, yet it must be counted once like the others.
  manager.Shutdown(jobs[1]);  // returns although the processor was waiting
  manager.Shutdown(jobs[0]);  // does nothing the second time
  EXPECT_EQ(cancels.size(), 3u);
  for (const auto& [job, count] : cancels) EXPECT_EQ(count, 1);
  EXPECT_FALSE(manager.HasQueuedJobs());
}

// Half a second of a 440 Hz tone as a 16-bit mono WAV file.
void WriteToneWav(const QString& path) {
  // 22050 frames at 44100 per second make the half second.
  const int frames = 22050;
  QByteArray data;
  for (int i = 0; i < frames; ++i) {
    const qint16 v = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
    data.append(reinterpret_cast<const char*>(&v), 2);
  }
  // The bytes are copied as the machine stores them, which is the order WAV wants on a
  // little-endian host.
  auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The 36 is what follows the RIFF size field before the samples: 4 for WAVE, 24 for the fmt
  // chunk and 8 for the data header. With 44100 bytes of samples the field holds 44136. The byte
  // rate of 88200 is 44100 frames of 2 bytes.
  QByteArray wav = "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                   u32(44100) + u32(88200) + u16(2) + u16(16) + "data" + u32(data.size()) + data;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(wav);
}

TEST_F(HeadlessBackEndTest, DecodingRunsOnItsOwnThreadAndAFailureCancelsTheJob) {
  JobManager manager(true, QString());
  PipelineDrivers drivers = PipelineDrivers::Standard(&manager.app_paths_);
  std::atomic<QThread*> decoded_on{nullptr};
  const auto decode = drivers.decode_audio;
  // The standard decoder still does the work; the wrapper notes the thread it ran on. The later
  // steps are replaced by empty ones, so decoding is the one real step.
  drivers.decode_audio = [&](JobProcessor& p, std::shared_ptr<TranscriptionJob> job) {
    decode(p, job);
    decoded_on = QThread::currentThread();
  };
  const auto nothing = [](JobProcessor&, std::shared_ptr<TranscriptionJob>) {};
  drivers.detect_beats = nothing;
  drivers.spectrograms = [](JobProcessor&, bool, std::shared_ptr<TranscriptionJob>) {};
  drivers.find_notes = nothing;
  drivers.analyse_music = nothing;
  manager.SetDriversForTesting(drivers);
  ASSERT_FALSE(manager.StartupTasks());
  std::vector<std::string> seen;
  QObject::connect(&manager, &JobManager::AudioReady, [&](auto) { seen.push_back("audio"); });
  QObject::connect(&manager, &JobManager::FinishedJob, [&](auto) { seen.push_back("finished"); });
  QObject::connect(&manager, &JobManager::CancelledJob, [&](auto) { seen.push_back("cancelled"); });
  WriteToneWav(data_.filePath("tone.wav"));
  auto good = manager.CreateJob();
  good->input_filename = data_.filePath("tone.wav");
  good->find_notes = false;
  auto bad = manager.CreateJob();
  bad->input_filename = data_.filePath("missing.wav");
  manager.AddJob(good);
  manager.AddJob(bad);
  QElapsedTimer timer;
  timer.start();
  // The decoding failure is relayed twice (to the processing thread, then here), so it may
  // come after the cancellation.
  while ((seen.size() < 3 || manager.HeadlessExitCode() == 0) && timer.elapsed() < testtime::Ms(20000)) {
    // Signals from the processing thread are delivered through this thread's event loop, so
    // without pumping it the loop would run until its time limit.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Jobs run one after another in the order they were added, so the good job has finished before
  // the bad one is cancelled.
  EXPECT_EQ(seen, (std::vector<std::string>{"audio", "finished", "cancelled"}));
  EXPECT_TRUE(good->audio_ready);
  // One mono sample for each frame that WriteToneWav wrote.
  EXPECT_EQ(good->mono.size(), 22050u);
  EXPECT_NE(decoded_on.load(), QThread::currentThread());  // the processing thread waited
  EXPECT_TRUE(bad->cancelled);
  EXPECT_EQ(manager.HeadlessExitCode(), 1);  // the decoding failure was reported
  manager.Shutdown(nullptr);
}

}  // namespace
