// Note detection with the network's outputs injected: chunk layout, the frame of every
// output column, the detection and note thresholds, merging, volumes, thread independence
// and the GPU library's probe and fallbacks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

#include "engine/notes/Notes.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"
#include "tests/common/TestPaths.h"

namespace {
constexpr int kColumns = 138;

std::string Build(const char* path) { return testpaths::BinaryDir().toStdString() + path; }

// One injected output value: chunk, key, column, probability.
struct Injected {
  int chunk;
  int key;
  int column;
  float probability;
};

// A job with a song of `frames` spectrogram frames at 0.01 s and beats every 0.04 s, so that
// at 4 steps per quarter every frame is a grid step of its own and no two detections share
// one. Magnitudes are zero unless a test sets them.
std::shared_ptr<TranscriptionJob> MakeJob(int frames, int threads = 2) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->thread_count = threads;
  Spectrogram& s = job->spectrogram;
  s.time_step = 0.01;
  s.frame_count = frames;
  s.bin_count = 352;
  for (int t = 0; t < frames; ++t) s.times.push_back(t * 0.01);
  for (int b = 0; b < 352; ++b)
    s.frequencies.push_back(key_frequencies[b / 4] * std::pow(2.0, ((b % 4) - 1.5) / 48.0));
  s.data.assign(352, std::vector<float>(static_cast<size_t>(frames), 0.0f));
  std::vector<Beat> beats;
  const int beat_count = (frames / 16 + 1) * 4;  // whole measures past the song's end
  for (int k = 0; k <= beat_count; ++k)
    beats.emplace_back(k % 4 + 1, k * 0.04, k == 0 ? 4 : 0, k == 0 ? 4 : 0);
  job->beats_analyzer.SetBeats(beats);
  return job;
}

Notes::ChunkNetwork Network(std::vector<Injected> values) {
  return [values](const Tensor&, int chunk) {
    Notes::ChunkOutput out(1, std::vector<std::vector<float>>(88, std::vector<float>(kColumns, 0.0f)));
    for (const Injected& v : values)
      if (v.chunk == chunk) out[0][static_cast<size_t>(v.key)][static_cast<size_t>(v.column)] = v.probability;
    return out;
  };
}

// (key, start frame, is candidate) of every note and candidate.
using Found = std::vector<std::tuple<int, int, bool>>;
Found Detect(const std::shared_ptr<TranscriptionJob>& job, Notes::ChunkNetwork network) {
  Notes notes(NoteNetSupply{});
  notes.SetGpuLibraryPath(Build("/no-such-folder/nvcalc"));
  notes.SetChunkNetwork(std::move(network));
  notes.FindNotes(job);
  Found found;
  for (const NoteEntry& e : job->AllNotes())
    found.emplace_back(e.note.key, static_cast<int>(std::lround(e.note.start_time * 100)), e.is_candidate);
  std::sort(found.begin(), found.end());
  return found;
}
}  // namespace

TEST(NoteDetection, ChunksStartEvery552FramesFromMinus84) {
  for (auto [frames, starts] : std::vector<std::pair<int, std::vector<int>>>{
           {468, {-84}}, {469, {-84, 468}}, {1200, {-84, 468, 1020}}}) {
    auto job = MakeJob(frames);
    Detect(job, Network({}));
    EXPECT_EQ(job->chunk_starts, std::vector<int32_t>(starts.begin(), starts.end())) << frames;
  }
}

TEST(NoteDetection, ChunkInputCopiesTheSongAndPadsWithZeros) {
  auto job = MakeJob(469);
  for (int r = 0; r < 352; ++r)
    for (int t = 0; t < 469; ++t) job->spectrogram.data[r][t] = r * 1000.0f + t + 1;
  std::mutex mutex;
  std::map<int, Tensor> inputs;
  Detect(job, [&](const Tensor& input, int chunk) {
    std::lock_guard<std::mutex> lock(mutex);
    inputs.emplace(chunk, input);
    return Network({})(input, chunk);
  });
  ASSERT_EQ(inputs.size(), 2u);
  const auto& first = inputs.at(0).data[0];
  EXPECT_EQ(inputs.at(0).shape, (std::vector<int>{1, 352, 720}));
  EXPECT_EQ(first[7][83], 0.0f);
  EXPECT_EQ(first[7][84], 7001.0f);
  EXPECT_EQ(first[351][552], 351000.0f + 469.0f);  // frame 468, the song's last
  EXPECT_EQ(first[351][553], 0.0f);
  const auto& second = inputs.at(1).data[0];
  EXPECT_EQ(second[3][0], 3469.0f);  // frame 468, the song's last
  EXPECT_EQ(second[3][1], 0.0f);
}

