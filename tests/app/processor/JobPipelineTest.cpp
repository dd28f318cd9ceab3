// The job pipeline with its heavy steps faked: progress tables, the order of the steps on
// each road, cancelling at each point, the order and failures of the outputs, the PDF wait.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <new>

#include "app/language/LanguageStrings.h"
#include "app/processor/JobProcessor.h"
#include "app/start/QueuedTypes.h"
#include "common/TestPaths.h"
#include "engine/workers/CompletionFlag.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/AppPaths.h"
#include "model/settings/Preferences.h"

namespace {

using Events = std::vector<std::string>;

// A processor on the test thread (signals arrive directly) whose steps only record that they
// ran and leave a small result in the job; `cancel_at` names the step that cancels the job.
class JobPipelineTest : public ::testing::Test {
 protected:
  JobPipelineTest()
      : paths_(QString(), dir_.path()),
        strings_(QDir(testpaths::SourceDir() + "/resources/languages"), "English"),
        processor_(&strings_, &preferences_, &paths_) {
    RegisterQueuedTypes();
    preferences_.open_sheet_music_after_processing = false;
    processor_.UsePreferences(preferences_);  // the processor reads its own copy
    PipelineDrivers drivers;
    drivers.decode_audio = Step("decode");
    // Three beats numbered 1, 2, 1 make one complete measure, which gives the "Found 3 beats, 1
    // measures" line that the audio test expects.
    drivers.detect_beats = [this](JobProcessor&, std::shared_ptr<TranscriptionJob> job) {
      Record("beats", job);
      job->beats = {Beat{1, 0.0}, Beat{2, 0.5}, Beat{1, 1.0}};
      job->beats_analyzer.UpdateMeasures();
    };
    drivers.spectrograms = [this](JobProcessor&, bool recompute, std::shared_ptr<TranscriptionJob> job) {
      Record(recompute ? "recompute" : "spectrograms", job);
      job->spectrogram_ready = true;
    };
    drivers.find_notes = Step("notes");
    drivers.analyse_music = Step("analysis");
    drivers.import_midi = Step("midi import");
    drivers.load_project = [this](JobProcessor&, const QString&, std::shared_ptr<TranscriptionJob> job) {
      Record("load project", job);
      // An older version than the current 9, so the log line shows two different numbers.
      return 7;
    };
    // Saving has two stages: this call receives the job and returns a function that does the write
    // and tells whether it worked. The event is recorded in the inner function, so it marks the
    // write and not its preparation.
    drivers.save_project = [this](std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
      return [this, job] {
        Record("save project", job);
        return project_write_ok_;
      };
    };
    drivers.start_project_audio = [this](std::shared_ptr<TranscriptionJob> job) {
      Record("project audio", job);
    };
    drivers.gpu_available = [this] {
      ++gpu_probes_;
      return gpu_;
    };
    processor_.SetDrivers(drivers);
    auto add = [this](const std::string& name) { events_.push_back(name); };
    QObject::connect(&processor_, &JobProcessor::StartedJob, [add](auto) { add("StartedJob"); });
    QObject::connect(&processor_, &JobProcessor::AudioReady, [add](auto) { add("AudioReady"); });
    QObject::connect(&processor_, &JobProcessor::NotesReady, [add](auto) { add("NotesReady"); });
    QObject::connect(&processor_, &JobProcessor::FinishedJob, [add](auto) { add("FinishedJob"); });
    QObject::connect(&processor_, &JobProcessor::SpectrogramReady,
                     [add](bool, bool, const Spectrogram*) { add("SpectrogramReady"); });
    QObject::connect(&processor_, &JobProcessor::SheetMusicReady,
                     [add](bool, bool, QString, auto) { add("SheetMusicReady"); });
    QObject::connect(&processor_, &JobProcessor::LogStep,
                     [add](QString text) { add("log " + text.toStdString()); });
    QObject::connect(&processor_, &JobProcessor::Message,
                     [this](std::string text, bool) { messages_.push_back(text); });
    // Saving has no driver of its own among the fakes, so the SAVING_FILE report stands in for
    // one: it becomes the event "saving" and is the point where a test can cancel. The other
    // reports go to progress_ alone and keep the event lists short.
    QObject::connect(&processor_, &JobProcessor::ProgressUpdate,
                     [this](auto, JobTasks::Tasks task, int current, int max, double fraction) {
                       progress_.push_back({task, current, max, fraction});
                       if (task == JobTasks::SAVING_FILE) events_.push_back("saving");
                       if (task == JobTasks::SAVING_FILE && cancel_at_ == "saving")
                         job_->Cancel(job_);
                     });
  }

