// The note detection on the compiled network, once: a one-chunk song through the processor
// path (no GPU library beside the tests).
#include <gtest/gtest.h>

#include <cmath>

#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"

TEST(NoteDetectionNetwork, OneChunkSongGivesWellFormedNotes) {
  InitNoteNetWeights();
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->thread_count = 2;  // more networks than chunks
  Spectrogram& s = job->spectrogram;
  s.time_step = 0.01;
  s.frame_count = 300;
  for (int t = 0; t < s.frame_count; ++t) s.times.push_back(t * 0.01);
  s.data.assign(352, std::vector<float>(300, 0.0f));
  // A struck A4 (key 48, rows 192..195) at 1 s.
  for (int r = 192; r < 196; ++r)
    for (int t = 100; t < 300; ++t) s.data[r][t] = 20000.0f * std::exp(-(t - 100) / 50.0f);

  Notes notes(NoteNetProgramSupply());
  notes.SetGpuLibraryPath("");
  int last_finished = -1;
  QObject::connect(&notes, &Notes::ProgressUpdate, &notes,
                   [&](std::shared_ptr<TranscriptionJob>, JobTasks::Tasks, int finished, int count) {
                     EXPECT_EQ(count, 1);
                     last_finished = finished;
                   }, Qt::DirectConnection);
  notes.FindNotes(job);
  EXPECT_EQ(job->chunk_starts, (std::vector<int32_t>{-84}));
  EXPECT_EQ(last_finished, 1);
  for (const NoteEntry& e : job->AllNotes()) {
    EXPECT_TRUE(e.note.key >= 0 && e.note.key < 88);
    EXPECT_TRUE(e.note.probability >= 0.02f && e.note.probability <= 1.0f);
    EXPECT_EQ(e.is_candidate, e.note.probability < 0.5f);
    EXPECT_LT(e.note.start_time, 3.0);
  }
}
