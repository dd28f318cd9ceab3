// A project opened short of memory: told as memory, never as a damaged file, which a user
// might then delete.
#include <gtest/gtest.h>

#include <QRegExp>
#include <QString>
#include <string>
#include <vector>

#include "common/ChildWithAddressLimit.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/JobMemory.h"
#include "formats/project/Pvxd.h"
#include "model/language/Strings.h"
#include "model/language/StringsProvider.h"
#include "tests/formats/ProjectFixtures.h"

using namespace project_fixtures;

namespace {

constexpr int kRate = 44100;

// The fixture's project holding this many seconds of stereo silence: ten minutes of it
// decode to 212 MB.
std::vector<uint8_t> SilentProject(int seconds) {
  PvxdRecord record;
  Pvxd().FillRecord(MakeFixtureJob(0.1), record);
  AudioClip silence;
  silence.sample_rate = kRate;
  silence.channel_count = 2;
  silence.frame_count = seconds * kRate;
  silence.samples.assign(std::size_t(silence.frame_count) * 2, 0);
  record.audio_bytes.clear();
  EXPECT_TRUE(silence.EncodeOggVorbis(0.4f, record.audio_bytes));
  record.frame_count = silence.frame_count;
  record.stop_time = seconds;
  return WritePvxdRecord(record);
}

std::vector<uint8_t> TenMinuteProject() { return SilentProject(600); }

// The memory message as its two figures, "<needed GB> <free GB>"; every other text empty.
class FigureTexts : public StringsProvider {
 public:
  FigureTexts() {
    auto texts = std::make_shared<partivox_strings::Strings>();
    texts->NOT_ENOUGH_MEMORY = "%1 %2";
    texts_ = texts;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts_; }

 private:
  std::shared_ptr<const partivox_strings::Strings> texts_;
};

// The project loaded as the headless run loads it, its messages joined, then whether the
// job ended and holds its samples.
std::string LoadTold(const QString& path, const StringsProvider* texts = nullptr) {
  auto job = NewJob();
  if (texts) job->strings = TextsHandle(texts);
  std::string told;
  Pvxd pvxd;
  QObject::connect(&pvxd, &Pvxd::Message, [&](const std::string& text, bool) { told += text + ";"; });
  pvxd.Load(path, job);
  return told + (job->cancelled ? " cancelled" : "") + (job->samples.empty() ? "" : " samples held");
}

}  // namespace

// With 96 MiB of room the song cannot be held: told before its audio is decoded, with its
// need, or where the estimate lets it by and the decode fails all the same, as memory.
TEST(ProjectFileMemory, AProjectShortOfMemoryIsToldSoAndNotCalledDamaged) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators end the process where an allocation fails";
#endif
  const QString path = ScratchPath("ten minutes.pvxd");
  WriteBytes(path, TenMinuteProject());
  for (const bool estimate_lets_it_by : {false, true}) {
    SCOPED_TRACE(estimate_lets_it_by ? "the estimate lets it by" : "the estimate refuses it");
    const std::string told = testchild::InChildWithAddressLimit(std::size_t(96) << 20, [&] {
      if (estimate_lets_it_by) job_memory::OverrideAvailableBytes(1e12);
      const Loaded loaded = LoadProject(path);
      std::string joined;
      for (const std::string& message : loaded.messages) joined += message + ";";
      return joined + (loaded.job->cancelled ? " cancelled" : "") +
             (loaded.job->samples.empty() ? "" : " samples held");
    });
    EXPECT_EQ(told,
              estimate_lets_it_by ? "OUT_OF_MEMORY; cancelled" : "NOT_ENOUGH_MEMORY; cancelled");
  }
  // Without the limit the same project opens.
  const Loaded loaded = LoadProject(path);
  EXPECT_TRUE(loaded.messages.empty()) << loaded.messages.front();
  EXPECT_EQ(loaded.job->frame_count, 600 * 44100);
}

// The project's check before its audio is decoded refuses no more than the song's own check
// after it would: with the memory available fixed, a project is refused there only below its
// song's need, and in the band from there to that need with its samples it opens (decoded,
// the samples often lie in room the allocator has already mapped, and the song's check
// finds as much free as before).
TEST(ProjectFileMemory, AProjectIsRefusedBeforeItsDecodeOnlyWhereItsSongsCheckWouldRefuseIt) {
  const QString path = ScratchPath("half a minute.pvxd");
  WriteBytes(path, SilentProject(30));
  const double song = job_memory::NeededBytes(30.0, NewJob()->thread_count);
  const double samples = job_memory::HeldSamplesBytes(30.0, kRate, 2);
  struct Row {
    const char* name;
    double available;
    const char* told;
  };
  const Row rows[] = {
      {"below the song's need", song - 1e6, "NOT_ENOUGH_MEMORY; cancelled"},
      {"the song's need", song, " samples held"},
      {"between the song's need and that with its samples", song + samples / 2, " samples held"},
      {"the song's need with its samples", song + samples + 1e6, " samples held"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    job_memory::OverrideAvailableBytes(row.available);
    EXPECT_EQ(LoadTold(path), row.told);
  }
  job_memory::OverrideAvailableBytes(-1.0);
}

// Refused before its audio is decoded, a project is told what it needs from there with the
// samples its decode will hold (20 minutes of stereo: 424 MB): given that beyond what the
// message says is free, and a tenth of a gigabyte (less than the samples, and than the 0.3 GB
// a user is told to add), its decode and its song's own check both pass.
TEST(ProjectFileMemory, AProjectGivenTheMemoryNamedBeforeItsDecodeOpens) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs far more address space than any such limit";
#endif
  const QString path = ScratchPath("twenty minutes.pvxd");
  WriteBytes(path, SilentProject(1200));
  const FigureTexts figures;
  const std::size_t headroom = std::size_t(600) << 20;
  const std::string refused =
      testchild::InChildWithAddressLimit(headroom, [&] { return LoadTold(path, &figures); });
  const QRegExp told("(\\d+\\.\\d) (\\d+\\.\\d); cancelled");
  ASSERT_TRUE(told.exactMatch(QString::fromStdString(refused))) << refused;
  const double more = (told.cap(1).toDouble() - told.cap(2).toDouble() + 0.1) * 1e9;
  ASSERT_GT(more, 0.0) << refused;
  EXPECT_EQ(testchild::InChildWithAddressLimit(headroom + std::size_t(more),
                                               [&] { return LoadTold(path, &figures); }),
            " samples held")
      << "told " << refused;
}