  // Makes a driver that does nothing but call Record, for the steps whose results no later step
  // needs here.
  PipelineDrivers::JobStep Step(const std::string& name) {
    return [this, name](JobProcessor&, std::shared_ptr<TranscriptionJob> job) { Record(name, job); };
  }

  // The event is added before the cancel, so the step that cancels is the last one in the list.
  // Step names are never empty, so an empty cancel_at_ cancels nothing.
  void Record(const std::string& name, const std::shared_ptr<TranscriptionJob>& job) {
    events_.push_back(name);
    if (name == cancel_at_) job->Cancel(job);
  }

  // job_ always points to the newest job, which is the one that a cancel at "saving" hits. An
  // earlier job lives on only while its test holds it.
  std::shared_ptr<TranscriptionJob> MakeJob(const QString& input) {
    job_ = std::make_shared<TranscriptionJob>(&strings_, &preferences_);
    job_->input_filename = input;
    return job_;
  }

  // Only the events named in `kinds` (prefix match), in order.
  Events Only(std::initializer_list<std::string> kinds) const {
    // rfind with position 0 can match nowhere but at the start, so "beats" picks the step and not
    // "log Found 3 beats", while "log" picks each log line. Naming an event that must not occur is
    // useful too, as it would then show up in the comparison.
    Events out;
    for (const auto& e : events_)
      for (const auto& k : kinds)
        if (e.rfind(k, 0) == 0) out.push_back(e);
    return out;
  }

  struct Progress {
    JobTasks::Tasks task;
    int current, max;
    double fraction;
  };