TEST(NoteDetection, OutputColumnsStandForFramesTwoPlusFourStepsUntilTheSongEnds) {
  auto job = MakeJob(1200);
  const Found found = Detect(job, Network({{0, 1, 0, 0.9f},
                                           {0, 2, 1, 0.9f},
                                           {0, 3, 137, 0.9f},
                                           {1, 4, 0, 0.9f},
                                           {2, 5, 23, 0.9f},
                                           {2, 6, 24, 0.9f},    // frame 1202: past the end
                                           {2, 7, 30, 0.9f}}));  // after the end: unused
  EXPECT_EQ(found, (Found{{1, 2, false}, {2, 6, false}, {3, 550, false}, {4, 554, false}, {5, 1198, false}}));
}

TEST(NoteDetection, DetectionAndNoteThresholds) {
  auto job = MakeJob(469);
  const Found found = Detect(job, Network({{0, 10, 5, 0.03f},
                                           {0, 11, 5, 0.019f},
                                           {0, 12, 5, 0.02f},  // the float lies just below 0.02
                                           {0, 13, 5, 0.5f},
                                           {0, 14, 5, 0.499f}}));
  EXPECT_EQ(found, (Found{{10, 22, true}, {13, 22, false}, {14, 22, true}}));
}

TEST(NoteDetection, DetectionsOfOneKeyWithin013SecondsMerge) {
  auto job = MakeJob(469);
  const Found found = Detect(job, Network({{0, 20, 10, 0.9f}, {0, 20, 13, 0.6f},     // 0.12 s: merge
                                           {0, 21, 10, 0.9f}, {0, 21, 14, 0.9f},     // 0.16 s: both stay
                                           {0, 22, 10, 0.7f}, {0, 22, 13, 0.7f},     // tie: first stays
                                           {0, 23, 10, 0.6f}, {0, 23, 13, 0.8f}}));  // later is stronger
  EXPECT_EQ(found, (Found{{20, 42, false}, {21, 42, false}, {21, 58, false}, {22, 42, false}, {23, 54, false}}));
}

// A stretch the decode silenced as damage holds unknown music, not a rest: a key struck
// before it and onsets again around it was held across it, one note; a key first struck
// there, or struck again well after it, is a note of its own.
TEST(NoteDetection, ANoteHeldAcrossASilencedStretchGoesOn) {
  // Column c stands for frame 2 + 4c: 10 is 0.42 s, 24 0.98 s, 27 1.10 s, 40 1.62 s.
  const std::vector<Injected> injected = {
      {0, 30, 10, 0.9f}, {0, 30, 24, 0.9f},  // struck, and heard again as the stretch begins
      {0, 31, 24, 0.9f},                     // first struck there
      {0, 32, 10, 0.9f}, {0, 32, 40, 0.9f},  // struck again half a second after it
      {0, 34, 10, 0.9f}, {0, 34, 27, 0.7f},  // heard again as the sound comes back
      {0, 35, 10, 0.3f}, {0, 35, 24, 0.9f},  // before it a candidate only
  };
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> stretches;
    Found found;
  };
  const Found all = {{30, 42, false},  {30, 98, false},  {31, 98, false},
                     {32, 42, false},  {32, 162, false}, {34, 42, false},
                     {34, 110, false}, {35, 42, true},   {35, 98, false}};
  const Case cases[] = {
      {"nothing silenced", {}, all},
      {"50 ms silenced at 1.00 s",
       {{1.00, 1.05}},
       {{30, 42, false},
        {31, 98, false},
        {32, 42, false},
        {32, 162, false},
        {34, 42, false},
        {35, 42, true},
        {35, 98, false}}},
      {"50 ms silenced at 3.00 s", {{3.00, 3.05}}, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = MakeJob(469);
    job->damaged_stretches = c.stretches;
    EXPECT_EQ(Detect(job, Network(injected)), c.found);
  }
}

