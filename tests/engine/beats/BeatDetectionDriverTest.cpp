// The bar decoder's beat list and the detection driver, on synthetic activations and on
// members with zero weights (the trained ensemble is tested with the parameters).
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <random>

#include "engine/beats/BeatHMMSolver.h"
#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Runs BeatHMMSolver on hand-made activation rows and DownbeatDetector on synthetic signals with
// an ensemble of zero weights, then checks the job. Results come back two ways: the beats are
// written into the shared TranscriptionJob, while log lines, progress and messages arrive as Qt
// signals, so the lambdas are connected before a run starts. Rows come 100 to the second, which is
// how frame numbers turn into the times expected here.
std::shared_ptr<TranscriptionJob> MakeJob(double start, double stop) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->start_time = start;
  job->stop_time = stop;
  job->thread_count = 2;
  return job;
}

// Peaks every 50 frames from `offset`, every `meter`-th one a downbeat.
std::vector<ActivationRow> Peaks(int frames, int meter, int offset) {
  std::vector<ActivationRow> rows(frames, ActivationRow{0.01f, 0.01f});
  // The first peak, at `offset`, is a downbeat: with meter 4 and offset 20 the downbeats are
  // frames 20, 220, 420 and so on. A row holds beat, then downbeat.
  for (int t = offset, n = 0; t < frames; t += 50, ++n) rows[t] = n % meter == 0 ? ActivationRow{0.05f, 0.9f} : ActivationRow{0.9f, 0.05f};
  return rows;
}

// What a decode tells through its signals; the beats themselves are read from the job.
struct Decoded {
  std::vector<QString> log;
  std::vector<int> progress;
};

Decoded Decode(const std::vector<ActivationRow>& rows, const std::shared_ptr<TranscriptionJob>& job) {
  Decoded out;
  BeatHMMSolver solver;
  QObject::connect(&solver, &BeatHMMSolver::LogStep, &solver, [&](QString s) { out.log.push_back(s); });
  // A direct connection runs the lambda inside the emit, on whatever thread emits. A queued one
  // would wait for an event loop, which nothing here runs.
  QObject::connect(&solver, &BeatHMMSolver::ProgressUpdate, &solver, [&](int n) { out.progress.push_back(n); },
                   Qt::DirectConnection);
  solver.DecodeDownbeats(rows, job);
  return out;
}

// Gives a member the sizes its forward pass needs with every weight 0, so its three outputs come
// out equal, 1/3 each, whatever the input.
void LoadZeroMember(BeatNetMember& member) {
  int inputs = 314;
  for (BiLSTM* layer : member.BiLstmLayers()) {
    for (LstmDirection* d : {&layer->forward_, &layer->backward_})
      for (LstmGate* g : {&d->cell_gate, &d->input_gate, &d->forget_gate, &d->output_gate}) {
        g->bias.assign(25, 0.0f);
        g->recurrent_weights.assign(25, std::vector<float>(25, 0.0f));
        g->input_weights.assign(inputs, std::vector<float>(25, 0.0f));
        if (g != &d->cell_gate) g->peephole.assign(25, 0.0f);
      }
    // 25 forward and 25 backward units side by side are the next layer's inputs.
    inputs = 50;
  }
  member.OutputLayers()[0]->weights_.assign(50, std::vector<float>(3, 0.0f));
  member.OutputLayers()[0]->bias_.assign(3, 0.0f);
}

BeatNetMemberLoaders ZeroLoaders() {
  BeatNetMemberLoaders set;
  set.loaders.fill(LoadZeroMember);
  return set;
}

}  // namespace

TEST(BeatHMMSolver, PeaksEveryHalfSecondDecodeToFourFour) {
  auto job = MakeJob(1.0, 12.0);
  const Decoded decoded = Decode(Peaks(1000, 4, 20), job);
  EXPECT_EQ(decoded.progress.back(), 2);  // frames 20 to 970 decoded
  ASSERT_EQ(decoded.log.size(), 1u);
  EXPECT_TRUE(decoded.log[0].startsWith("DwnBt IDX=")) << decoded.log[0].toStdString();
  // The span from the first to the last peak is 970 - 20 + 1 = 951 rows; the faint rows on either
  // side are left out.
  EXPECT_TRUE(decoded.log[0].endsWith(", size1=951, size2=14876")) << decoded.log[0].toStdString();

  const std::vector<Beat>& beats = job->beats;
  ASSERT_GE(beats.size(), 24u);
  EXPECT_EQ(beats[0].time_signature_top, 4);
  EXPECT_EQ(beats[0].time_signature_bottom, 4);
  EXPECT_NEAR(beats[0].time, 1.2, 1e-9);  // frame 20 after the start time
  for (size_t i = 0; i < beats.size(); ++i) {
    EXPECT_EQ(beats[i].number, static_cast<int>(i % 4) + 1) << i;
    if (i > 0) {
      EXPECT_NEAR(beats[i].time - beats[i - 1].time, 0.5, 1e-9) << i;
    }
  }
  // Beats go on at the same spacing after the last peak at 10.7 s. Index 22, at 12.2 s, is the
  // first past the stop time but has number 3, so the list runs on to the next downbeat, index 24
  // at 13.2 s.
  EXPECT_GT(beats.back().time, 12.0);
  EXPECT_EQ(beats.back().number, 1);
  EXPECT_EQ(job->beats_analyzer.TimeSignatureOfBeat(&beats[5]), std::make_pair(4, 4));
}