  QTemporaryDir dir_;
  AppPaths paths_;
  Preferences preferences_;
  LanguageStrings strings_;
  JobProcessor processor_;
  std::shared_ptr<TranscriptionJob> job_;
  Events events_;
  std::vector<std::string> messages_;
  std::vector<Progress> progress_;
  std::string cancel_at_;
  bool project_write_ok_ = true;
  bool gpu_ = false;
  int gpu_probes_ = 0;
};

TEST_F(JobPipelineTest, ProgressFractionsFollowTheTablesWithoutClamping) {
  struct Case {
    std::vector<TaskWeight> table;
    // The task is a plain int, so that a table lookup can also be tried with 7.
    int task, current, max;
    double expected;
  };
  const auto none = JobProcessor::WeightsWithoutNotes();
  const auto gpu = JobProcessor::WeightsWithGpuNotes();
  const auto cpu = JobProcessor::WeightsWithProcessorNotes();
  // The fraction is the sum of the weights before the task plus its own weight times current/max.
  // Without notes RHYTHM starts at 0.08 and weighs 0.23, so 5 of 10 gives 0.195 and 20 of 10 gives
  // 0.54. A max of zero or less counts as no progress within the task, and a task that is not in
  // the table gets the sum of all weights. With 2 of 1 the last processor case reaches 0.5 + 0.5 *
  // 2 = 1.5, as nothing is clamped.
  const Case cases[] = {
      {none, JobTasks::LOADING_AUDIO, 0, 0, 0.0},   {none, JobTasks::RHYTHM, 0, 10, 0.08},
      {none, JobTasks::RHYTHM, 5, 10, 0.195},       {none, JobTasks::LEFT_SPECTROGRAM, 352, 352, 1.0},
      {none, JobTasks::PREVIEW_SPECTROGRAM, 5, 0, 0.31}, {none, JobTasks::RHYTHM, 20, 10, 0.54},
      {none, JobTasks::PREVIEW_SPECTROGRAM, -3, 10, 0.265}, {none, JobTasks::FINDING_NOTES, 3, 7, 1.0},
      {none, JobTasks::RIGHT_SPECTROGRAM, 1, 2, 1.0}, {none, 7, 1, 2, 1.0},
      {gpu, JobTasks::FINDING_NOTES, 0, 10, 0.9},   {gpu, JobTasks::PREVIEW_SPECTROGRAM, 1, -1, 0.279},
      {cpu, JobTasks::RHYTHM, 5, 10, 0.0975},       {cpu, JobTasks::FINDING_NOTES, 1, 1, 1.0},
      {cpu, JobTasks::FINDING_NOTES, 2, 1, 1.5},    {cpu, JobTasks::PREVIEW_SPECTROGRAM, 0, 0, 0.155},
      {{}, JobTasks::RHYTHM, 5, 10, 0.0},
  };
  for (const Case& c : cases) {
    processor_.SetTaskWeights(c.table);
    progress_.clear();
    // The job is passed on with the signal, so none is needed to test the arithmetic.
    processor_.CalculateProgress(nullptr, static_cast<JobTasks::Tasks>(c.task), c.current, c.max);
    ASSERT_EQ(progress_.size(), 1u);
    EXPECT_NEAR(progress_[0].fraction, c.expected, 1e-12) << c.task << " " << c.current << "/" << c.max;
    EXPECT_EQ(progress_[0].task, c.task);
    EXPECT_EQ(progress_[0].current, c.current);
  }
  // Summed in table order the tables end exactly at 1, the GPU table just below it.
  processor_.SetTaskWeights(none);
  // SAVING_FILE is in neither table, so the result is the plain sum of the weights.
  processor_.CalculateProgress(nullptr, JobTasks::SAVING_FILE, 0, 0);
  EXPECT_EQ(progress_.back().fraction, 1.0);
  processor_.SetTaskWeights(gpu);
  processor_.CalculateProgress(nullptr, JobTasks::SAVING_FILE, 0, 0);
  // The largest double below 1. It comes from rounding while the weights are added in table order,
  // so adding them in another order could break this exact comparison.
  EXPECT_EQ(progress_.back().fraction, std::nextafter(1.0, 0.0));
}

TEST_F(JobPipelineTest, StartJobChoosesTheTableAndLeavesCancelledJobsAlone) {
  auto job = MakeJob("a.wav");
  job->find_notes = false;
  processor_.StartJob(job);
  EXPECT_EQ(processor_.TaskWeights().size(), 4u);
  EXPECT_EQ(gpu_probes_, 0);  // no probe without note finding
  job->find_notes = true;
  gpu_ = true;
  processor_.StartJob(job);
  // The last entry is the weight of finding notes: 0.1 with a GPU, and 0.5 on the processor, where
  // it takes half of the bar.
  EXPECT_EQ(processor_.TaskWeights().back().weight, 0.1);
  gpu_ = false;
  processor_.StartJob(job);
  EXPECT_EQ(processor_.TaskWeights().back().weight, 0.5);
  job->Cancel(job);
  // The earlier StartJob calls recorded events of their own, so the list is emptied before the
  // cancelled job is tried.
  events_.clear();
  processor_.StartJob(job);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(processor_.TaskWeights().back().weight, 0.5);
}

TEST_F(JobPipelineTest, AudioRoadRunsEveryStepInOrder) {
  // The file need not exist, since decoding is faked; the upper-case suffix must still lead to the
  // audio road.
  auto job = MakeJob(dir_.filePath("song.WAV"));
  job->export_settings.smallest_notes_per_quarter = 8;
  processor_.ProcessJob(job);
  // "recompute" is asked for but not expected: a job with default display settings keeps its first
  // spectrogram.
  EXPECT_EQ(Only({"StartedJob", "log", "decode", "AudioReady", "beats", "spectrograms", "notes",
                  "analysis", "NotesReady", "FinishedJob", "recompute"}),
            (Events{"StartedJob", "log Loading audio", "decode", "AudioReady", "log Detecting beats",
                    "beats", "log Found 3 beats, 1 measures", "log Loading spectrograms",
                    "spectrograms", "log Loading notes", "notes", "analysis", "NotesReady",
                    "FinishedJob"}));
  // Stops the test here if there are fewer reports than the next lines index.
  ASSERT_GE(progress_.size(), 2u);
  EXPECT_EQ(progress_[0].task, JobTasks::LOADING_AUDIO);
  EXPECT_EQ(progress_[0].fraction, 0.0);
  EXPECT_EQ(progress_[1].task, JobTasks::RHYTHM);
  EXPECT_EQ(progress_[1].max, 10);
  // The job finds notes and gpu_ is false, so the processor's table applies and RHYTHM starts at
  // 0.04, half of the 0.08 it has without notes.
  EXPECT_DOUBLE_EQ(progress_[1].fraction, 0.04);
  EXPECT_TRUE(job->finished);
  EXPECT_TRUE(job->notes_ready);
  // No project path was set, so nothing has stored the result yet.
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_GT(job->finished_ms, 0.0);
  EXPECT_GE(job->finished_ms, job->started_ms);
  EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, 8);
}

