// MP3 files through the real program: told cut only where their music is plainly missing, and
// of frames of several formats, the format that plays longest read as the song.
#include "HostileFilesEncoders.h"

using namespace hostilefiles_encoders;

// An MP3 is told cut only where its music is plainly missing: a file that stops inside a
// frame of its stream, or short of the frame count it announces, or whose frames give way to
// more zeros than a writer pads with or to a page of text. A writer's few zeros and tags of
// any kind after the last frame, tags between two songs joined, bytes between two frames and
// a broken tag header in front cost it nothing: the music is transcribed as long as the
// song, and nothing is said. Of frames of several formats, the format that plays longest is
// the song, wherever the others lie: it is transcribed, and the others are passed over and
// said where they play for more than a tenth of a second in all.
TEST_F(HostileFiles, AnMp3IsToldCutOnlyWhereItsMusicIsMissing) {
  for (const char* program : {"lame", "ffmpeg"}) {
    QProcess probe;
    probe.start(program, {"-version"});
    ASSERT_TRUE(probe.waitForStarted(30000) && probe.waitForFinished(kToolBoundMs))
        << program << " is not installed (scripts/install-deps.sh)";
  }
  using Bytes = std::vector<char>;
  const auto encoded = [this](const QString& name, QStringList arguments) {
    QProcess lame;
    lame.start("lame", QStringList{"--quiet", "-b", "128"} + arguments +
                           QStringList{In("song.wav"), In(name)});
    EXPECT_TRUE(lame.waitForFinished(kToolBoundMs) && lame.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  const Bytes uncounted = encoded("uncounted.mp3", {"-t"});
  const Bytes counted = encoded("counted.mp3", {});
  const Bytes other_rate = encoded("48000.mp3", {"-t", "--resample", "48"});
  // A song of three seconds (the first second again after the end) and four seconds of a
  // stereo tone at 22050 Hz, each encoded as the fault was met.
  Bytes longer_wav = SongWav();
  longer_wav.insert(longer_wav.end(), longer_wav.begin() + 44,
                    longer_wav.begin() + 44 + 2 * kRate);
  Put(longer_wav, 4, uint32_t(longer_wav.size() - 8), 4);
  Put(longer_wav, 40, uint32_t(longer_wav.size() - 44), 4);
  const int tone_rate = 22050;
  Bytes tone_wav = SongWav();
  tone_wav.resize(44 + std::size_t(tone_rate) * 4 * 4);
  Put(tone_wav, 4, uint32_t(tone_wav.size() - 8), 4);
  Put(tone_wav, 22, 2, 2);
  Put(tone_wav, 24, uint32_t(tone_rate), 4);
  Put(tone_wav, 28, uint32_t(tone_rate) * 4, 4);
  Put(tone_wav, 32, 4, 2);
  Put(tone_wav, 40, uint32_t(tone_wav.size() - 44), 4);
  for (int i = 0; i < tone_rate * 4; ++i) {
    const double t = double(i) / tone_rate;
    const uint32_t v = uint32_t(int16_t(9000 * std::sin(2 * M_PI * 440 * t))) & 0xFFFF;
    Put(tone_wav, 44 + std::size_t(i) * 4, v, 2);
    Put(tone_wav, 46 + std::size_t(i) * 4, v, 2);
  }
  const auto lame = [this](const QString& wav, const Bytes& bytes, const QString& kbps) {
    EXPECT_TRUE(WriteFile(In(wav + ".wav"), bytes));
    QProcess process;
    process.start("lame", {"--quiet", "-t", "-b", kbps, In(wav + ".wav"), In(wav + ".mp3")});
    EXPECT_TRUE(process.waitForFinished(kToolBoundMs) && process.exitCode() == 0) << wav.toStdString();
    return ReadFile(In(wav + ".mp3"));
  };
  const Bytes longer = lame("longer", longer_wav, "160");
  const Bytes tone = lame("tone", tone_wav, "64");
  // The longer song's first second, and it in layer II, as ffmpeg writes it.
  Bytes one_wav(longer_wav.begin(), longer_wav.begin() + 44 + 2 * kRate);
  Put(one_wav, 4, uint32_t(one_wav.size() - 8), 4);
  Put(one_wav, 40, uint32_t(one_wav.size() - 44), 4);
  const Bytes one = lame("one", one_wav, "160");
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", In("longer.wav"), "-c:a", "mp2", "-b:a", "96k",
                          "-f", "mp2", In("layer2.mp2")});
  ASSERT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0);
  const Bytes layer2 = ReadFile(In("layer2.mp2"));
  QProcess ffmpeg_mp3;
  ffmpeg_mp3.start("ffmpeg", {"-v", "error", "-y", "-i", In("song.wav"), "-c:a", "libmp3lame", "-b:a", "128k",
                              "-write_xing", "0", In("ffmpeg.mp3")});
  ASSERT_TRUE(ffmpeg_mp3.waitForFinished(kToolBoundMs) && ffmpeg_mp3.exitCode() == 0);
  const Bytes ffmpeg_uncounted = ReadFile(In("ffmpeg.mp3"));
  const std::vector<std::size_t> frames = testfiles::Mp3FrameStarts(uncounted, 128);
  const std::vector<std::size_t> counted_frames = testfiles::Mp3FrameStarts(counted, 128);
  const std::vector<std::size_t> other_frames = testfiles::Mp3FrameStarts(other_rate, 128);
  const std::vector<std::size_t> longer_frames = testfiles::Mp3FrameStarts(longer, 160);
  const std::vector<std::size_t> tone_frames = testfiles::Mp3FrameStarts(tone, 64);
  ASSERT_GT(frames.size(), 70u);
  ASSERT_GT(counted_frames.size(), 70u);
  ASSERT_GT(other_frames.size(), 30u);
  ASSERT_GT(longer_frames.size(), 110u);
  ASSERT_GT(tone_frames.size(), 150u);
  const std::vector<std::size_t> one_frames = testfiles::Mp3FrameStarts(one, 160);
  const std::vector<std::size_t> layer2_frames = testfiles::Mp3FrameStarts(layer2, 96);
  ASSERT_GT(one_frames.size(), 36u);
  ASSERT_GT(layer2_frames.size(), 100u);
  const auto joined = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const auto part = [](const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to));
  };
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  const auto syncsafe = [](std::size_t n) {
    return Bytes{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F), char(n >> 7 & 0x7F), char(n & 0x7F)};
  };
  const auto foreign = [&](int count) { return part(other_rate, other_frames[10], other_frames[10 + count]); };
  // A frame of the tone plays as long as one of the song: 576 samples at 22050 Hz.
  const auto tone_run = [&](std::size_t count) {
    return part(tone, tone_frames[10], tone_frames[10 + count]);
  };
  const std::size_t longer_middle = longer_frames[longer_frames.size() / 2];
  const auto longer_split = [&](const Bytes& run) {
    return joined(
        {part(longer, 0, longer_middle), run, part(longer, longer_middle, longer.size())});
  };
  const std::size_t middle = frames[40];
  const auto layer2_run = [&](std::size_t count) {
    return part(layer2, layer2_frames[10], layer2_frames[10 + count]);
  };
  const std::size_t one_middle = one_frames[one_frames.size() / 2];
  // 0.76 s of the longer song, a run, and its next 0.76 s.
  const auto song_around = [&](const Bytes& between) {
    return joined({part(longer, 0, longer_frames[29]), between,
                   part(longer, longer_frames[29], longer_frames[58])});
  };
  // A title frame of 12 KB in an ID3v2.4 tag with its footer, as a tagger appends it.
  const Bytes title = joined({text("TIT2"), syncsafe(12001), Bytes(2, '\0'), Bytes(1, '\3'), Bytes(12000, 'x')});
  const Bytes appended_id3 = joined({text(std::string("ID3\x04\0\x10", 6)), syncsafe(title.size()), title,
                                     text(std::string("3DI\x04\0\x10", 6)), syncsafe(title.size())});
  // An ID3v2.4 tag of size bytes in all, a title and zeros, as a tagger pads it to a round size.
  const auto padded_id3 = [&](std::size_t size) {
    const Bytes frame = joined({text("TIT2"), syncsafe(12), Bytes(2, '\0'), Bytes(1, '\3'), text("Second song")});
    Bytes tag = joined({text(std::string("ID3\x04\0\0", 6)), syncsafe(size - 10), frame});
    tag.resize(size, '\0');
    return tag;
  };
  // A Lyrics3v2 block of 12 KB of lyrics, then the ID3v1 tag it comes with.
  const Bytes lyrics = joined({text("LYRICSBEGININD00003110LYR12000"), Bytes(12000, 'l')});
  const std::string lyrics_size = QString("%1").arg(qulonglong(lyrics.size()), 6, 10, QChar('0')).toStdString();
  const Bytes lyrics_block = joined({lyrics, text(lyrics_size + "LYRICS200"), text("TAG" + std::string(125, ' '))});
  const Bytes zeroed = joined({part(uncounted, 0, frames[frames.size() / 2]),
                               Bytes(uncounted.size() - frames[frames.size() / 2], '\0')});
  const Bytes counted_zeroed = joined({part(counted, 0, counted_frames[counted_frames.size() / 2]),
                                       Bytes(counted.size() - counted_frames[counted_frames.size() / 2], '\0')});
  // A proxy's page of 1.5 KB, as it writes it where the connection was lost.
  std::string page = "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>\n";
  while (page.size() < 1500) page += "<p>The proxy received an invalid response from the server.</p>\n";
  page += "</body></html>\n";
  const auto cut_at = [&](int percent) { return part(uncounted, 0, uncounted.size() * std::size_t(percent) / 100); };
  const std::size_t piece = 16384;
  const Bytes piece_zeroed = joined({part(uncounted, 0, piece), Bytes(uncounted.size() - piece, '\0')});
  const Bytes lyrics_v1 =
      joined({text("LYRICSBEGIN"), Bytes(3000, 'l'), text("LYRICSEND"), text("TAG" + std::string(125, ' '))});
  const auto noise = [](std::size_t size) {
    Bytes bytes(size);
    std::uint32_t x = 1987;
    for (char& b : bytes) b = char((x = x * 1664525u + 1013904223u) >> 24);
    return bytes;
  };
  // A cover of 300 KB in the second song's tag.
  Bytes picture_tag = padded_id3(300100);
  const Bytes picture = noise(300000);
  std::copy(picture.begin(), picture.end(), picture_tag.begin() + 100);
  const int frame_ms = 1152 * 1000 / kRate;  // 26
  const char kMidStream[] = "The file ends after *.* s, in the middle of its stream: the rest is missing.";
  const char kShortOfCount[] = "The file ends after *.* s of the 2.0 s it announces.";
  const char kReckoned[] =
      "The file ends after 1.0 s, in the middle of its stream: about 1.0 s more are missing, "
      "reckoned from its size.";
  // Where frames of another format lay, what of the song was read and what was passed over,
  // to a tenth of a second; "*.*" for any.
  const QString in_front = "in front of its song";
  const QString between = "between parts of its song";
  const QString after = "after its song";
  const auto and_ = [](const QString& a, const QString& b) { return a + " and " + b; };
  const auto passed_over = [](const QString& where, const char* read, const char* left) {
    return QString("The file holds audio of another format %1: %2 s of its song were read, and %3 s of the "
                   "other format passed over.")
        .arg(where, read, left);
  };
  // The song in stereo, each sample in both channels, at the mono song's rate and bit rate.
  const Bytes song_wav = SongWav();
  Bytes stereo_wav(song_wav.begin(), song_wav.begin() + 44);
  for (std::size_t i = 44; i + 1 < song_wav.size(); i += 2)
    stereo_wav.insert(stereo_wav.end(), {song_wav[i], song_wav[i + 1], song_wav[i], song_wav[i + 1]});
  Put(stereo_wav, 4, uint32_t(stereo_wav.size() - 8), 4);
  Put(stereo_wav, 22, 2, 2);
  Put(stereo_wav, 28, kRate * 4, 4);
  Put(stereo_wav, 32, 4, 2);
  Put(stereo_wav, 40, uint32_t(stereo_wav.size() - 44), 4);
  const Bytes stereo = lame("stereo", stereo_wav, "128");
  struct Case {
    const char* name;
    Bytes bytes;
    int exit_code;
    QString reason;
    int frames_kept;  // of the song's: all, unchecked, 0 when refused
    bool transcribed;  // a score is written too
  };
  const int all = -1;
  const int unchecked = -2;
  const Case cases[] = {
      {"2,000 zero bytes after frame 40", joined({part(uncounted, 0, middle), Bytes(2000, '\0'),
                                                  part(uncounted, middle, uncounted.size())}),
       0, "", all, true},
      {"2,000 zero bytes after frame 40, with a frame count",
       joined({part(counted, 0, counted_frames[40]), Bytes(2000, '\0'),
               part(counted, counted_frames[40], counted.size())}),
       0, "", all, true},
      // Zeros from the last frame's end are a copy's, rounded up to its cluster, however many:
      // a download's begin at a piece boundary, mostly inside a frame.
      {"20 KB of zero bytes after it", joined({uncounted, Bytes(20000, '\0')}), 0, "", all, false},
      {"100 KB of zero bytes after it", joined({uncounted, Bytes(100000, '\0')}), 0, "", all, false},
      {"512 zero bytes after it", joined({uncounted, Bytes(512, '\0')}), 0, "", all, false},
      {"2,048 zero bytes after it", joined({uncounted, Bytes(2048, '\0')}), 0, "", all, false},
      {"a Lyrics3 block of version 1 and an ID3v1 tag after it", joined({uncounted, lyrics_v1}), 0, "", all,
       false},
      // Its length reckoned from the zeros' bytes, as nothing in it names one.
      {"zeros from its second piece of 16 KiB to the end", piece_zeroed, 1, kReckoned, unchecked, true},
      {"ffmpeg's song without a frame count, zeros from its second piece of 16 KiB to the end",
       joined({part(ffmpeg_uncounted, 0, piece), Bytes(ffmpeg_uncounted.size() - piece, '\0')}), 1,
       kReckoned, unchecked, false},
      {"ffmpeg's song without a frame count and 2,048 zero bytes after it",
       joined({ffmpeg_uncounted, Bytes(2048, '\0')}), 0, "", unchecked, false},
      {"a proxy's page after a cut at 31 %", joined({cut_at(31), text(page)}), 1, kMidStream, unchecked, true},
      {"a proxy's page after a cut at 52 %", joined({cut_at(52), text(page)}), 1, kMidStream, unchecked, false},
      {"a proxy's page after a cut at 77 %", joined({cut_at(77), text(page)}), 1, kMidStream, unchecked, false},
      // At its one bit rate, a hole's bytes are its time: 8 KiB of 128 kbit/s play 0.51 s.
      {"8 KiB of zeros over its frames from 8 KiB",
       joined({part(uncounted, 0, 8192), Bytes(8192, '\0'), part(uncounted, 16384, uncounted.size())}), 1,
       "The file is damaged in the middle of its stream: 1.5 s were read, without 0.5 s of its music that "
       "could not be decoded.",
       unchecked, true},
      // How many frames went with a range nothing says, but the frame before it is cut short;
      // a frame count tells how much is missing.
      {"a quarter into frame 30 to half into frame 50 gone",
       joined({part(uncounted, 0, frames[30] + 100), part(uncounted, frames[50] + 200, uncounted.size())}), 1,
       "The file is damaged in the middle of its stream: *.* s were read, and some of its music is missing at "
       "0.8 s.",
       unchecked, true},
      // The frame before the range left whole, the rest of the frame it ends in after it: the
      // frames' padding shifts by those that went.
      {"frames 30 to half into frame 50 gone",
       joined({part(uncounted, 0, frames[30]), part(uncounted, frames[50] + 200, uncounted.size())}), 1,
       "The file is damaged in the middle of its stream: *.* s were read, and some of its music is missing at "
       "0.8 s.",
       unchecked, true},
      {"a quarter into frame 30 to half into frame 50 gone, with a frame count",
       joined({part(counted, 0, counted_frames[30] + 100),
               part(counted, counted_frames[50] + 200, counted.size())}),
       1, kShortOfCount, unchecked, false},
      {"an ID3v2.4 tag with its footer after it", joined({uncounted, appended_id3}), 0, "", all, false},
      // Frames of 417.96 bytes: the second song's tags are as long as 4, 10 and 16 of them.
      {"two songs joined, the second with a tag padded to 4 frames",
       joined({uncounted, padded_id3(1672), uncounted}), 0, "", unchecked, false},
      {"two songs joined, the second with a tag padded to 10 frames",
       joined({uncounted, padded_id3(4180), uncounted}), 0, "", unchecked, true},
      {"two songs joined, the second with a tag padded to 16 frames",
       joined({uncounted, padded_id3(6687), uncounted}), 0, "", unchecked, false},
      {"two songs joined, the second with a tag holding a cover of 300 KB",
       joined({uncounted, picture_tag, uncounted}), 0, "", unchecked, false},
      // Most of the file is no audio of any format: what it holds of the song is a sliver.
      {"its first 10 frames, then 330 KB of no pattern", joined({part(uncounted, 0, frames[10]), noise(330000)}),
       1, kMidStream, 10, false},
      {"a Lyrics3v2 block after it", joined({uncounted, lyrics_block}), 0, "", all, false},
      // From a frame's end that is no piece boundary: a copy's zeros.
      {"its second half zeros", zeroed, 0, "", int(frames.size() / 2), false},
      {"4 frames (96 ms) of 48000 Hz in front", joined({foreign(4), uncounted}), 0, "", all, false},
      {"5 frames (0.12 s) of 48000 Hz in front", joined({foreign(5), uncounted}), 1,
       passed_over(in_front, "2.0", "0.1"), all, false},
      {"10 frames of 48000 Hz in front", joined({foreign(10), uncounted}), 1,
       passed_over(in_front, "2.0", "0.2"), all, true},
      {"5 frames of 48000 Hz after frame 40",
       joined({part(uncounted, 0, middle), foreign(5), part(uncounted, middle, uncounted.size())}), 1,
       passed_over(between, "2.0", "0.1"), all, true},
      {"10 frames of 48000 Hz after frame 40",
       joined({part(uncounted, 0, middle), foreign(10), part(uncounted, middle, uncounted.size())}), 1,
       passed_over(between, "2.0", "0.2"), all, false},
      {"10 frames of 48000 Hz after it", joined({uncounted, foreign(10)}), 1,
       passed_over(after, "2.0", "0.2"), all, false},
      {"10 frames of 48000 Hz after it, then an ID3v1 tag",
       joined({uncounted, foreign(10), text("TAG" + std::string(125, ' '))}), 1,
       passed_over(after, "2.0", "0.2"), all, false},
      {"4 frames of 48000 Hz in front and 4 of the tone after frame 40",
       joined({foreign(4), part(uncounted, 0, middle), tone_run(4),
               part(uncounted, middle, uncounted.size())}),
       1, passed_over(and_(in_front, between), "*.*", "0.2"), all, true},
      {"the same, cut inside frame 60",
       joined({foreign(4), part(uncounted, 0, middle), tone_run(4),
               part(uncounted, middle, frames[60] + 200)}),
       1, kMidStream, 60, true},
      {"an ID3v2 header of version 5 claiming 16 KB in front",
       joined({text(std::string("ID3\x05\0\0\0\0\x7F\x7F", 10)), uncounted}), 0, "", all, false},
      {"an ID3v2 header with size bytes ff ff in front",
       joined({text(std::string("ID3\x04\0\0\0\0\xFF\xFF", 10)), uncounted}), 0, "", all, false},
      {"cut inside frame 40", part(uncounted, 0, middle + 200), 1, kMidStream, 40, true},
      {"cut in half, with a frame count", part(counted, 0, counted.size() / 2), 1, kShortOfCount, unchecked, true},
      {"its second half zeros, with a frame count", counted_zeroed, 1, kShortOfCount, unchecked, true},
      // Two songs of one length: one of them is read, and the other said.
      {"two songs of 44100 and 48000 Hz joined", joined({uncounted, other_rate}), 1,
       passed_over(in_front, "2.0", "2.0"), unchecked, false},
      {"the song and twice the 48000 Hz song joined", joined({uncounted, other_rate, other_rate}),
       1, passed_over(in_front, "4.1", "2.0"), unchecked, false},
      {"a 3 s song split at its middle frame by 80 frames (2.09 s) of a 22050 Hz tone",
       longer_split(tone_run(80)), 1, passed_over(between, "3.0", "2.1"), unchecked, true},
      {"a 3 s song with 40 frames of the tone in front and 40 after it",
       joined({tone_run(40), longer, tone_run(40)}), 1, passed_over(and_(in_front, after), "3.0", "2.1"), unchecked,
       false},
      {"a 3 s song with 36 frames of the tone in front and 36 after it",
       joined({tone_run(36), longer, tone_run(36)}), 1, passed_over(and_(in_front, after), "3.0", "1.9"), unchecked,
       false},
      {"a 3 s song split at its middle frame by 40 frames (1.04 s) of the tone",
       longer_split(tone_run(40)), 1, passed_over(between, "3.0", "1.0"), unchecked, false},
      {"5 frames of the tone in front, after frame 40 and after it",
       joined({tone_run(5), part(uncounted, 0, middle), tone_run(5),
               part(uncounted, middle, uncounted.size()), tone_run(5)}),
       1, passed_over(and_(and_(in_front, between), after), "2.0", "0.4"), all, false},
      {"a 3 s song of layer III split at its middle frame by 80 frames (2.09 s) of layer II",
       longer_split(layer2_run(80)), 1, passed_over(between, "3.0", "2.1"), unchecked, true},
      {"80 frames (2.09 s) of layer II in front of a 3 s song of layer III",
       joined({layer2_run(80), longer}), 1, passed_over(in_front, "3.0", "2.1"), unchecked, false},
      // The tone plays longer than the song: it is what the file holds most of.
      {"the 2 s song split at frame 40 by the 80 frames of the tone",
       joined({part(uncounted, 0, middle), tone_run(80),
               part(uncounted, middle, uncounted.size())}),
       1, passed_over(and_(in_front, after), "2.1", "2.0"), 80, false},
      {"a 1 s song split at its middle frame by 57 frames (1.49 s) of the tone",
       joined({part(one, 0, one_middle), tone_run(57), part(one, one_middle, one.size())}), 1,
       passed_over(and_(in_front, after), "1.5", "1.0"), 57, true},
      {"0.76 s of a song, 69 frames (1.80 s) of the tone and 0.76 s of the song",
       song_around(tone_run(69)), 1, passed_over(and_(in_front, after), "1.8", "1.5"), 69, false},
      {"the same with 300 zero bytes after the first 0.76 s",
       song_around(joined({Bytes(300, '\0'), tone_run(69)})), 1, passed_over(and_(in_front, after), "1.8", "1.5"), 69,
       false},
      // Frames of the song's rate and bit rate but of another channel count: another format.
      {"the song in stereo and the 1 s song in mono joined", joined({stereo, one}), 1,
       passed_over(after, "2.0", "1.0"), unchecked, true},
      {"the 1 s song in mono and the song in stereo joined", joined({one, stereo}), 1,
       passed_over(in_front, "2.0", "1.0"), unchecked, false},
  };
  const Outcome whole = RunProgram({"-a", In("uncounted.mp3"), "-l"});
  ExpectOutcome(whole, 0, "", "the whole song");
  const QStringList whole_lines = whole.out.filter("AUDIO_LENGTH=");
  ASSERT_FALSE(whole_lines.isEmpty());
  const int whole_ms = QString(whole_lines.last()).remove("AUDIO_LENGTH=").remove(" ms").toInt();
  ASSERT_GT(whole_ms, 1900);
  for (const Case& c : cases) {
    const QString path = In("damaged.mp3");
    ASSERT_TRUE(WriteFile(path, c.bytes));
    // The length run says what is said as the transcription would, and exits the same.
    const Outcome r = RunProgram({"-a", path, "-l"});
    ExpectOutcome(r, c.exit_code, c.reason, c.name);
    if (c.exit_code == 0) {
      EXPECT_TRUE(r.out.filter("The file ends").isEmpty()) << c.name << ": " << r.out.join('\n').toStdString();
    }
    // Told once: a file told cut is not told again for what it lacks.
    for (const char* told : {"could not be decoded", "passed over"}) {
      if (!c.reason.contains(told)) {
        EXPECT_TRUE(r.out.filter(told).isEmpty()) << c.name << ": " << r.out.join('\n').toStdString();
      }
    }
    const QStringList lines = r.out.filter("AUDIO_LENGTH=");
    const int ms = lines.isEmpty() ? -2 : QString(lines.last()).remove("AUDIO_LENGTH=").remove(" ms").toInt();
    if (c.frames_kept == all) {
      EXPECT_NEAR(ms, whole_ms, 2 * frame_ms) << c.name;
    } else if (c.frames_kept == 0) {
      EXPECT_EQ(ms, -1) << c.name;
    } else if (c.frames_kept > 0) {
      EXPECT_NEAR(ms, c.frames_kept * 1152 * 1000 / kRate, 2 * frame_ms) << c.name;
    }
    if (c.transcribed) {
      QFile::remove(Out("damaged.xml"));
      const Outcome scored = RunProgram({"-a", path, "-x", Out("damaged.xml")});
      ExpectOutcome(scored, c.exit_code, c.reason, c.name);
      EXPECT_GT(QFileInfo(Out("damaged.xml")).size(), 0) << c.name;
    }
  }
}
