// The spectrogram step on plain samples: what it announces, in which order, and what it
// computes for a tone and for silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/spectrogram/AutoFocusSpectrogram.h"

namespace {

// StepRun drives the step through RunOnSignal with bare samples and no job, and logs each of its
// signals into a Recorded. The connections are direct, so log entries are made on the emitting
// thread while the step works, and no event loop is needed. Progress and messages are appended
// under the mutex. RunOnSignal fills the three spectrograms owned by StepRun, so a test can
// inspect both results and log once Run returns, and can match announcements by address.
struct Recorded {
  struct Announcement {
    bool display;
    bool add;
    const Spectrogram* spectrogram;
  };
  std::vector<Announcement> announcements;
  std::vector<std::pair<int, int>> progress;  // (task, finished) in arrival order
  std::vector<int> counts;
  std::vector<std::string> messages;
  std::mutex mutex;
};

struct StepRun {
  Spectrogram preview, q_map, main;
  Recorded recorded;

  void Run(const std::vector<float>& signal, double seconds, bool cancel_first = false) {
    AutoFocusSpectrogram step;
    QObject::connect(
        &step, &AutoFocusSpectrogram::SpectrogramReady, &step,
        [this](bool display, bool add, const Spectrogram* s) {
          recorded.announcements.push_back({display, add, s});
        },
        Qt::DirectConnection);
    QObject::connect(
        &step, &AutoFocusSpectrogram::ProgressUpdate, &step,
        [this](std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished,
               int count) {
          std::lock_guard<std::mutex> lock(recorded.mutex);
          // RunOnSignal is given no job, so progress must arrive with a null one.
          EXPECT_EQ(job, nullptr);
          recorded.progress.emplace_back(task, finished);
          recorded.counts.push_back(count);
        },
        Qt::DirectConnection);
    QObject::connect(
        &step, &AutoFocusSpectrogram::Message, &step,
        [this](std::string text, bool) {
          std::lock_guard<std::mutex> lock(recorded.mutex);
          recorded.messages.push_back(text);
        },
        Qt::DirectConnection);
    // The request comes before the run, so the cancel test also shows that starting a run does not
    // clear it.
    if (cancel_first) step.RequestCancel();
    // The signal is passed as a pointer and a length, so the caller's vector has to outlive this
    // call.
    step.RunOnSignal({signal.data(), signal.size(), 44100.0}, 0.0, seconds, 2, preview, q_map,
                     main);
  }
};

std::vector<float> Sine(double hz, double seconds, float amplitude) {
  std::vector<float> x(static_cast<size_t>(seconds * 44100));
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * k / 44100.0));
  return x;
}

// The strict comparison keeps the lowest bin on a tie, so a silent frame gives 0.
int LoudestBin(const Spectrogram& s, int frame) {
  int best = 0;
  for (int b = 0; b < s.bin_count; ++b)
    if (s.data[b][frame] > s.data[best][frame]) best = b;
  return best;
}

}  // namespace