TEST_F(JobPipelineTest, AProjectOutputHasItsAudioEncodedFromTheStartOfTheAnalysis) {
  auto job = MakeJob(dir_.filePath("song.wav"));
  job->SetOutputPath(EXPORT_PVXD, dir_.filePath("song.pvxd"));
  processor_.ProcessJob(job);
  // The encoding starts once decoding has delivered the audio and before the beats are searched,
  // while the project itself is written last.
  EXPECT_EQ(Only({"decode", "project audio", "beats", "save project"}),
            (Events{"decode", "project audio", "beats", "save project"}));
  events_.clear();
  // Without a project file there is nothing to encode.
  processor_.ProcessJob(MakeJob(dir_.filePath("other.wav")));
  EXPECT_EQ(Only({"decode", "project audio", "beats"}), (Events{"decode", "beats"}));
}

TEST_F(JobPipelineTest, CancellingAtEachStepStopsTheRunThere) {
  struct Case {
    std::string cancel_at;
    std::string last_step;
    bool finished;
  };
  const Case cases[] = {
      {"decode", "decode", false},         {"beats", "beats", false},
      {"spectrograms", "spectrograms", false}, {"notes", "notes", false},
      // Once the notes are out the job ends with FinishedJob whatever happens to its outputs.
      {"saving", "saving", true},
  };
  for (const Case& c : cases) {
    events_.clear();
    // Record or the progress handler compares this with each event and cancels the job there. It
    // is set before ProcessJob, which runs the whole job within the call.
    cancel_at_ = c.cancel_at;
    auto job = MakeJob(dir_.filePath("song.mp3"));
    job->SetOutputPath(EXPORT_MUSICXML, dir_.filePath("cancel.xml"));
    job->SetOutputPath(EXPORT_MIDI, dir_.filePath("cancel.mid"));
    processor_.ProcessJob(job);
    const Events steps = Only({"decode", "beats", "spectrograms", "notes", "analysis", "saving"});
    // back() on an empty list is undefined, so an empty result ends the test first.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), c.last_step) << c.cancel_at;
    EXPECT_EQ(Only({"FinishedJob"}).size(), c.finished ? 1u : 0u) << c.cancel_at;
    // AudioReady follows the decoding unless that step was the one cancelled. In the same way the
    // "Found" line below needs the beats step to end without a cancel.
    EXPECT_EQ(Only({"AudioReady"}).size(), c.cancel_at == "decode" ? 0u : 1u) << c.cancel_at;
    EXPECT_EQ(Only({"log Found"}).size(), c.cancel_at == "decode" || c.cancel_at == "beats" ? 0u : 1u);
    // The MIDI file comes after the MusicXML, so even the latest cancel in the table is early
    // enough to prevent it.
    EXPECT_FALSE(QFile::exists(dir_.filePath("cancel.mid"))) << c.cancel_at;
  }
  // A job cancelled before its run: nothing at all.
  events_.clear();
  cancel_at_.clear();
  auto job = MakeJob("late.wav");
  job->Cancel(job);
  processor_.ProcessJob(job);
  EXPECT_TRUE(events_.empty());
  // The start time is untouched, so the cancel is noticed before the run is stamped as started.
  EXPECT_EQ(job->started_ms, 0.0);
}