TEST(NoteDetection, VolumesAreScaledOnlyWhenTheLoudestExceeds127) {
  // Estimate = int(peak * 381 / 32768 + 32.5): these peaks give 254 and 101.
  const float loud = static_cast<float>(222.2 * 32768 / 381);
  const float soft = static_cast<float>(68.8 * 32768 / 381);
  for (bool with_loud : {false, true}) {
    auto job = MakeJob(469);
    for (int r = 0; r < 4; ++r) {
      job->spectrogram.data[4 * 30 + r].assign(469, soft);
      if (with_loud) job->spectrogram.data[4 * 40 + r].assign(469, loud);
    }
    Detect(job, Network({{0, 30, 5, 0.9f}, {0, 40, 5, 0.9f}}));
    std::map<int, int> volumes;
    for (const NoteEntry& e : job->AllNotes()) volumes[e.note.key] = e.note.volume;
    if (with_loud) {
      EXPECT_DOUBLE_EQ(job->volume_scale, 0.5);
      EXPECT_EQ(volumes, (std::map<int, int>{{30, 51}, {40, 127}}));
    } else {
      EXPECT_DOUBLE_EQ(job->volume_scale, 1.0);
      EXPECT_EQ(volumes, (std::map<int, int>{{30, 101}, {40, 32}}));
    }
  }
}

TEST(NoteDetection, ResultsDoNotDependOnThreadCountOrFinishingOrder) {
  // Chains of close detections are where the order within a key would matter.
  std::vector<Injected> values;
  for (int chunk = 0; chunk < 6; ++chunk)
    for (int key = 0; key < 88; key += 7)
      for (int column : {0, 2, 3, 5, 60, 61, 136, 137})
        values.push_back({chunk, key, column, 0.02f + 0.97f * ((chunk * 31 + key * 7 + column * 13) % 17) / 16.0f});
  const Notes::ChunkNetwork base = Network(values);
  auto run = [&](int threads) {
    auto job = MakeJob(3000, threads);
    // Later chunks finish first on many threads.
    return Detect(job, [&](const Tensor& input, int chunk) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * (6 - chunk)));
      return base(input, chunk);
    });
  };
  const Found one = run(1);
  EXPECT_GT(one.size(), 50u);
  EXPECT_EQ(run(8), one);
}

TEST(NoteDetection, OnsetsAtThirdsOfABeatBecomeATriplet) {
  // Beats every 0.48 s from 0.02 s put thirds and grid steps on detection frames: the onsets
  // 0.50, 0.66 and 0.82 s lie at a beat's thirds, between its grid steps 0.50, 0.62, 0.74, 0.86.
  auto job = MakeJob(469);
  std::vector<Beat> beats;
  for (int k = 0; k <= 8; ++k) beats.emplace_back(k % 4 + 1, 0.02 + 0.48 * k, k == 0 ? 4 : 0, k == 0 ? 4 : 0);
  job->beats_analyzer.SetBeats(beats);
  Detect(job, Network({{0, 40, 12, 0.9f}, {0, 40, 16, 0.9f}, {0, 40, 20, 0.9f}, {0, 45, 24, 0.9f}}));
  const std::vector<Note> notes = job->note_data.NotesCopy();
  ASSERT_EQ(notes.size(), 4u);
  std::map<int, int> third_by_frame;
  for (const Note& note : notes)
    third_by_frame[static_cast<int>(std::lround(note.start_time * 100))] = note.InTriplet() ? note.triplet_index : -1;
  EXPECT_EQ(third_by_frame, (std::map<int, int>{{50, 0}, {66, 1}, {82, 2}, {98, -1}}));
}

TEST(NoteDetection, CancelledJobIsLeftAlone) {
  auto job = MakeJob(469);
  job->Cancel(job);
  bool progressed = false;
  Notes notes(NoteNetSupply{});
  QObject::connect(&notes, &Notes::ProgressUpdate, [&] { progressed = true; });
  notes.SetChunkNetwork(Network({{0, 1, 0, 0.9f}}));
  notes.FindNotes(job);
  EXPECT_FALSE(progressed);
  EXPECT_TRUE(job->chunk_starts.empty());
  EXPECT_TRUE(job->AllNotes().empty());
}

