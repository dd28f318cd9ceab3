// The real program run headless under memory limits: an address-space or data-segment limit,
// songs of twenty and thirty minutes given the memory they name, and each refusal walked up
// the limits until what it names lets the run go through.
#include <sys/resource.h>

#include "HeadlessRunFixture.h"

using namespace headlessrun;

namespace {

struct WalkRow {
  const char* name;
  // "three seconds", "twenty minutes", "project", "MIDI", "twenty-minute project" or
  // "twenty-minute MIDI"
  const char* source;
  QStringList options;
};

void PrintTo(const WalkRow& row, std::ostream* os) { *os << row.name; }

class MemoryWalk : public HeadlessRun, public ::testing::WithParamInterface<WalkRow> {
 protected:
  // The row's source, made on first use: the six-second song's first three seconds, a silent
  // WAV (cheap to transcribe, as long as music to every check), the two-second song's project,
  // the silent WAV's project, a MIDI file of two notes twenty minutes apart.
  QString Source(const QString& source) {
    if (source == "twenty minutes") return SilentMinutes(20);
    if (source == "MIDI") return In() + "/tune.mid";
    if (source == "twenty-minute MIDI") {
      EXPECT_TRUE(WriteFile(In() + "/twenty.mid", TwentyMinuteMidi()));
      return In() + "/twenty.mid";
    }
    if (source == "twenty-minute project") {
      const Result r = RunProgram({"-a", SilentMinutes(20), "-d", "{in}/twenty.pvxd"}, {}, 2000);
      EXPECT_EQ(r.exit_code, 0) << r.out.join('\n').toStdString();
      return In() + "/twenty.pvxd";
    }
    if (source == "project") {
      MakeProjects();
      return In() + "/song.pvxd";
    }
    const std::vector<std::int16_t> six = SixSeconds();
    EXPECT_TRUE(WriteFile(In() + "/three.wav",
                          Wav(kRate, std::vector<std::int16_t>(six.begin(), six.begin() + 3 * kRate))));
    return In() + "/three.wav";
  }
};


}  // namespace

TEST_F(HeadlessRun, ARunUnderAnAddressSpaceLimitEndsWithAScoreOrTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::address_space, {
      {2048 * kMib, "", Ending::kScore},
      {1536 * kMib, "", Ending::kScoreOrMemoryMessage},
      {1024 * kMib, "", Ending::kScoreOrMemoryMessage},
      {768 * kMib, "", Ending::kScoreOrMemoryMessage},
      // Each thread maps a stack and an allocator arena beyond what it uses, and the matrix
      // library's buffers leave room for the rest of the run: such runs are told at their
      // start, or transcribe, never run out of memory on the way.
      {1536 * kMib, "15", Ending::kScoreOrToldAtStart},
      {1280 * kMib, "8", Ending::kScoreOrToldAtStart},
      {1024 * kMib, "4", Ending::kScoreOrToldAtStart},
      // Songs far longer than the limit holds are told so whatever reading their file takes,
      // up to files larger than what is left of the limit.
      {1024 * kMib, "", Ending::kToldAtStart, 10},
      {1024 * kMib, "", Ending::kToldAtStart, 30},
      {1024 * kMib, "", Ending::kToldAtStart, 60},
      // Too little for the start itself is told before the application object: Qt's font
      // set-up, the job's font measurement, a thread or the threads' option would fail first,
      // with a crash or another problem's message, and fontconfig would write its caches.
      {300 * kMib, "1", Ending::kToldAtStart, 0, false, false, false, true},
      {308 * kMib, "1", Ending::kToldAtStart, 0, false, false, false, true},
      {316 * kMib, "1", Ending::kToldAtStart, 0, false, false, false, true},
      // A project too, whose audio's decode would otherwise fail short of memory.
      {308 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {312 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {316 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {318 * kMib, "1", Ending::kToldAtStart, 0, false, false, true, true},
      {319 * kMib, "1", Ending::kToldAtStart, 0, false, true, true, true},
      // What the message names, given beyond what it says is free, lets the run through.
      {600 * kMib, "1", Ending::kToldAtStart, 0, false, true},
      {1000 * kMib, "", Ending::kScoreOrToldAtStart, 0, false, true},
      // The page engine reserves its address space at once: below its need a PDF is told at
      // the start (its threads refused, the run crashed; higher, the PDF was not written).
      {1000 * kMib, "1", Ending::kToldAtStart, 0, true},
      {2048 * kMib, "1", Ending::kToldAtStart, 0, true},
      {4096 * kMib, "1", Ending::kToldAtStart, 0, true},
      {9216 * kMib, "1", Ending::kScore, 0, true},
  });
}

// A long song refused under a limit is told its own need, and given what the message names
// beyond what it says is free, goes through: a whole transcription each, in a test of its own.
TEST_F(HeadlessRun, ATwentyMinuteSongGivenTheMemoryNamedGoesThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::address_space,
                           {{1024 * kMib, "8", Ending::kToldAtStart, 20, false, true}});
}

TEST_F(HeadlessRun, AThirtyMinuteSongGivenTheMemoryNamedGoesThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::address_space,
                           {{1024 * kMib, "", Ending::kToldAtStart, 30, false, true}});
}

