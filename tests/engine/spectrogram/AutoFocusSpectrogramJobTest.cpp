// The spectrogram step on a job: which resolution the main spectrogram takes, what is listed
// and announced, the recompute at the job's own resolution, and a cancelled job.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/StringsProvider.h"

namespace {

// JobRun builds a job holding a 220 Hz tone, connects listeners that log the step's signals, and
// runs the step on it. The tests then compare the job's spectrograms with the log. NamedTexts
// supplies fixed display names through the job's strings pointer, so the name checks do not depend
// on a language. Announcements are compared by the address of the spectrogram, which ties each one
// to a particular member of the job. Recompute needs a job that has already been run, as it reuses
// that job's Q-map.
class NamedTexts : public StringsProvider {
 public:
  NamedTexts() {
    auto texts = std::make_shared<partivox_strings::Strings>();
    texts->GUI_SPECTROGRAM_NAME_PREVIEW = "Preview";
    texts->GUI_SPECTROGRAM_NAME_COMBINED_CHANNELS = "Combined channels";
    texts_ = texts;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts_; }

 private:
  std::shared_ptr<const partivox_strings::Strings> texts_;
};

struct Announcement {
  bool display;
  bool add;
  const Spectrogram* spectrogram;
  bool operator==(const Announcement& o) const {
    return display == o.display && add == o.add && spectrogram == o.spectrogram;
  }
};

// The job is given a pointer to texts, so texts must be declared before it: members are built in
// this order and destroyed in reverse.
struct JobRun {
  NamedTexts texts;
  std::shared_ptr<TranscriptionJob> job = std::make_shared<TranscriptionJob>(&texts, nullptr);
  std::vector<Announcement> announcements;
  std::vector<int> tasks;
  std::mutex mutex;

  explicit JobRun(const QString& name, double seconds = 0.3) {
    job->input_filename = name;
    job->sample_rate = 44100;
    job->start_time = 0;
    job->stop_time = seconds;
    job->thread_count = 2;
    job->mono.resize(static_cast<size_t>(seconds * 44100));
    for (size_t k = 0; k < job->mono.size(); ++k)
      job->mono[k] = 8000.0f * static_cast<float>(std::sin(2 * M_PI * 220.0 * k / 44100.0));
  }

  void Connect(AutoFocusSpectrogram& step) {
    QObject::connect(
        &step, &AutoFocusSpectrogram::SpectrogramReady, &step,
        [this](bool d, bool a, const Spectrogram* s) { announcements.push_back({d, a, s}); },
        Qt::DirectConnection);
    // A direct connection runs the lambda at once on whichever thread emits, so the task log is
    // guarded by the mutex; the job is set to use two threads.
    QObject::connect(
        &step, &AutoFocusSpectrogram::ProgressUpdate, &step,
        [this](std::shared_ptr<TranscriptionJob> j, JobTasks::Tasks task, int, int) {
          std::lock_guard<std::mutex> lock(mutex);
          EXPECT_EQ(j, job);
          tasks.push_back(task);
        },
        Qt::DirectConnection);
  }

  void Run() {
    AutoFocusSpectrogram step;
    Connect(step);
    step.Run(job);
  }
};

}  // namespace

TEST(AutoFocusSpectrogramJob, MainResolutionListingAndAnnouncements) {
  struct Case {
    bool find_notes;
    const char* input;
    int expected_bins;
    double expected_step;
  };
  // Notes need 4 bins per key at 0.01 s; without notes, or for MIDI input, the job's own.
  for (const Case& c : {Case{true, "/in/a.wav", 352, 0.01}, Case{false, "/in/a.wav", 176, 0.01},
                        Case{true, "/in/a.MID", 176, 0.02}}) {
    JobRun run(c.input);
    run.job->find_notes = c.find_notes;
    run.job->freq_resolution = 2;
    run.job->time_step = 20;
    run.Run();
    const TranscriptionJob& job = *run.job;
    EXPECT_EQ(job.spectrogram.bin_count, c.expected_bins) << c.input;
    EXPECT_DOUBLE_EQ(job.spectrogram.time_step, c.expected_step) << c.input;
    EXPECT_EQ(run.announcements,
              (std::vector<Announcement>{{true, false, &job.preview_spectrogram},
                                         {true, true, &job.spectrogram}}))
        << c.input;
    // Only the main spectrogram is listed, in line with the add flag, which is false for the
    // preview and true for the main one.
    EXPECT_EQ(job.gui_spectrograms, std::vector<const Spectrogram*>{&job.spectrogram});
    EXPECT_TRUE(job.spectrogram_ready);
    EXPECT_EQ(job.preview_spectrogram.name, "Preview");
    EXPECT_EQ(job.spectrogram.name, "Combined channels");
    EXPECT_EQ(job.q_map.name, "Q-map");
    EXPECT_EQ(run.tasks.front(), JobTasks::PREVIEW_SPECTROGRAM);
    EXPECT_EQ(run.tasks.back(), JobTasks::LEFT_SPECTROGRAM);
  }
}

TEST(AutoFocusSpectrogramJob, RecomputeAtTheJobsResolution) {
  JobRun run("/in/a.wav");
  run.Run();
  // Copied before the recompute, so that the later comparison is against the values of the first
  // run.
  const std::vector<float> q_row = run.job->q_map.data[20];
  run.job->freq_resolution = 1;
  run.job->time_step = 20;
  // Both logs still hold the first run; without clearing them the checks below would count its
  // signals too.
  run.announcements.clear();
  run.tasks.clear();

  AutoFocusSpectrogram step;
  run.Connect(step);
  step.Recompute(run.job);
  const TranscriptionJob& job = *run.job;
  EXPECT_EQ(job.spectrogram.bin_count, 88);
  // 0.3 s at 0.02 s per frame gives 15 frames, which makes frame 7, used below, the middle one.
  EXPECT_EQ(job.spectrogram.frame_count, 15);
  // The spectrogram is already listed from the first run, so it is announced with add false and
  // the list keeps its single entry.
  EXPECT_EQ(run.announcements, (std::vector<Announcement>{{true, false, &job.spectrogram}}));
  EXPECT_EQ(job.gui_spectrograms.size(), 1u);
  EXPECT_EQ(job.q_map.data[20], q_row);  // reused, not recomputed
  ASSERT_FALSE(run.tasks.empty());
  for (int task : run.tasks) EXPECT_EQ(task, 7);
  // A3 (220 Hz) is key 36: the loudest bin of a middle frame.
  int best = 0;
  for (int b = 0; b < 88; ++b)
    if (job.spectrogram.data[b][7] > job.spectrogram.data[best][7]) best = b;
  // Key 0 is 27.5 Hz and 220 = 27.5 * 2^3, three octaves up: 3 * 12 = 36. With one bin per key,
  // key and bin numbers agree.
  EXPECT_EQ(best, 36);
}

TEST(AutoFocusSpectrogramJob, CancelledJobIsLeftAlone) {
  JobRun run("/in/a.wav");
  // Cancelled before the step starts, so the bin counts of 0 below show that the spectrogram was
  // never set up, by either Run or Recompute.
  run.job->Cancel(run.job);
  run.Run();
  EXPECT_TRUE(run.announcements.empty());
  EXPECT_FALSE(run.job->spectrogram_ready);
  EXPECT_EQ(run.job->spectrogram.bin_count, 0);

  AutoFocusSpectrogram step;
  step.Recompute(run.job);
  EXPECT_EQ(run.job->spectrogram.bin_count, 0);
}