TEST(NoteDetection, OutOfMemoryCancelsTheJobWithAFatalMessage) {
  auto job = MakeJob(1200, 1);
  Notes notes(NoteNetSupply{});
  std::vector<std::pair<std::string, bool>> messages;
  QObject::connect(&notes, &Notes::Message, &notes,
                   [&](std::string text, bool fatal) { messages.emplace_back(text, fatal); },
                   Qt::DirectConnection);
  notes.SetGpuLibraryPath(Build("/no-such-folder/nvcalc"));
  std::vector<int> ran;
  notes.SetChunkNetwork([&](const Tensor& input, int chunk) -> Notes::ChunkOutput {
    ran.push_back(chunk);
    if (chunk == 1) throw std::bad_alloc();
    return Network({{0, 1, 0, 0.9f}})(input, chunk);
  });
  notes.FindNotes(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_EQ(ran, (std::vector<int>{0, 1}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].second);
  EXPECT_FALSE(messages[0].first.empty());
  // What was found before the failure still becomes notes.
  ASSERT_EQ(job->AllNotes().size(), 1u);
}

namespace {
std::string StubLibrary(const std::string& mode) { return Build("/tests/gpu_library/") + mode + "/nvcalc"; }

void** FillStubTable(void* table[kNoteNetArrayCount]) {
  for (int k = 0; k < kNoteNetArrayCount; ++k) table[k] = table;  // any non-null address
  return table;
}

// Runs a two-chunk song against a library; the processor stand-in marks key 50.
std::pair<Found, std::string> DetectWithLibrary(const std::string& path) {
  auto job = MakeJob(469);
  NoteNetSupply supply;
  supply.fill_table = &FillStubTable;
  Notes notes(supply);
  notes.SetGpuLibraryPath(path);
  notes.SetChunkNetwork(Network({{0, 50, 0, 0.9f}}));
  testing::internal::CaptureStdout();
  notes.FindNotes(job);
  const std::string out = testing::internal::GetCapturedStdout();
  Found found;
  for (const NoteEntry& e : job->AllNotes()) found.emplace_back(e.note.key, std::lround(e.note.start_time * 100), e.is_candidate);
  return {found, out};
}
}  // namespace

TEST(GpuLibrary, PathIsLibBesideTheProgram) {
  EXPECT_EQ(GpuHelperPath(), (QCoreApplication::applicationDirPath() + "/lib/nvcalc").toStdString());
}

TEST(GpuLibrary, ProbeAnswersForEachKindOfLibrary) {
  // No library is the normal case: nothing is said. A broken one is named once.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(IsGpuHelperAvailable(Build("/no-such-folder/nvcalc")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // A copy of its own: the answer for a path holds for the whole process, so another test
  // that probed the stub itself has had the one message already.
  QTemporaryDir copy;
  ASSERT_TRUE(QFile::copy(QString::fromStdString(StubLibrary("missing_symbol")).replace("/nvcalc", "/libnvcalc.so"),
                          copy.filePath("libnvcalc.so")));
  const std::string broken = copy.filePath("nvcalc").toStdString();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(IsGpuHelperAvailable(broken));
  EXPECT_FALSE(IsGpuHelperAvailable(broken));
  const std::string errors = testing::internal::GetCapturedStdout();
  EXPECT_NE(errors.find("RunNet"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("RunNet"), errors.rfind("RunNet")) << errors;

  testing::internal::CaptureStdout();
  EXPECT_FALSE(IsGpuHelperAvailable(StubLibrary("unavailable")));
  EXPECT_TRUE(IsGpuHelperAvailable(StubLibrary("working")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(GpuLibrary, MissingOrUnusableLibraryLeavesTheWorkToTheProcessor) {
  for (const std::string mode : {"missing_symbol", "unavailable"}) {
    const auto [found, out] = DetectWithLibrary(StubLibrary(mode));
    EXPECT_EQ(found, (Found{{50, 2, false}})) << mode;
    EXPECT_EQ(out.find("Using cuda"), std::string::npos) << mode;
  }
}

TEST(GpuLibrary, WorkingLibraryRunsAllChunksInOneCall) {
  const auto [found, out] = DetectWithLibrary(StubLibrary("working"));
  // Column 5 is frame 22 in chunk 0 and frame 574 (past the end) in chunk 1.
  EXPECT_EQ(found, (Found{{10, 22, false}}));
  EXPECT_NE(out.find("Using cuda"), std::string::npos);
}

TEST(GpuLibrary, MisshapenOutputIsNotReadAndTheProcessorRuns) {
  const auto [found, out] = DetectWithLibrary(StubLibrary("wrong_shape"));
  EXPECT_EQ(found, (Found{{50, 2, false}}));
  EXPECT_NE(out.find("87 rows instead of 88"), std::string::npos) << out;
}
