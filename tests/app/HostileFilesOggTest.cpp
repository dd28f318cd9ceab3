// Ogg Speex, which the platform decoder reads, through the real program: every page carries its
// stream's serial, page number and granule position, so the walk knows a chain's links, a page
// written twice and a run of pages lost, and where each lies on the song's timeline.
#include <algorithm>
#include <string>

#include "HostileFilesContainerDamage.h"

using namespace hostilefiles_containers;

namespace {

constexpr char kReadOnce[] =
    "The file is damaged in the middle of its stream: *.* s were read, and *.* s of its music "
    "written twice, beginning at [89].* s, were read once.";
// Lost at half of the 20 s: the music after keeps its time.
constexpr char kLostAtHalf[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at [89].* s.";
// Zeroed from half: the packets before the zeros, of the page they cut into, are read.
constexpr char kZeroedFromHalf[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at 10.* s.";

std::vector<char> Joined(std::vector<char> first, const std::vector<char>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

double SecondsRead(const Outcome& outcome) {
  const QStringList lengths = outcome.out.filter("AUDIO_LENGTH=");
  if (lengths.size() != 1) return -1;
  return QString(lengths[0]).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
}

}  // namespace

TEST_F(HostileFiles, OggSpeexDamageIsToldWhereItLiesAndTheMusicAfterKeepsItsTime) {
  const auto made = [this](const QString& name, const QStringList& arguments) {
    return MadeByFfmpeg(name, arguments);
  };
  const QStringList speex = {"-ac", "1", "-ar", "16000", "-c:a", "libspeex"};
  const auto tone = [](int seconds) {
    return QStringList{"-f", "lavfi", "-i", QString("sine=f=440:d=%1").arg(seconds)};
  };
  // Pages of a second each: damage at half leaves music on both sides.
  const std::vector<char> song = made("song.spx", tone(20) + speex);
  // Of a serial of its own, and a second file of the first's serial (one writer's, twice).
  const std::vector<char> other = made("other.spx", tone(12) + speex + QStringList{"-serial_offset", "7"});
  // Its encoder's delay, 11 ms at 32 kHz, is one the decoder keeps after pages lost.
  const std::vector<char> wide =
      made("wide.spx", tone(24) + QStringList{"-ac", "1", "-ar", "32000", "-c:a", "libspeex"});
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;
    double seconds;  // the length read, the put back silence included
  };
  const Case cases[] = {
      {"song.spx", song, 0, nullptr, 20},
      {"chain of two files of one serial.spx", Joined(song, song), 0, nullptr, 40},
      {"chain of two files of two serials.spx", Joined(song, other), 0, nullptr, 32},
      // The pages written again are passed over, and told.
      {"16 KiB at half written twice.spx", WrittenTwice(song, kPiece), 1, kReadOnce, 20},
      // The decoder goes on past pages lost as though nothing were missing: their silence is
      // put back where the granule positions say.
      {"16 KiB missing at half.spx", Missing(song, kPiece), 1, kLostAtHalf, 20},
      {"16 KiB zeroed at half.spx", Zeroed(song, kPiece), 1, kZeroedFromHalf, 20},
      {"32 kHz, 16 KiB zeroed at half.spx", Zeroed(wide, kPiece), 1, kDamagedSomewhere, 24},
      {"32 kHz, every third 16 KiB piece zeroed.spx", PiecesZeroed(wide, 0.25, 3, 0.9), 1,
       kDamagedSomewhere, 24},
      // Named as Vorbis is: the bytes choose the reader.
      {"32 kHz, 16 KiB zeroed at half.ogg", Zeroed(wide, kPiece), 1, kDamagedSomewhere, 24},
  };
  for (const Case& c : cases) {
    const QString path = In(QString("case ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const Outcome length = RunProgram({"-a", path, "-l"});
    ExpectOutcome(length, c.exit_code, c.reason ? QString(c.reason) : QString(), c.name);
    const QString said = length.out.join('\n');
    if (!c.reason) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty()) << c.name << ": " << said.toStdString();
    }
    EXPECT_NEAR(SecondsRead(length), c.seconds, 0.1) << c.name << ": " << said.toStdString();
  }
}
