// A project opened short of memory: told as memory, never as a damaged file, which a user
// might then delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ChildWithAddressLimit.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/JobMemory.h"
#include "formats/project/Pvxd.h"
#include "tests/formats/ProjectFixtures.h"

using namespace project_fixtures;

namespace {

// The fixture's project holding ten minutes of stereo silence: its decode takes 212 MB.
std::vector<uint8_t> TenMinuteProject() {
  PvxdRecord record;
  Pvxd().FillRecord(MakeFixtureJob(0.1), record);
  AudioClip silence;
  silence.sample_rate = 44100;
  silence.channel_count = 2;
  silence.frame_count = 600 * 44100;
  silence.samples.assign(std::size_t(silence.frame_count) * 2, 0);
  record.audio_bytes.clear();
  EXPECT_TRUE(silence.EncodeOggVorbis(0.4f, record.audio_bytes));
  record.frame_count = silence.frame_count;
  record.stop_time = 600.0;
  return WritePvxdRecord(record);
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
