// One known signal encoded in every format the decoding kit reads, decoded back and compared
// under a per-codec tolerance; what each header announces, and what is left to the platform
// decoder (the same files cut and damaged: DecodeKitCodecDamageTest.cpp).
#include "DecodeKitCodecFixture.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/DecoderTable.h"

using namespace decodekit_codec;

namespace {

// RMS difference over the middle of the signal, so codec edge effects do not count.
double RmsDifference(const std::vector<std::int16_t>& source, const std::vector<float>& decoded) {
  const std::size_t margin = 2048 * kChannels;
  if (decoded.size() != source.size()) return 1e9;
  double sum = 0;
  for (std::size_t i = margin; i < source.size() - margin; ++i) {
    double d = decoded[i] - source[i] / 32768.0;
    sum += d * d;
  }
  return std::sqrt(sum / double(source.size() - 2 * margin));
}

}  // namespace

TEST_F(DecodeKitCodec, KnownSignalThroughEveryCodec) {
  decodekit::DecoderTable kit;
  for (const CodecCase& codec : kCodecs) {
    SCOPED_TRACE(codec.extension);
    const QString path = Encoded(codec);
    if (path.isEmpty()) continue;
    decodekit::DecodedAudio decoded;
    kit.Load(&decoded, path.toStdString());
    ASSERT_EQ(decoded.channel_count, kChannels);
    EXPECT_EQ(decoded.sample_rate, kRate);
    EXPECT_EQ(decoded.samples.size(), signal_.size());
    EXPECT_LE(RmsDifference(signal_, decoded.samples), codec.max_rms_error);

    // The same bytes decode identically from memory.
    decodekit::DecodedAudio from_memory;
    kit.Load(&from_memory, codec.extension, ReadBytes(path));
    EXPECT_EQ(from_memory.samples, decoded.samples);

    // Under any name: the extension in upper case, and a name that is not audio's at all,
    // which only a signature in the content can place (MP3's: its frames, one after another).
    for (const QString& name : {QString("SIGNAL.") + QString(codec.extension).toUpper(),
                                QString("signal-%1.bin").arg(codec.extension)}) {
      SCOPED_TRACE(name.toStdString());
      const QString renamed = dir_->filePath(name);
      QFile::remove(renamed);
      ASSERT_TRUE(QFile::copy(path, renamed));
      decodekit::DecodedAudio again;
      kit.Load(&again, renamed.toStdString());
      EXPECT_EQ(again.samples, decoded.samples);
    }
  }
}

// What each codec's header announces, read without decoding, is the length that decodes (the
// MP3 encoder's frames hold its padding too).
TEST_F(DecodeKitCodec, EveryCodecAnnouncesTheLengthThatDecodes) {
  for (const CodecCase& codec : kCodecs) {
    SCOPED_TRACE(codec.extension);
    const QString path = Encoded(codec);
    if (path.isEmpty()) continue;
    const AnnouncedAudio announced = ReadAnnouncedAudio(path);
    ASSERT_TRUE(announced.known);
    EXPECT_EQ(announced.channels, kChannels);
    const double decoded_seconds = double(kFrames) / kRate;
    const double slack = std::string(codec.extension) == "mp3" ? 0.06 : 1e-9;
    EXPECT_NEAR(AnnouncedSeconds(announced), decoded_seconds, slack);
  }
}

// An MP3 without a frame count is as long as its frames, whatever their bit rates: an
// encoder of variable rate spends 32 kbps on silence, and a length from the size and the
// first frames' rate made one that opens quietly twice as long as it is.
TEST_F(DecodeKitCodec, AnMp3WithoutAFrameCountAnnouncesTheLengthOfItsFrames) {
  if (!HaveProgram("lame")) GTEST_SKIP() << "lame is not installed (scripts/install-deps.sh)";
  std::vector<std::int16_t> quiet_opening(std::size_t(3 * kRate * kChannels), 0);
  quiet_opening.insert(quiet_opening.end(), signal_.begin(), signal_.end());
  WriteBytes(dir_->filePath("quiet opening.wav"), Wav16Bytes(kRate, kChannels, quiet_opening));
  struct Case {
    const char* name;
    const char* wav;
    QStringList options;
    double seconds;
  };
  const double signal_seconds = double(kFrames) / kRate;
  const Case cases[] = {
      {"one bit rate", "signal.wav", {"-b", "64"}, signal_seconds},
      {"variable rate, three seconds of silence first", "quiet opening.wav", {"-V", "6"}, 3 + signal_seconds},
  };
  decodekit::DecoderTable kit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString mp3 = dir_->filePath(QString(c.name) + ".mp3");
    ASSERT_TRUE(RunEncoder("lame", QStringList{"--quiet", "-t"} + c.options +
                                       QStringList{dir_->filePath(c.wav), mp3}));
    decodekit::DecodedAudio decoded;
    kit.Load(&decoded, mp3.toStdString());
    ASSERT_EQ(decoded.channel_count, kChannels);
    const double decoded_seconds = double(decoded.samples.size()) / kChannels / decoded.sample_rate;
    EXPECT_NEAR(decoded_seconds, c.seconds, 0.06);  // the encoder's padding
    const AnnouncedAudio announced = ReadAnnouncedAudio(mp3);
    ASSERT_TRUE(announced.known);
    EXPECT_NEAR(AnnouncedSeconds(announced), decoded_seconds, 0.03);
  }
}