// Every check that refuses a run for memory (before the application object, before the start
// job, our decoders', the song's own, a project's or a MIDI file's before their audio) names
// what the run needs from there and what is free: given that difference and 0.3 GB more, the
// same run goes through at once, whatever the threads, the section or the input, so that no
// check refuses what the one after it would let through for want of a figure. Walked from
// 300 MiB to 3 GiB in steps of 150 MiB, each run in a home and font cache of its own, a run
// ends with the score or with the message and no score. More room lets through what less let
// through: the walk ends at the first limit that gives the score, and of its refusals' reruns
// the lowest stands for the others, run unless that limit already lies at or below it.
TEST_P(MemoryWalk, EachRefusalGivenWhatItNamesGoesThrough) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  const WalkRow& row = GetParam();
  const QStringList args = QStringList{"-a", Source(row.source), "-x", "{out}/o.xml"} + row.options;
  const QString source = row.source;
  const QStringList score_lines = source.contains("project") || source.contains("MIDI")
                                      ? QStringList()
                                      : QStringList{"Using internal audio decoder"};
  // A refused run takes a second or two of processor time, and a whole twenty-minute one
  // 165 s (on 15 cores); the bound only tells a run that spins.
  constexpr int kHangS = 2000;
  int runs = 0;
  auto run = [&](rlim_t limit) {
    QFile::remove(Out() + "/o.xml");
    Setting limited;
    limited.address_space = limit;
    limited.home = root_.path() + "/home-" + QString::number(++runs);
    TestHome::Prepare(limited.home);
    return RunProgram(args, limited, kHangS);
  };
  constexpr rlim_t kStep = 150 * kMib;
  rlim_t passed_at = 0;
  rlim_t lowest_rerun = 0;
  std::string rerun_of;
  for (rlim_t limit = 300 * kMib; limit <= 3072 * kMib && passed_at == 0; limit += kStep) {
    SCOPED_TRACE(std::to_string(limit / kMib) + " MiB");
    const Result r = run(limit);
    ExpectCleanRun(r);
    if (r.exit_code == 0) {
      ExpectEnding(r, Ending::kScore, Out() + "/o.xml", score_lines);
      passed_at = limit;
      break;
    }
    const auto [needed_gb, free_gb] = MemoryFigures(r.out);
    ASSERT_GE(needed_gb, 0.0) << "exit code " << r.exit_code << ", printed:\n"
                              << r.out.join('\n').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(QFile::exists(Out() + "/o.xml"));
    const rlim_t rerun = limit + rlim_t(std::max(0.0, (needed_gb - free_gb + 0.3) * 1e9));
    if (lowest_rerun == 0 || rerun < lowest_rerun) {
      lowest_rerun = rerun;
      rerun_of = std::to_string(limit / kMib) + " MiB: " + r.out.back().toStdString();
    }
  }
  if (lowest_rerun == 0 || (passed_at != 0 && passed_at <= lowest_rerun)) return;
  SCOPED_TRACE("again at " + std::to_string(lowest_rerun / kMib) + " MiB, refused at " + rerun_of);
  const Result again = run(lowest_rerun);
  ExpectCleanRun(again);
  ExpectEnding(again, Ending::kScore, Out() + "/o.xml", score_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MemoryWalk,
    ::testing::Values(WalkRow{"three_seconds", "three seconds", {}},
                      WalkRow{"three_seconds_on_8_threads", "three seconds", {"-z", "8"}},
                      WalkRow{"twenty_minutes", "twenty minutes", {}},
                      WalkRow{"twenty_minutes_on_8_threads", "twenty minutes", {"-z", "8"}},
                      WalkRow{"a_minute_of_twenty_on_8_threads", "twenty minutes",
                              {"-z", "8", "-s", "60000", "-e", "120000"}},
                      WalkRow{"project", "project", {}}, WalkRow{"MIDI", "MIDI", {}},
                      WalkRow{"a_twenty_minute_project_on_8_threads", "twenty-minute project",
                              {"-z", "8"}},
                      WalkRow{"twenty_minutes_of_MIDI_on_8_threads", "twenty-minute MIDI",
                              {"-z", "8"}}),
    [](const ::testing::TestParamInfo<WalkRow>& info) { return std::string(info.param.name); });

// Private writable mappings count against the data-segment limit too (ulimit -d): the
// matrix library's buffers, the threads' stacks and the allocator's arenas.
TEST_F(HeadlessRun, ARunUnderADataSegmentLimitEndsWithAScoreOrTheMemoryMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory is a writable mapping far larger than any such limit";
#endif
  ExpectEndingsUnderLimits(&Setting::data_segment, {
      {2048 * kMib, "", Ending::kScore},
      {2048 * kMib, "8", Ending::kScore},
      {1024 * kMib, "4", Ending::kScore},
      {800000 * 1024, "", Ending::kScoreOrMemoryMessage},
      {500 * kMib, "8", Ending::kScoreOrMemoryMessage},
      {500 * kMib, "4", Ending::kScoreOrMemoryMessage},
      {500 * kMib, "2", Ending::kScore},
      {300 * kMib, "4", Ending::kScoreOrMemoryMessage},
      {200 * kMib, "1", Ending::kScoreOrMemoryMessage},
      {1024 * kMib, "", Ending::kToldAtStart, 30},
      {1024 * kMib, "", Ending::kToldAtStart, 60},
  });
}