TEST_F(JobPipelineTest, SpectrogramIsRecomputedOnlyForFinerDisplaysOfNoteJobs) {
  struct Case {
    bool find_notes;
    double resolution;
    int step;
    bool recompute;
  };
  // The first spectrogram serves up to a resolution of 4.0 and down to a step of 10. Going beyond
  // either limit, with 4.5 or with 9, needs a new one. Coarser settings do not, and neither does a
  // job without notes, even at 8.0 and 5.
  const Case cases[] = {{true, 4.0, 10, false}, {true, 4.5, 10, true}, {true, 4.0, 9, true},
                        {true, 2.0, 20, false}, {false, 8.0, 5, false}};
  for (const Case& c : cases) {
    events_.clear();
    auto job = MakeJob("song.flac");
    job->find_notes = c.find_notes;
    job->freq_resolution = c.resolution;
    job->time_step = c.step;
    processor_.ProcessJob(job);
    EXPECT_EQ(Only({"recompute"}).size(), c.recompute ? 1u : 0u) << c.resolution << " " << c.step;
    // Finding notes leaves two events, its log line and its step, and both must be absent when it
    // is turned off.
    EXPECT_EQ(Only({"notes", "log Loading notes"}).size(), c.find_notes ? 2u : 0u);
  }
}

TEST_F(JobPipelineTest, ProjectAndMidiRoadsEndThroughCompletion) {
  auto project = MakeJob(dir_.filePath("Saved.PVXD"));
  processor_.ProcessJob(project);  // the fake load leaves no beats and no spectrogram
  // AudioReady is in the list to show that it is missing: this project brought no audio. Beats and
  // spectrograms are computed because the loaded job had neither.
  EXPECT_EQ(Only({"load project", "beats", "spectrograms", "log Read", "SpectrogramReady",
                  "NotesReady", "FinishedJob", "AudioReady"}),
            (Events{"load project", "beats", "spectrograms",
                    "log Read PVXD: version=7, current_version=9", "SpectrogramReady", "NotesReady",
                    "FinishedJob"}));
  // Opening a project makes its own file the place to save to.
  EXPECT_EQ(project->output_paths[TranscriptionJob::kSlotProject], project->input_filename);

  // A project that stores beats and a spectrogram is not analysed again.
  events_.clear();
  // The drivers are copied, one is replaced and the set is handed back, so the other fakes stay in
  // place.
  PipelineDrivers drivers = processor_.Drivers();
  drivers.load_project = [](JobProcessor&, const QString&, std::shared_ptr<TranscriptionJob> job) {
    job->beats = {Beat{1, 0.0}, Beat{1, 2.0}};
    job->spectrogram_ready = true;
    return 9;
  };
  processor_.SetDrivers(drivers);
  auto stored = MakeJob(dir_.filePath("stored.pvxd"));
  processor_.ProcessJob(stored);
  // The two analysis steps are asked for and must be absent, while SpectrogramReady still
  // announces the stored spectrogram.
  EXPECT_EQ(Only({"log", "beats", "spectrograms", "SpectrogramReady"}),
            (Events{"log Read PVXD: version=9, current_version=9", "SpectrogramReady"}));
  EXPECT_FALSE(project->has_unsaved_changes);
  EXPECT_TRUE(project->finished);

  events_.clear();
  auto midi = MakeJob(dir_.filePath("tune.Midi"));
  processor_.ProcessJob(midi);
  // A MIDI file skips decoding and note finding and goes from the import through beats and
  // spectrograms to the analysis.
  EXPECT_EQ(Only({"midi import", "beats", "spectrograms", "analysis", "NotesReady", "FinishedJob",
                  "AudioReady", "log Loading audio"}),
            (Events{"midi import", "beats", "spectrograms", "analysis", "NotesReady", "FinishedJob"}));
  // Unlike a project, a MIDI input does not become the save target.
  EXPECT_TRUE(midi->output_paths[TranscriptionJob::kSlotProject].isEmpty());

  // A project that the reader rejects ends quietly after the reader's own message.
  events_.clear();
  drivers.load_project = [this](JobProcessor&, const QString&, std::shared_ptr<TranscriptionJob> job) {
    Record("load project", job);
    return 7;
  };
  processor_.SetDrivers(drivers);
  // The rejection is imitated by cancelling inside the load step. Not even the version line
  // follows, so the cancel is tested before it is logged.
  cancel_at_ = "load project";
  auto broken = MakeJob(dir_.filePath("broken.pvxd"));
  processor_.ProcessJob(broken);
  EXPECT_EQ(Only({"log Read", "NotesReady", "FinishedJob", "SpectrogramReady"}), Events{});
}