// Whatever the format announced, a decode stops as its samples pass the longest song, before
// the memory check and whatever the budget: at 4000 Hz mono, three hours are 43.2 million.
TEST(DecodeLimits, ADecodeStopsAsItPassesTheLongestSong) {
  decodekit::DecodedAudio out;
  out.channel_count = 1;
  out.sample_rate = 4000;
  out.memory_budget_bytes = 1e3;
  const std::size_t three_hours = std::size_t(decodekit::kMaxSongSeconds) * 4000;
  EXPECT_THROW(decodekit::CheckSampleCount(out, three_hours + 1), decodekit::TooLongRecording);
  EXPECT_THROW(decodekit::CheckSampleCount(out, three_hours), decodekit::TooLongForMemory);
  out.memory_budget_bytes = 1e300;
  EXPECT_NO_THROW(decodekit::CheckSampleCount(out, three_hours));
}

TEST(DecoderTable, CodecOfContentReadsSignaturesNotNames) {
  const auto riff = [](const char* form) {
    std::string b = std::string("RIFF\x24\0\0\0", 8) + form + "fmt ";
    return std::vector<std::uint8_t>(b.begin(), b.end());
  };
  const auto bytes = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  std::string ogg_vorbis = std::string("OggS", 4) + std::string(24, '\0') + "\x01vorbis";
  std::string ogg_opus = std::string("OggS", 4) + std::string(24, '\0') + "OpusHead";
  std::string ogg_flac = std::string("OggS", 4) + std::string(24, '\0') + "\x7f" "FLAC\x01\0fLaC";
  std::string id3 = std::string("ID3\x04\0\0\0\0\0\x02", 10) + std::string(2, '\0');
  // Two frames of a raw stream: its header, then zeros to the length it names.
  const auto frames = [](const std::string& header, std::size_t length) {
    const std::string frame = header + std::string(length - header.size(), '\0');
    return frame + frame;
  };
  // ADTS of 16 bytes a frame, mono at 16 kHz; AC-3 at 32 kbit/s and 48 kHz; MP2 at 128
  // kbit/s and 44.1 kHz.
  const std::string adts = frames(std::string("\xff\xf1\x60\x40\x02\x1f\xfc", 7), 16);
  const std::string ac3 = frames(std::string("\x0b\x77\0\0\x00\x40", 6), 128);
  const std::string mp2 = frames(std::string("\xff\xfd\x80\x00", 4), 417);
  // MP3 at 128 kbit/s and 44.1 kHz: its frames of 417 bytes, four in a row, or three and
  // then bytes that are no header.
  const std::string mp3_frame = std::string("\xff\xfb\x90\x00", 4) + std::string(413, '\0');
  const std::string mp3 = mp3_frame + mp3_frame + mp3_frame + mp3_frame;
  const std::string mp3_three = mp3_frame + mp3_frame + mp3_frame + std::string(4, 'x');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;
    const char* codec;
  };
  const Case cases[] = {
      {"RIFF WAVE", riff("WAVE"), "wav"},
      {"RIFF of another form", riff("WAVF"), ""},
      {"Ogg Vorbis", bytes(ogg_vorbis), "ogg"},
      {"Ogg Opus", bytes(ogg_opus), "opus"},
      {"Ogg FLAC", bytes(ogg_flac), "oga"},
      {"Ogg Speex", bytes(std::string("OggS", 4) + std::string(24, '\0') + "Speex   "), ""},
      // Found by tools/fuzz: the platform decoder crashed on it.
      {"Ogg Vorbis, capture pattern damaged", bytes("O\0\0\0" + ogg_vorbis.substr(4)), "ogg"},
      {"FLAC", bytes("fLaC\0\0\0\x22"), "flac"},
      {"FLAC after an ID3 tag", bytes(id3 + "fLaC"), "flac"},
      {"ID3 tag", bytes(id3 + "\xff\xfb"), "mp3"},
      // What the platform decoder reads untagged it reads behind a tag too.
      {"ADTS after an ID3 tag", bytes(id3 + adts), ""},
      {"AC-3 after an ID3 tag", bytes(id3 + ac3), ""},
      {"MP2 after an ID3 tag", bytes(id3 + mp2), ""},
      {"MP3 frames, untagged", bytes(mp3), "mp3"},
      {"three MP3 frames, untagged", bytes(mp3_three), ""},
      {"MP2 frames, untagged", bytes(mp2 + mp2), ""},
      {"MP4 after an ID3 tag", bytes(id3 + std::string("\0\0\0\x18", 4) + "ftypM4A "), ""},
      {"WavPack", bytes("wvpk\x20\0\0\0"), "wv"},
      {"Musepack 8", bytes("MPCK"), "mpc"},
      {"Musepack 7", bytes("MP+\x07"), "mpc"},
      {"AIFF", bytes("FORM\0\0\0\x20" "AIFF"), ""},
      {"cut short", bytes("RIF"), ""},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodekit::DecoderTable::CodecOfContent(c.content.data(), c.content.size()),
              c.codec)
        << c.name;
  }
  EXPECT_EQ(decodekit::DecoderTable::ExtensionOf("/music/Song.MP3"), "mp3");
  EXPECT_EQ(decodekit::DecoderTable::ExtensionOf("/music.d/song"), "");
}

