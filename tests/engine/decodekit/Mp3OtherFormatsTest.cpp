// MP3 files whose frames are of more than one format: the format that plays longest is the
// song, and the frames of another format passed over are told where they lie.
#include "Mp3DamageFixture.h"

#include <utility>

#include "engine/audio/AnnouncedAudio.h"
#include "common/Mp3FrameStarts.h"

using namespace mp3damage;

namespace {

// Count frames of an encoded file, from its eleventh on.
Bytes RunOf(const Bytes& mp3, const std::vector<std::size_t>& starts, std::size_t count) {
  return Bytes(mp3.begin() + std::ptrdiff_t(starts[10]),
               mp3.begin() + std::ptrdiff_t(starts[10 + count]));
}

}  // namespace

// A file whose frames are of more than one format holds its song in the format that plays
// longest, wherever the others lie, whatever their lengths and whatever lies between: that
// one is decoded, and every run of another format is passed over and said where they play for
// more than a tenth of a second in all. Two songs of different formats joined end to end keep
// the longer; so does a song beside runs of a tone at another rate, of another layer at its
// own rate, or of a song at 48000 Hz.
TEST_F(Mp3Damage, TheFormatThatPlaysLongestIsTheSong) {
  ASSERT_TRUE(HaveProgram("lame")) << "lame is not installed (scripts/install-deps.sh)";
  ASSERT_TRUE(HaveProgram("ffmpeg")) << "ffmpeg is not installed (scripts/install-deps.sh)";
  const Bytes second = Encoded("second", 16000, false);
  // A frame of the tone (576 samples at 22050 Hz) plays as long as one of the songs.
  const Bytes tone = Encoded("tone", 22050, 4, {"-t", "-b", "64"});
  const std::vector<std::size_t> tone_frames = testfiles::Mp3FrameStarts(tone, 64);
  ASSERT_GT(tone_frames.size(), 150u);
  const auto tone_run = [&](std::size_t count) { return RunOf(tone, tone_frames, count); };
  struct Song {
    Bytes bytes;
    std::vector<std::size_t> frames;
  };
  const auto song_of = [&](int seconds) {
    Song song{Encoded(QString("song%1").arg(seconds), kRate, seconds, {"-t", "-b", "160"}), {}};
    song.frames = testfiles::Mp3FrameStarts(song.bytes, 160);
    EXPECT_GT(song.frames.size(), std::size_t(seconds * kRate / kFrameSamples));
    return song;
  };
  const Song one = song_of(1);
  const Song three = song_of(3);
  const Song six = song_of(6);
  // Layer II frames of the song's rate and channels, 1152 samples each, as ffmpeg writes them.
  const QString layer2 = dir_.filePath("layer2.mp2");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", dir_.filePath("song3.wav"), "-c:a",
                                    "mp2", "-b:a", "192k", "-f", "mp2", layer2}));
  const Bytes layer2_bytes = ReadBytes(layer2);
  const std::vector<std::size_t> layer2_frames = testfiles::Mp3FrameStarts(layer2_bytes, 192);
  ASSERT_GT(layer2_frames.size(), 100u);
  const auto layer2_run = [&](std::size_t count) {
    return RunOf(layer2_bytes, layer2_frames, count);
  };
  // Frames of 16000 Hz, 576 samples each: 36 ms.
  const std::vector<std::size_t> second_frames = testfiles::Mp3FrameStarts(second, 128);
  ASSERT_GT(second_frames.size(), 20u);
  const auto low_run = [&](std::size_t count) { return RunOf(second, second_frames, count); };
  // Frames of a song at 48000 Hz, 1152 samples each: 24 ms.
  const Bytes high = Encoded("high", 48000, 2, {"-t", "-b", "128"});
  const std::vector<std::size_t> high_frames = testfiles::Mp3FrameStarts(high, 128);
  ASSERT_GT(high_frames.size(), 40u);
  const auto high_run = [&](std::size_t count) { return RunOf(high, high_frames, count); };
  const auto joined = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // The first frames of a song, a run of other frames, and its next frames.
  const auto pieces = [](const Song& song, std::size_t frames, std::initializer_list<Bytes> between) {
    Bytes bytes(song.bytes.begin(), song.bytes.begin() + std::ptrdiff_t(song.frames[frames]));
    for (const Bytes& part : between) bytes.insert(bytes.end(), part.begin(), part.end());
    bytes.insert(bytes.end(), song.bytes.begin() + std::ptrdiff_t(song.frames[frames]),
                 song.bytes.begin() + std::ptrdiff_t(song.frames[2 * frames]));
    return bytes;
  };
  // The song with a run put in at each of the given frames.
  const auto with_runs = [](const Bytes& song, const std::vector<std::size_t>& frames,
                            std::vector<std::pair<std::size_t, Bytes>> runs) {
    Bytes bytes;
    std::size_t from = 0;
    for (const auto& run : runs) {
      const std::size_t at = run.first < frames.size() ? frames[run.first] : song.size();
      bytes.insert(bytes.end(), song.begin() + std::ptrdiff_t(from),
                   song.begin() + std::ptrdiff_t(at));
      bytes.insert(bytes.end(), run.second.begin(), run.second.end());
      from = at;
    }
    bytes.insert(bytes.end(), song.begin() + std::ptrdiff_t(from), song.end());
    return bytes;
  };
  const auto song_with = [&](const Song& song, std::vector<std::pair<std::size_t, Bytes>> runs) {
    return with_runs(song.bytes, song.frames, std::move(runs));
  };
  const std::size_t n = three.frames.size();
  const std::size_t half = n / 2;
  const std::size_t quarter = n / 4;
  const double song_frame = double(kFrameSamples) / kRate;  // so is a frame of the tone
  const double low_frame = 576.0 / 16000;
  const double high_frame = double(kFrameSamples) / 48000;
  struct Case {
    const char* name;
    Bytes bytes;
    int rate;            // of the song kept
    double kept;         // its seconds
    double passed_over;  // the seconds said to be left out, 0 where nothing is said
  };
  const double three_s = double(n) * song_frame;
  const double six_s = double(six.frames.size()) * song_frame;
  const Case cases[] = {
      {"a 3 s song and a 4 s song of 16000 Hz joined", joined({three.bytes, second}), 16000,
       double(second_frames.size()) * low_frame, three_s},
      {"the 4 s song of 16000 Hz and the 3 s song joined", joined({second, three.bytes}), 16000,
       double(second_frames.size()) * low_frame, three_s},
      {"a 3 s song split at its middle frame by 80 frames (2.09 s) of a 22050 Hz tone",
       song_with(three, {{half, tone_run(80)}}), kRate, three_s, 80 * song_frame},
      {"a 6 s song split at its middle frame by the 80 frames",
       song_with(six, {{six.frames.size() / 2, tone_run(80)}}), kRate, six_s, 80 * song_frame},
      {"a 3 s song with 40 frames of the tone in front and 40 after it",
       song_with(three, {{0, tone_run(40)}, {n, tone_run(40)}}), kRate, three_s, 80 * song_frame},
      {"a 3 s song with 40 frames of the tone at its first quarter and 40 at its third",
       song_with(three, {{quarter, tone_run(40)}, {3 * quarter, tone_run(40)}}), kRate, three_s,
       80 * song_frame},
      {"a 3 s song with 36 frames of the tone in front and 36 after it",
       song_with(three, {{0, tone_run(36)}, {n, tone_run(36)}}), kRate, three_s, 72 * song_frame},
      {"a 3 s song with 36 frames of the tone at its first quarter and 36 at its third",
       song_with(three, {{quarter, tone_run(36)}, {3 * quarter, tone_run(36)}}), kRate, three_s,
       72 * song_frame},
      {"a 6 s song split at its middle frame by 70 frames (1.83 s) of the tone",
       song_with(six, {{six.frames.size() / 2, tone_run(70)}}), kRate, six_s, 70 * song_frame},
      {"a 3 s song with 5 frames of the tone in front, at its middle frame and after it",
       song_with(three, {{0, tone_run(5)}, {half, tone_run(5)}, {n, tone_run(5)}}), kRate, three_s,
       15 * song_frame},
      {"a 3 s song with 10 frames (0.24 s) of a 48000 Hz song in front",
       joined({high_run(10), three.bytes}), kRate, three_s, 10 * high_frame},
      {"a 3 s song with 5 frames (0.12 s) of the 48000 Hz song at its middle frame",
       song_with(three, {{half, high_run(5)}}), kRate, three_s, 5 * high_frame},
      {"a 3 s song with 30 frames of the 48000 Hz song after it",
       joined({three.bytes, high_run(30)}), kRate, three_s, 30 * high_frame},
      {"a 3 s song of layer III split at its middle frame by 80 frames of layer II",
       song_with(three, {{half, layer2_run(80)}}), kRate, three_s, 80 * song_frame},
      {"a 3 s song of layer III with 80 frames of layer II after it",
       song_with(three, {{n, layer2_run(80)}}), kRate, three_s, 80 * song_frame},
      {"80 frames of layer II in front of a 3 s song of layer III",
       joined({layer2_run(80), three.bytes}), kRate, three_s, 80 * song_frame},
      {"a 3 s song of layer II split at its middle frame by 40 frames of layer III",
       with_runs(layer2_bytes, layer2_frames, {{layer2_frames.size() / 2, pieces(three, 20, {})}}),
       kRate, double(layer2_frames.size()) * song_frame, 40 * song_frame},
      {"a 1 s song of layer III and the 3 s song in layer II joined",
       joined({one.bytes, layer2_bytes}), kRate, double(layer2_frames.size()) * song_frame,
       double(one.frames.size()) * song_frame},
      // The tone plays longer than the song: it is what the file holds most of.
      {"a 1 s song split at its middle frame by 57 frames (1.49 s) of the tone",
       song_with(one, {{one.frames.size() / 2, tone_run(57)}}), 22050, 57 * song_frame,
       double(one.frames.size()) * song_frame},
      {"0.76 s of a song, 69 frames (1.80 s) of the tone and 0.76 s of the song",
       pieces(three, 29, {tone_run(69)}), 22050, 69 * song_frame, 58 * song_frame},
      {"the same with 300 zero bytes after the first 0.76 s",
       pieces(three, 29, {Bytes(300, 0), tone_run(69)}), 22050, 69 * song_frame, 58 * song_frame},
      // Each other format plays shorter than the song, though all of them together play longer.
      {"a 1 s song with 30 frames of 48000 Hz in front, 30 of the tone inside and 30 of layer II "
       "after it",
       song_with(one, {{0, high_run(30)},
                       {one.frames.size() / 2, tone_run(30)},
                       {one.frames.size(), layer2_run(30)}}),
       kRate, double(one.frames.size()) * song_frame, 30 * high_frame + 60 * song_frame},
      {"a 3 s song with 2 frames (72 ms) of 16000 Hz at its middle frame",
       song_with(three, {{half, low_run(2)}}), kRate, three_s, 0},
      {"a 3 s song with 4 frames (144 ms) of 16000 Hz at its middle frame",
       song_with(three, {{half, low_run(4)}}), kRate, three_s, 4 * low_frame},
      {"a 3 s song with 4 frames of layer II in front and 4 of 16000 Hz after it",
       song_with(three, {{0, layer2_run(4)}, {n, low_run(4)}}), kRate, three_s,
       4 * song_frame + 4 * low_frame},
      {"a 3 s song with 3 frames of 16000 Hz in front, 300 zero bytes and 3 after it",
       song_with(three, {{0, low_run(3)}, {0, Bytes(300, 0)}, {n, low_run(3)}}), kRate, three_s,
       6 * low_frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::DecodedAudio out = Decode("formats.mp3", c.bytes);
    if (out.sample_rate != c.rate) {
      ADD_FAILURE() << "read at " << out.sample_rate << " Hz: " << out.rejection;
      continue;
    }
    EXPECT_NEAR(Seconds(out), c.kept, 2 * song_frame);
    EXPECT_FALSE(out.cut_off);
    EXPECT_NEAR(out.passed_over_seconds, c.passed_over, 2 * song_frame);
    // The frames counted before the decode are the song's frames that decode.
    const AnnouncedAudio announced = ReadAnnouncedAudio(dir_.filePath("formats.mp3"));
    EXPECT_EQ(announced.sample_rate, c.rate);
    EXPECT_NEAR(AnnouncedSeconds(announced), Seconds(out), 2 * song_frame);
  }
}