TEST_F(JobPipelineTest, OutputsAreWrittenInOrderAndAPdfIsAwaited) {
  auto job = MakeJob(dir_.filePath("take.wav"));
  job->SetOutputPath(EXPORT_CSV, dir_.filePath("out/take.csv"));
  job->SetOutputPath(EXPORT_MUSICXML, dir_.filePath("out/take.xml"));
  job->SetOutputPath(EXPORT_PVXD, dir_.filePath("out/take.pvxd"));
  job->SetOutputPath(EXPORT_MIDI, dir_.filePath("out/take.mid"));
  job->SetOutputPath(EXPORT_PDF, dir_.filePath("out/take.pdf"));
  std::vector<std::string> files_at_project;
  std::vector<std::string> files_at_pdf;
  // The names come back in the fixed order of this list, not in the order of writing. They show
  // which files exist at a given moment, and the order of steps follows from comparing two such
  // moments.
  auto existing = [this] {
    std::vector<std::string> names;
    for (const char* n : {"take.csv", "take.xml", "take.mid"})
      if (QFile::exists(dir_.filePath(QString("out/") + n))) names.push_back(n);
    return names;
  };
  PipelineDrivers drivers = processor_.Drivers();
  drivers.save_project = [&](std::shared_ptr<TranscriptionJob>) -> PipelineDrivers::ProjectWrite {
    // Both lambdas capture by reference; that holds because the write runs inside ProcessJob,
    // while the test's locals are alive.
    return [&] {
      files_at_project = existing();
      events_.push_back("save project");
      return true;
    };
  };
  processor_.SetDrivers(drivers);
  QObject::connect(&processor_, &JobProcessor::SavePdf, [&](std::shared_ptr<TranscriptionJob> j) {
    files_at_pdf = existing();
    events_.push_back("pdf");
    // The flag must already exist when SavePdf is emitted, and it must not be reset between the
    // signal and the wait. Otherwise this early Set would be lost and the processor would wait for
    // its time limit.
    j->pdf_done->Set();  // the render ends before the processor waits
  });
  processor_.ProcessJob(job);
  // The project is written after the CSV and the MusicXML but before the MIDI file, which is first
  // seen in the PDF's list.
  EXPECT_EQ(files_at_project, (std::vector<std::string>{"take.csv", "take.xml"}));
  EXPECT_EQ(files_at_pdf, (std::vector<std::string>{"take.csv", "take.xml", "take.mid"}));
  EXPECT_EQ(Only({"saving", "SheetMusicReady", "save project", "pdf", "FinishedJob"}),
            (Events{"saving", "SheetMusicReady", "save project", "pdf", "FinishedJob"}));
  EXPECT_FALSE(job->has_unsaved_changes);  // the project file holds the job
  EXPECT_TRUE(messages_.empty());
}

TEST_F(JobPipelineTest, CancelsDuringOutputsSkipOnlyWhatFollowsTheTest) {
  // Cancelled while the MusicXML is made: no project, MIDI or PDF follows.
  cancel_at_ = "saving";
  auto job = MakeJob(dir_.filePath("a.wav"));
  job->SetOutputPath(EXPORT_MUSICXML, dir_.filePath("a.xml"));
  job->SetOutputPath(EXPORT_PVXD, dir_.filePath("a.pvxd"));
  processor_.ProcessJob(job);
  // SheetMusicReady is missing too, so the cancel is tested again between making the score and
  // announcing it.
  EXPECT_EQ(Only({"save project", "SheetMusicReady"}), Events{});
  // Cancelled while the project file is written: the MIDI file still comes.
  cancel_at_ = "save project";
  events_.clear();
  job = MakeJob(dir_.filePath("b.wav"));
  job->SetOutputPath(EXPORT_PVXD, dir_.filePath("b.pvxd"));
  job->SetOutputPath(EXPORT_MIDI, dir_.filePath("b.mid"));
  processor_.ProcessJob(job);
  // Nothing tests for a cancel between the project and the MIDI file, so this file has to exist.
  EXPECT_TRUE(QFile::exists(dir_.filePath("b.mid")));
  EXPECT_EQ(Only({"FinishedJob"}).size(), 1u);
}

