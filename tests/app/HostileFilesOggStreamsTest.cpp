// An Ogg file of ever new streams through the real program: read in memory of the file's size,
// not of its streams' count.
#include "HostileFilesEncoders.h"

using namespace hostilefiles_encoders;

// The check for lost pages follows every stream of an Ogg file, but only the 64 met last at
// once: a song followed by a million tiny pages of ever new streams, one stream a page, is
// read as the song alone, in memory of the file's size, not of its streams' count (nor in
// time of its square).
TEST_F(HostileFiles, AnOggFileOfEverNewStreamsIsReadInLittleMemory) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the race checker's allocator and its shadow memory, a multiple of what the "
                  "program touches, are in the peak this bounds";
#endif
  QProcess oggenc;
  oggenc.start("oggenc", {"-Q", "-o", In("song.ogg"), In("song.wav")});
  if (!oggenc.waitForFinished(kToolBoundMs) || oggenc.exitCode() != 0)
    GTEST_SKIP() << "oggenc is not installed (scripts/install-deps.sh)";
  std::vector<char> streams = ReadFile(In("song.ogg"));
  const std::size_t song_size = streams.size();
  constexpr std::uint32_t kStreams = 1000000;
  streams.reserve(song_size + std::size_t(kStreams) * 27);
  for (std::uint32_t serial = 1; serial <= kStreams; ++serial) {
    const std::size_t at = streams.size();
    const char header[27] = {'O', 'g', 'g', 'S', 0, 2};  // opens a stream; no segments
    streams.insert(streams.end(), header, header + 27);
    Put(streams, at + 14, serial, 4);
    longheaders::SetOggChecksum(streams, at);
  }
  ASSERT_TRUE(WriteFile(In("streams.ogg"), streams));
  const Outcome song = RunProgram({"-a", In("song.ogg"), "-l"});
  ExpectOutcome(song, 0, QString(), "the song");
  const Outcome many = RunProgram({"-a", In("streams.ogg"), "-l"});
  ExpectOutcome(many, 0, QString(), "the song and a million streams");
  EXPECT_EQ(many.out.filter("AUDIO_LENGTH="), song.out.filter("AUDIO_LENGTH="));
  EXPECT_TRUE(many.out.filter("damaged").isEmpty()) << many.out.join('\n').toStdString();
  // The file is held whole, and the decoder's page sync copies part of it.
  const long file_kb = long((streams.size() - song_size) / 1024);
  EXPECT_LT(many.peak_kb - song.peak_kb, 2 * file_kb);
}
