// PCM files made at their full size before their bytes arrived, as download managers and
// torrent clients make them, and stopped, through the real program: they name their whole
// length and read whole, so the zeros where the rest of the song should be are told. Zeros a
// song ends in by its own making are not.
#include <algorithm>

#include "HostileFilesFixture.h"

using namespace hostilefiles;

namespace {

const int kToolBoundMs = testtime::Ms(120000);
constexpr std::size_t kPiece = 16 * 1024;

constexpr char kZerosFrom[] =
    "From %1 s on, the file holds only zeros, as a download left unfinished leaves it.";

std::vector<char> ZeroedFrom(std::vector<char> bytes, std::size_t from) {
  std::fill(bytes.begin() + std::ptrdiff_t(std::min(from, bytes.size())), bytes.end(), char(0));
  return bytes;
}

// The song's samples faded to 0.2 % of their level over the half second before byte end,
// then zeros: a fade that ends in digital silence.
std::vector<char> FadedTo(std::vector<char> wav, std::size_t end) {
  const std::size_t fade = std::size_t(kRate) / 2 * 2;
  for (std::size_t at = end - fade; at < end; at += 2) {
    const double gain = std::max(0.002, double(end - at) / double(fade));
    const auto v = std::int16_t(std::uint8_t(wav[at]) | std::uint8_t(wav[at + 1]) << 8);
    Put(wav, at, std::uint32_t(std::int16_t(std::lround(v * gain))) & 0xFFFF, 2);
  }
  return ZeroedFrom(wav, end);
}

}  // namespace

TEST_F(HostileFiles, APcmFileMadeAtItsFullSizeAndStoppedIsTold) {
  const auto run = [this](const QString& program, const QStringList& arguments) {
    QProcess writer;
    writer.start(program, arguments);
    EXPECT_TRUE(writer.waitForFinished(kToolBoundMs) && writer.exitCode() == 0)
        << program.toStdString() << " (scripts/install-deps.sh)";
  };
  const std::vector<char> wav = SongWav();  // 2 s, mono, 16-bit: 176,444 bytes
  run("sox", {In("song.wav"), In("song.aif")});
  run("sox", {In("song.wav"), "-c", "2", "-b", "24", In("stereo 24-bit.wav")});
  run("sox", {In("song.wav"), In("padded.wav"), "pad", "0", "3"});
  run("sox", {In("song.wav"), In("song.au")});
  run("sox", {In("song.wav"), In("song.voc")});
  run("ffmpeg", {"-v", "error", "-y", "-i", In("song.wav"), In("song.w64")});
  run("ffmpeg", {"-v", "error", "-y", "-i", In("song.wav"), In("song.caf")});
  run("ffmpeg",
      {"-v", "error", "-y", "-i", In("song.wav"), "-rf64", "always", In("song rf64.wav")});
  std::vector<char> bw64 = ReadFile(In("song rf64.wav"));
  ASSERT_GT(bw64.size(), 4u);
  std::copy_n("BW64", 4, bw64.begin());
  std::vector<char> silent_wav = SongWav();
  std::fill(silent_wav.begin() + 44, silent_wav.end(), char(0));
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* zeros_from;  // nullptr: nothing told
    int ms;
  };
  const Case cases[] = {
      {"the song.wav", wav, nullptr, 2000},
      {"zeros from its fifth piece.wav", ZeroedFrom(wav, 4 * kPiece), "0.7", 2000},
      {"zeros from its second piece.wav", ZeroedFrom(wav, kPiece), "0.2", 2000},
      {"aiff, zeros from its fifth piece.aif", ZeroedFrom(ReadFile(In("song.aif")), 4 * kPiece),
       "0.7", 2000},
      {"rf64, zeros from its fifth piece.wav",
       ZeroedFrom(ReadFile(In("song rf64.wav")), 4 * kPiece), "0.7", 2000},
      {"bw64, zeros from its fifth piece.wav", ZeroedFrom(bw64, 4 * kPiece), "0.7", 2000},
      {"the song.caf", ReadFile(In("song.caf")), nullptr, 2000},
      {"caf, zeros from its fifth piece.caf", ZeroedFrom(ReadFile(In("song.caf")), 4 * kPiece),
       "0.7", 2000},
      // The platform decoder reads AU, VOC and W64: it says nothing of the zeros. Of W64 it gives
      // 20 ms more than the samples hold, whole or not.
      {"the song.au", ReadFile(In("song.au")), nullptr, 2000},
      {"au, zeros from its fifth piece.au", ZeroedFrom(ReadFile(In("song.au")), 4 * kPiece), "0.7",
       2000},
      {"the song.voc", ReadFile(In("song.voc")), nullptr, 2000},
      {"voc, zeros from its fifth piece.voc", ZeroedFrom(ReadFile(In("song.voc")), 4 * kPiece),
       "0.7", 2000},
      {"the song.w64", ReadFile(In("song.w64")), nullptr, 2020},
      {"w64, zeros from its fifth piece.w64", ZeroedFrom(ReadFile(In("song.w64")), 4 * kPiece),
       "0.7", 2020},
      {"stereo 24-bit, zeros from its fifth piece.wav",
       ZeroedFrom(ReadFile(In("stereo 24-bit.wav")), 4 * kPiece), "0.2", 2000},
      // What a song's own making ends in.
      {"a fade to zeros at its fifth piece.wav", FadedTo(wav, 4 * kPiece), nullptr, 2000},
      {"a fade to zeros off a piece's boundary.wav", FadedTo(wav, 4 * kPiece + 1000), nullptr,
       2000},
      {"three seconds of digital silence after it, by sox.wav", ReadFile(In("padded.wav")), nullptr,
       5000},
      {"zeros from its last piece, less than a piece.wav", ZeroedFrom(wav, 10 * kPiece), nullptr,
       2000},
      {"a file of silence.wav", silent_wav, nullptr, 2000},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const QString path = In(QString("case ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const Outcome length = RunProgram({"-a", path, "-l"});
    ExpectOutcome(length, c.zeros_from ? 1 : 0,
                  c.zeros_from ? QString(kZerosFrom).arg(c.zeros_from) : QString(), c.name);
    EXPECT_EQ(length.out.filter("AUDIO_LENGTH=").join('\n').toStdString(),
              QString("AUDIO_LENGTH=%1 ms").arg(c.ms).toStdString())
        << c.name;
    if (!c.zeros_from) {
      EXPECT_TRUE(length.out.filter("zeros").isEmpty())
          << c.name << ": " << length.out.join('\n').toStdString();
    }
  }
}