// Frames of another format that are passed over are told where they lay against the song
// kept: in front of its first frame, between two of its frames, after its last; damage that
// costs the song's own frames is none of these.
TEST_F(Mp3Damage, FramesOfAnotherFormatAreToldWhereTheyLie) {
  ASSERT_TRUE(HaveProgram("lame")) << "lame is not installed (scripts/install-deps.sh)";
  const Bytes song = Encoded("song", kRate, 3, {"-t", "-b", "160"});
  const std::vector<std::size_t> frames = testfiles::Mp3FrameStarts(song, 160);
  ASSERT_GT(frames.size(), 100u);
  // 2 s of the song in mono, and 0.48 s of it at 48000 Hz.
  const Bytes mono = Encoded("mono", kRate, 2, {"-t", "-b", "128", "-m", "m"});
  const Bytes high = Encoded("high", 48000, 2, {"-t", "-b", "128"});
  const std::vector<std::size_t> high_frames = testfiles::Mp3FrameStarts(high, 128);
  ASSERT_GT(high_frames.size(), 40u);
  const Bytes high_run = RunOf(high, high_frames, 20);
  const auto joined = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const auto split = [&](const Bytes& run) {
    const auto middle = song.begin() + std::ptrdiff_t(frames[frames.size() / 2]);
    return joined({Bytes(song.begin(), middle), run, Bytes(middle, song.end())});
  };
  using decodekit::kAfter;
  using decodekit::kBetween;
  using decodekit::kInFront;
  struct Case {
    const char* name;
    Bytes bytes;
    unsigned places;
  };
  const Case cases[] = {
      {"20 frames of 48000 Hz in front", joined({high_run, song}), kInFront},
      {"20 frames of 48000 Hz at its middle frame", split(high_run), kBetween},
      {"20 frames of 48000 Hz after it", joined({song, high_run}), kAfter},
      {"20 frames of 48000 Hz in front and after it", joined({high_run, song, high_run}), kInFront | kAfter},
      {"20 frames of 48000 Hz in front, at its middle frame and after it", joined({high_run, split(high_run), high_run}),
       kInFront | kBetween | kAfter},
      {"the song in stereo and 2 s of it in mono joined", joined({song, mono}), kAfter},
      {"2 s of it in mono and the song in stereo joined", joined({mono, song}), kInFront},
      {"10,000 bytes of text at its middle frame", split(Text(10000)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const decodekit::DecodedAudio out = Decode("formats.mp3", c.bytes);
    ASSERT_EQ(out.sample_rate, kRate);
    ASSERT_EQ(out.channel_count, kChannels);
    EXPECT_EQ(out.passed_over_seconds > 0, c.places != 0) << out.passed_over_seconds;
    EXPECT_EQ(out.other_format_places, c.places);
    EXPECT_FALSE(out.held_apart);
  }
}