TEST(BeatHMMSolver, ThreeFourPeaksGiveThreeBeatBars) {
  auto job = MakeJob(0.0, 9.0);
  Decode(Peaks(900, 3, 0), job);
  ASSERT_FALSE(job->beats.empty());
  EXPECT_EQ(job->beats[0].time_signature_top, 3);
  EXPECT_EQ(job->beats[3].number, 1);
}

TEST(BeatHMMSolver, EqualMetersAndNoActivationsGiveThreeBeatsFromTheStart) {
  // No rows: both meters have log probability 0, a tie, so the bar has three beats.
  auto job = MakeJob(10.0, 12.0);
  const Decoded decoded = Decode({}, job);
  ASSERT_EQ(decoded.log.size(), 1u);
  EXPECT_EQ(decoded.log[0], "DwnBt path empty!");
  // Without a path the beats lie 0.5 s apart. The one at 12.0, equal to the stop time, does not
  // end the list; 12.5 is past it but is beat 3, so 13.0 follows to close the bar.
  std::vector<std::pair<double, int>> expected = {{10.0, 1}, {10.5, 2}, {11.0, 3}, {11.5, 1},
                                                  {12.0, 2}, {12.5, 3}, {13.0, 1}};
  ASSERT_EQ(job->beats.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(job->beats[i].time, expected[i].first, 1e-9);
    EXPECT_EQ(job->beats[i].number, expected[i].second);
  }
  EXPECT_EQ(job->beats[0].time_signature_top, 3);
}

TEST(BeatHMMSolver, CancelledJobGetsNoBeats) {
  auto job = MakeJob(0.0, 5.0);
  job->Cancel(job);
  Decode(Peaks(500, 4, 0), job);
  EXPECT_TRUE(job->beats.empty());
}

TEST(BeatHMMSolver, RangePeakTiesKeepTheEarlierFrameAndTheBeat) {
  const std::vector<ActivationRow> rows = {{0.2f, 0.1f}, {0.3f, 0.3f}, {0.1f, 0.3f}, {0.25f, 0.2f}};
  EXPECT_EQ(BeatHMMSolver::PeakFrame(rows, 0, 4), 1);  // frame 2's equal downbeat does not move it
  EXPECT_EQ(BeatHMMSolver::PeakFrame(rows, 2, 4), 2);
  EXPECT_EQ(BeatHMMSolver::PeakFrame(rows, 3, 4), 3);
  const std::vector<ActivationRow> late = {{0.1f, 0.1f}, {0.1f, 0.4f}};
  // A downbeat strictly above the beats does move the peak: 0.4 at frame 1 wins over the 0.1 of
  // frame 0.
  EXPECT_EQ(BeatHMMSolver::PeakFrame(late, 0, 2), 1);
}

TEST(DownbeatDetector, RateZeroCancelsTheJobWithAPlainMessage) {
  auto job = MakeJob(0.0, 1.0);
  // The job has samples, so the cancel cannot come from an empty signal; the sample rate is what
  // MakeJob leaves unset.
  job->mono.assign(44100, 100.0f);
  DownbeatDetector detector(ZeroLoaders());
  std::vector<bool> fatal;
  // Message is overloaded, so qOverload has to pick the signature.
  QObject::connect(&detector, qOverload<std::string, bool>(&DownbeatDetector::Message), &detector,
                   [&](std::string, bool is_fatal) { fatal.push_back(is_fatal); });
  detector.Run(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_EQ(fatal, std::vector<bool>{false});
  EXPECT_TRUE(job->beats.empty());
}

TEST(DownbeatDetector, RunsFeaturesEnsembleAndDecoderWithTenProgressSteps) {
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 3000.0f);
  auto job = MakeJob(2.0, 4.0);
  job->sample_rate = 44100.0;
  // 88200 samples at 44100 Hz fill the 2 s between the job's start and stop times.
  for (int i = 0; i < 88200; ++i) job->mono.push_back(noise(rng));
  DownbeatDetector detector(ZeroLoaders());
  std::vector<int> progress;
  QObject::connect(
      &detector, &DownbeatDetector::ProgressUpdate, &detector,
      [&](std::shared_ptr<TranscriptionJob>, JobTasks::Tasks task, int finished, int count) {
        EXPECT_EQ(task, JobTasks::RHYTHM);
        EXPECT_EQ(count, 10);
        progress.push_back(finished);
      },
      Qt::DirectConnection);
  QStringList log;
  QObject::connect(&detector, &DownbeatDetector::LogStep, &detector, [&](QString s) { log << s; });
  detector.Run(job);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 10);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("size1=200")) << log[0].toStdString();  // ceil(88199 / 441) frames
  // Zero weights give 1/3 everywhere: the beats are whatever the decoder makes of a flat
  // input, but the list is whole bars over the job's range with a time signature.
  ASSERT_FALSE(job->beats.empty());
  EXPECT_EQ(job->beats.front().number, 1);
  EXPECT_NE(job->beats.front().time_signature_top, 0);
  EXPECT_GT(job->beats.back().time, 4.0);
  EXPECT_FALSE(job->cancelled);
}