TEST_F(JobPipelineTest, AFailedProjectWriteIsReportedAndKeepsTheJobUnsaved) {
  project_write_ok_ = false;
  // An audio input and a MIDI input reach the outputs by different roads, and both have to report
  // the failure.
  for (const QString& input : {QString("c.wav"), QString("c.mid")}) {
    messages_.clear();
    auto job = MakeJob(dir_.filePath(input));
    // The fake decides that the write fails; the path matters for the text of the message.
    const QString path = dir_.filePath("nowhere/c.pvxd");
    job->SetOutputPath(EXPORT_PVXD, path);
    processor_.ProcessJob(job);
    EXPECT_EQ(messages_, (std::vector<std::string>{job->strings->FILE_WRITE_FAILED + path.toStdString()}));
    // A failed output does not cancel the job: it still finishes and just stays marked as unsaved.
    EXPECT_TRUE(job->finished);
    EXPECT_TRUE(job->has_unsaved_changes) << input.toStdString();
  }
}

TEST_F(JobPipelineTest, PdfWaitEndsAtItsTimeLimitAndAtShutdown) {
  auto job = MakeJob(dir_.filePath("d.wav"));
  job->SetOutputPath(EXPORT_PDF, dir_.filePath("d.pdf"));
  processor_.SetPdfTimeoutMs(100);
  processor_.ProcessJob(job);  // nobody renders
  EXPECT_EQ(Only({"FinishedJob"}).size(), 1u);
  // Reaching the time limit is reported, and the job finishes all the same.
  EXPECT_EQ(messages_.size(), 1u);
  messages_.clear();
  events_.clear();
  // An hour is far longer than a test may take, so the next run can end in time only because the
  // waits were abandoned.
  processor_.SetPdfTimeoutMs(60 * 60 * 1000);
  // Called before the wait begins, so the processor has to remember it for later waits. Ending one
  // this way gives no message, unlike the time limit.
  processor_.AbandonPdfWaits();
  job = MakeJob(dir_.filePath("e.wav"));
  job->SetOutputPath(EXPORT_PDF, dir_.filePath("e.pdf"));
  processor_.ProcessJob(job);
  EXPECT_EQ(Only({"FinishedJob"}).size(), 1u);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(JobPipelineTest, RunningOutOfMemoryCancelsOnceAndReports) {
  PipelineDrivers drivers = processor_.Drivers();
  // The exception leaves the step in the middle of the run, and ProcessJob has to catch it: the
  // job is cancelled once, one message is sent and FinishedJob is not emitted.
  drivers.detect_beats = [](JobProcessor&, std::shared_ptr<TranscriptionJob>) { throw std::bad_alloc(); };
  processor_.SetDrivers(drivers);
  auto job = MakeJob("f.wav");
  int cancels = 0;
  QObject::connect(job.get(), &TranscriptionJob::Cancelled, [&](auto) { ++cancels; });
  processor_.ProcessJob(job);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(messages_, (std::vector<std::string>{job->strings->OUT_OF_MEMORY}));
  EXPECT_EQ(Only({"FinishedJob"}).size(), 0u);
}

TEST_F(JobPipelineTest, SheetMusicGoesToItsPathOrAFileOfItsOwnInTheTemporaryFolder) {
  std::vector<QString> announced;
  QObject::connect(&processor_, &JobProcessor::SheetMusicReady,
                   [&](bool, bool, QString path, auto) { announced.push_back(path); });
  // The base name ends at the first dot, so this input gives My Song.xml, the same name as the
  // second job's.
  auto first = MakeJob("/music/My Song.live.mp3");
  // The log shows both shifts as one number of semitones: -1 * 12 + 2 = -10.
  first->export_settings.octave_shift = -1;
  first->export_settings.semitone_shift = 2;
  first->export_settings.treble_clef_start_key_idx = -1;
  first->export_settings.remove_notes_outside_range = true;
  processor_.SaveSheetMusic(first, true, false);
  auto second = MakeJob("/other/My Song.wav");
  processor_.SaveSheetMusic(second, true, true);
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(QFileInfo(announced[0]).fileName(), "My Song.xml");
  EXPECT_EQ(QFileInfo(announced[1]).fileName(), "My Song.xml");
  EXPECT_NE(announced[0], announced[1]);  // same-named inputs never overwrite each other's score
  EXPECT_TRUE(announced[0].startsWith(processor_.TempDir()->path()));
  EXPECT_TRUE(QFile::exists(announced[0]));
  EXPECT_EQ(Only({"log Saving"})[0],
            "log Saving sheet music: instrument=Piano, pitch_shift=-10, treble_start=-1, "
            "remove_outside=1");

  // A path given: that file; a folder that cannot be written: one message, still announced.
  auto third = MakeJob("/music/x.wav");
  const QString blocked = dir_.filePath("file");
  QFile(blocked).open(QIODevice::WriteOnly);
  // The parent is a regular file, so neither the folder nor the score can be created.
  third->SetOutputPath(EXPORT_MUSICXML, blocked + "/x.xml");
  processor_.SaveSheetMusic(third, false, false);
  EXPECT_EQ(announced.back(), blocked + "/x.xml");
  EXPECT_EQ(messages_, (std::vector<std::string>{third->strings->FILE_WRITE_FAILED +
                                                 (blocked + "/x.xml").toStdString()}));
  // A cancelled job is not announced.
  third->Cancel(third);
  processor_.SaveSheetMusic(third, false, false);
  // The count stays at the three announced before the cancel.
  EXPECT_EQ(announced.size(), 3u);
}

TEST_F(JobPipelineTest, NotesMergedOnTheGridAreANoticeOfEachWrittenExport) {
  std::vector<std::string> notices;
  QObject::connect(&processor_, &JobProcessor::Notice, [&](std::string text) { notices.push_back(text); });
  auto job = MakeJob(dir_.filePath("g.wav"));
  // Beats 0.5 s apart and 4 to the bar make one measure from 0 to 2 s, and a grid step of 0.125 s
  // is a quarter of a beat.
  job->beats = {Beat(1, 0.0, 4, 4, 120), Beat(2, 0.5), Beat(3, 1.0), Beat(4, 1.5), Beat(1, 2.0)};
  job->beats_analyzer.UpdateMeasures();
  // Steps of 0.125 s: the E4s share step 8 and the next is free; the first two C4s share
  // step 12 and the third C4 starts on 13.
  job->note_data.SetNotes({}, {Note(43, 1.0, 1.2), Note(43, 1.05, 1.2), Note(39, 1.5, 0.0),
                               Note(39, 1.55, 0.0), Note(39, 1.625, 0.0)});
  // Of the five notes one is lost. The second E4, at 1.05 s or 8.4 steps, rounds to 8 and can move
  // to 9. The second C4, at 1.55 s or 12.4 steps, rounds to 12 and finds 13 taken by the third, so
  // it is merged.
  job->SetOutputPath(EXPORT_MIDI, dir_.filePath("g.mid"));
  job->SetOutputPath(EXPORT_MUSICXML, dir_.filePath("g.xml"));
  EXPECT_TRUE(processor_.SaveMidi(job));
  EXPECT_TRUE(processor_.SaveSheetMusic(job, false, false));
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& [notice, path] : {std::make_pair(notices[0], dir_.filePath("g.mid")),
                                     std::make_pair(notices[1], dir_.filePath("g.xml"))}) {
    // QString::arg fills the lowest remaining place marker, so the calls must follow the numbering
    // in the text: path, count, then the first merged note.
    EXPECT_EQ(notice, QString::fromStdString(job->strings->EXPORT_ONE_NOTE_MERGED)
                          .arg(path)
                          .arg(1)
                          .arg("C4 in measure 1")
                          .toStdString());
  }
  // A score shown or printed from a file of the processor's own is told as the score shown
  // or printed, whose file's name means nothing to the user; one written for nobody tells
  // nothing.
  job->SetOutputPath(EXPORT_MUSICXML, QString());
  // These texts have no place for a path, so the count comes first.
  const auto told = [&](const std::string& text) {
    return QString::fromStdString(text).arg(1).arg("C4 in measure 1").toStdString();
  };
  const std::string shown = told(job->strings->EXPORT_SHOWN_ONE_NOTE_MERGED);
  const std::string printed = told(job->strings->EXPORT_PRINTED_ONE_NOTE_MERGED);
  EXPECT_TRUE(processor_.SaveSheetMusic(job, true, false));
  EXPECT_TRUE(processor_.SaveSheetMusic(job, true, true));
  EXPECT_TRUE(processor_.SaveSheetMusic(job, false, false));
  // The first two entries are compared with themselves, so this checks the two added texts and the
  // total of four; the last call, with both flags false, added none.
  EXPECT_EQ(notices, (std::vector<std::string>{notices[0], notices[1], shown, printed}));
}

}  // namespace