TEST(AutoFocusSpectrogram, ToneAnnouncesPreviewThenMainOnce) {
  StepRun run;
  run.Run(Sine(440.0, 1.0, 12000.0f), 1.0);

  // Must stop the test on failure, because the lines below index both entries.
  ASSERT_EQ(run.recorded.announcements.size(), 2u);
  EXPECT_EQ(run.recorded.announcements[0].spectrogram, &run.preview);
  EXPECT_TRUE(run.recorded.announcements[0].display);
  EXPECT_FALSE(run.recorded.announcements[0].add);
  EXPECT_EQ(run.recorded.announcements[1].spectrogram, &run.main);
  EXPECT_TRUE(run.recorded.announcements[1].display);
  EXPECT_TRUE(run.recorded.announcements[1].add);
  EXPECT_TRUE(run.recorded.messages.empty());

  // Preview progress first, then the main pass, each ending at its bin count.
  const auto& progress = run.recorded.progress;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().first, JobTasks::PREVIEW_SPECTROGRAM);
  EXPECT_EQ(progress.back().first, JobTasks::LEFT_SPECTROGRAM);
  // Holds only if every preview entry precedes every main one, so a main pass that overlapped the
  // preview would fail here.
  EXPECT_TRUE(std::is_partitioned(progress.begin(), progress.end(), [](auto p) {
    return p.first == JobTasks::PREVIEW_SPECTROGRAM;
  }));
  int preview_max = 0, main_max = 0;
  // Takes the highest count of each pass rather than its last entry, so the check does not depend
  // on the order in which counts arrive within a pass.
  for (const auto& [task, finished] : progress) {
    int& max = task == JobTasks::PREVIEW_SPECTROGRAM ? preview_max : main_max;
    max = std::max(max, finished);
  }
  EXPECT_EQ(preview_max, 53);
  EXPECT_EQ(main_max, 352);

  EXPECT_EQ(run.main.bin_count, 352);
  // For a signal of 1 s, 100 frames mean a step of 0.01 s; the preview's 200 mean 0.005 s and the
  // Q-map's 10 mean 0.1 s.
  EXPECT_EQ(run.main.frame_count, 100);
  EXPECT_EQ(run.main.q, 12.0);
  EXPECT_EQ(run.main.passes, 2);
  EXPECT_EQ(run.preview.bin_count, 53);
  EXPECT_EQ(run.preview.frame_count, 200);
  EXPECT_EQ(run.q_map.bin_count, 53);
  EXPECT_EQ(run.q_map.frame_count, 10);
  EXPECT_EQ(run.q_map.name, "Q-map");
  EXPECT_EQ(run.main.low_percentile, 97.0f);
  EXPECT_EQ(run.main.high_percentile, 98.0f);
  EXPECT_TRUE(run.main.levels_known);
  EXPECT_FLOAT_EQ(run.preview.high_level, 1.0f);  // scaled to its 98th percentile

  // A4 is key 48, as 440 = 27.5 * 2^4 and 4 * 12 = 48. With 4 bins per key that key starts at bin
  // 192, and its own pitch lies 2 bins further on, at 194.
  const int a4 = 2 + 48 * 4;
  for (int frame : {25, 50, 75}) EXPECT_EQ(LoudestBin(run.main, frame), a4) << frame;
  // The bin at the tone's pitch reads the sine's amplitude itself, here within 5 percent: 11400 to
  // 12600.
  EXPECT_NEAR(run.main.data[a4][50], 12000.0f, 600.0f);
  for (const auto& row : run.q_map.data)
    for (float q : row) {
      EXPECT_GE(q, 5.0f);
      EXPECT_LE(q, 40.0f);
    }
}

TEST(AutoFocusSpectrogram, SilenceGivesZerosAndBaseQ) {
  StepRun run;
  run.Run(std::vector<float>(22050, 0.0f), 0.5);
  for (const Spectrogram* s : {&run.preview, &run.main})
    for (const auto& row : s->data)
      for (float v : row) ASSERT_EQ(v, 0.0f);
  // Silence has no level to scale the preview by, so its gain has to stay at 1; the Q-map likewise
  // falls back to its lowest value, 5.
  EXPECT_EQ(run.preview.gain, 1.0);
  for (const auto& row : run.q_map.data)
    for (float q : row) ASSERT_EQ(q, 5.0f);
  // A silent signal is still a finished result, so preview and main are both announced.
  EXPECT_EQ(run.recorded.announcements.size(), 2u);
}

TEST(AutoFocusSpectrogram, CancelledStepAnnouncesNothing) {
  StepRun run;
  run.Run(Sine(440.0, 0.5, 12000.0f), 0.5, true);
  EXPECT_TRUE(run.recorded.announcements.empty());
  // Stronger than having no announcements: the cancelled step must not even report the start of a
  // pass.
  EXPECT_TRUE(run.recorded.progress.empty());
}