// An ID3v2.3 tag holding a title, as podcast and radio recorders put before raw AAC.
std::vector<std::uint8_t> Id3v23Title(const std::string& title) {
  const std::string text = '\0' + title;  // ISO-8859-1
  std::string frame = "TIT2";
  for (int shift : {24, 16, 8, 0}) frame += char(text.size() >> shift & 0xFF);
  frame += std::string(2, '\0') + text;
  std::string tag("ID3\x03\0\0", 6);
  for (int shift : {21, 14, 7, 0}) tag += char(frame.size() >> shift & 0x7F);  // syncsafe
  tag += frame;
  return std::vector<std::uint8_t>(tag.begin(), tag.end());
}

// Files of forms our decoders do not read go to the platform decoder, tags in front or not,
// and nothing is said of a decoder failing: there they read whole.
TEST_F(DecodeKitCodec, WhatIsLeftToThePlatformDecoderIsLeftUnreadAndUntold) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  const QString song = dir_->filePath("song of 3 s.wav");
  ASSERT_TRUE(RunEncoder(
      "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=220:d=3", "-f", "lavfi", "-i",
                 "sine=f=330:d=3", "-filter_complex", "amerge=inputs=2", song}));
  const auto made = [&](const QString& name, const QStringList& arguments) {
    const QString path = dir_->filePath(name);
    EXPECT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", song} + arguments + QStringList{path}))
        << name.toStdString();
    return ReadBytes(path);
  };
  const auto tagged = [](std::vector<std::uint8_t> bytes) {
    const std::vector<std::uint8_t> tag = Id3v23Title("A song");
    bytes.insert(bytes.begin(), tag.begin(), tag.end());
    return bytes;
  };
  const std::vector<std::uint8_t> mono =
      made("mono.aac", {"-ac", "1", "-ar", "16000", "-c:a", "aac", "-f", "adts"});
  const std::vector<std::uint8_t> stereo =
      made("stereo.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"});
  const std::vector<std::uint8_t> m4a = made("song.m4a", {"-c:a", "aac"});
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"mono 16 kHz ADTS with an ID3v2.3 title.aac", tagged(mono)},
      {"stereo 128 kbps ADTS with an ID3v2.3 title.aac", tagged(stereo)},
      {"AC-3 with an ID3v2.3 title.ac3", tagged(made("song.ac3", {"-c:a", "ac3"}))},
      {"M4A with an ID3v2.3 title.m4a", tagged(m4a)},
      // Named as our decoder's: it is tried, and declines.
      {"an M4A named.mp3", m4a},
  };
  decodekit::DecoderTable kit;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ASSERT_GT(bytes.size(), 2000u);
    const QString path = dir_->filePath(QString("case ") + name);
    WriteBytes(path, bytes);
    decodekit::DecodedAudio decoded;
    testing::internal::CaptureStderr();
    kit.Load(&decoded, path.toStdString());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(decoded.channel_count, 0);
    EXPECT_FALSE(decoded.rejected) << decoded.rejection;
    EXPECT_EQ(said, "");
  }
}
