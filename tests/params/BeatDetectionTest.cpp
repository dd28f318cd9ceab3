// Beat and downbeat detection with the trained ensemble on rendered piano music of known beats.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "params/BeatNetWeights.h"
#include "tests/params/RenderedPiece.h"

// Renders a short piano piece, runs the whole detector on a job holding its audio, and compares
// the beats left in the job with the known ones. Progress is recorded by a slot during the run,
// and the beats are then checked for metre, position, bar number and count. If the piece cannot be
// rendered, the test is skipped rather than failed.
TEST(BeatDetection, FindsTheBeatsAndBarsOfSteadyPianoPieces) {
  struct Case {
    int meter;
    double bpm;
    int bars;
  };
  for (const Case& c : {Case{4, 120.0, 6}, Case{3, 100.0, 6}}) {
    SCOPED_TRACE(c.meter);
    renderedpiece::Piece piece;
    std::string why;
    if (!renderedpiece::Render(c.meter, c.bpm, c.bars, piece, why)) GTEST_SKIP() << why;

    auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
    job->mono = piece.mono;
    job->sample_rate = 44100.0;
    job->thread_count = 4;
    // The end of the audio in seconds, which the last beat must pass.
    job->stop_time = piece.mono.size() / 44100.0;
    DownbeatDetector detector(BeatNetParameterSet());
    std::vector<int> progress;
    QObject::connect(
        &detector, &DownbeatDetector::ProgressUpdate, &detector,
        [&](std::shared_ptr<TranscriptionJob> from, JobTasks::Tasks task, int finished, int count) {
          EXPECT_EQ(from, job);
          EXPECT_EQ(task, JobTasks::RHYTHM);
          EXPECT_EQ(count, 10);
          progress.push_back(finished);
        },
        Qt::DirectConnection);
    detector.Run(job);

    ASSERT_FALSE(job->cancelled);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 10);
    const std::vector<Beat>& beats = job->beats;
    ASSERT_GE(beats.size(), 2u);
    EXPECT_EQ(beats.front().time_signature_top, c.meter);
    EXPECT_EQ(beats.front().time_signature_bottom, 4);
    EXPECT_EQ(beats.front().number, 1);
    EXPECT_GT(beats.back().time, job->stop_time);

    // Every true beat has a detected beat with its number within 70 ms, and no beat is
    // detected between them that is not one of them.
    for (const auto& [time, number] : piece.beats) {
      const Beat* nearest = &beats.front();
      for (const Beat& b : beats)
        if (std::abs(b.time - time) < std::abs(nearest->time - time)) nearest = &b;
      EXPECT_LE(std::abs(nearest->time - time), 0.07) << "true beat at " << time;
      EXPECT_EQ(nearest->number, number) << "true beat at " << time;
    }
    // The loop above would not notice extra beats, so those between the first and last true beats
    // are counted, with the same 70 ms margin at both ends.
    int inside = 0;
    for (const Beat& b : beats)
      if (b.time > piece.beats.front().first - 0.07 && b.time < piece.beats.back().first + 0.07) ++inside;
    EXPECT_EQ(inside, static_cast<int>(piece.beats.size()));
  }
}
