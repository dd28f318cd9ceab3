#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/DamagedSamples.h"
#include "tests/engine/AudioFixtures.h"

using namespace audiofixtures;

namespace {

std::shared_ptr<decodekit::DecodedAudio> Decoded(int channels, std::vector<float> samples) {
  auto d = std::make_shared<decodekit::DecodedAudio>();
  d->channel_count = channels;
  d->sample_rate = 22050;
  d->samples = std::move(samples);
  return d;
}

struct OggPage {
  std::uint8_t flags;
  std::int64_t granule;
  int packets_ended;  // lacing values below 255
};

// Splits an Ogg stream into its pages (headers only; bodies are skipped).
std::vector<OggPage> Pages(const std::vector<std::uint8_t>& ogg) {
  std::vector<OggPage> pages;
  std::size_t pos = 0;
  while (pos + 27 <= ogg.size() && std::equal(ogg.begin() + pos, ogg.begin() + pos + 4, "OggS")) {
    OggPage page{ogg[pos + 5], 0, 0};
    for (int i = 7; i >= 0; --i) page.granule = page.granule << 8 | ogg[pos + 6 + i];
    const int segments = ogg[pos + 26];
    std::size_t body = 0;
    for (int i = 0; i < segments; ++i) {
      body += ogg[pos + 27 + i];
      if (ogg[pos + 27 + i] < 255) ++page.packets_ended;
    }
    pages.push_back(page);
    pos += 27 + segments + body;
  }
  EXPECT_EQ(pos, ogg.size()) << "bytes after the last page";
  return pages;
}

}  // namespace

TEST(AudioClip, NewClipAndCodecTable) {
  AudioClip clip;
  EXPECT_FALSE(clip.loaded);
  EXPECT_EQ(clip.sample_rate, -1);
  EXPECT_EQ(clip.channel_count, -1);
  EXPECT_EQ(clip.frame_count, -1);
  const std::map<std::int32_t, std::string> codecs{{0, "ogg"},  {1, "wav"}, {2, "wv"}, {3, "flac"},
                                                   {4, "opus"}, {5, "mpc"}, {6, "mp3"}};
  EXPECT_EQ(clip.codec_names, codecs);
  EXPECT_THROW(clip.LoadFromMemory(7, {}), std::out_of_range);
  for (const auto& codec : codecs) {
    SCOPED_TRACE(codec.second);
    EXPECT_FALSE(clip.LoadFromMemory(codec.first, {}));
    EXPECT_FALSE(clip.LoadFromMemory(codec.first, std::vector<std::uint8_t>(100, 0)));
  }
  EXPECT_FALSE(clip.loaded);
  clip.Clear();
  EXPECT_TRUE(clip.codec_names.empty());
}

TEST(AudioClip, SetSamplesScalesByPeakAndDropsPartialFrames) {
  struct Case {
    const char* name;
    int channels;
    std::vector<float> in;
    std::vector<std::int16_t> out;
  };
  const Case cases[] = {
      {"within 0.5 keeps its shape", 1, {0.5f, -0.5f, 0.25f}, {16384, -16384, 8192}},
      // A decoded 16-bit source (s / 32768) comes back sample for sample, not one step lower.
      {"16-bit values exactly", 1, {1.0f / 32768, -1.0f / 32768, 1000.0f / 32768, -32768.0f / 32768},
       {1, -1, 1000, -32768}},
      {"full scale", 1, {1.0f, -1.0f}, {32767, -32768}},
      {"between steps rounds", 1, {0.6f / 32768, -0.4f / 32768}, {1, 0}},
      {"peak 2.0 is normalised", 1, {2.0f, -1.0f}, {32767, -16384}},
      {"partial last frame dropped", 2, {0.5f, 0.5f, 0.5f}, {16384, 16384}},
      {"non-finite samples are silence", 1, {NAN, INFINITY, 0.5f}, {0, 0, 16384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClip clip;
    clip.SetSamples(Decoded(c.channels, c.in));
    EXPECT_TRUE(clip.loaded);
    EXPECT_EQ(clip.sample_rate, 22050);
    EXPECT_EQ(clip.channel_count, c.channels);
    EXPECT_EQ(clip.frame_count, int(c.out.size()) / c.channels);
    EXPECT_EQ(clip.samples, c.out);
  }
}

// A float file's damage (a flipped exponent bit, data read out of step after bytes went
// missing) gives samples no recording holds: they must not set the scale of the rest.
TEST(AudioClip, DamagedFloatSamplesDoNotSetTheScale) {
  const int rate = 22050;  // Decoded() gives this rate: 220 frames a window of 10 ms
  const auto sine = [](float level, int frames) {
    std::vector<float> s(std::size_t(frames), 0.0f);
    // 40 samples a period: its crests reach the level exactly.
    for (int i = 0; i < frames; ++i) s[std::size_t(i)] = level * float(std::sin(2 * M_PI * i / 40.0));
    return s;
  };
  const auto with = [](std::vector<float> s, std::size_t at, float value) {
    s[at] = value;
    return s;
  };
  // A second of music, its middle 0.3 s replaced by the same music's bytes read a byte out of
  // step, as after a byte went missing.
  const auto out_of_step = [&sine](float level) {
    std::vector<float> s = sine(level, rate);
    const std::vector<float> source = sine(level, rate);
    const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
    std::memcpy(s.data() + rate / 2, bytes + 4 * (rate / 2) + 1, sizeof(float) * std::size_t(rate * 3 / 10));
    return s;
  };
  // A lossy frame whose gain was damaged: whole windows of the music 1,874 times louder (+65 dB).
  const auto burst = [](std::vector<float> s, int first, int frames) {
    for (int i = first; i < first + frames; ++i) s[std::size_t(i)] *= 1874.0f;
    return s;
  };
  // A loud moment of the music's own: whole windows louder by gain.
  const auto louder = [](std::vector<float> s, int first, int frames, float gain) {
    for (int i = first; i < first + frames; ++i) s[std::size_t(i)] *= gain;
    return s;
  };
  // A frame decoded out of step: noise, its crests at level.
  const auto noise_over = [](std::vector<float> s, int first, int frames, float level) {
    std::uint32_t x = 2024;
    for (int i = first; i < first + frames; ++i)
      s[std::size_t(i)] = level * (float((x = x * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1);
    s[std::size_t(first)] = level;
    return s;
  };
  // Short hits of the music's own, frames long, every every frames from the first: whole
  // windows louder by gain, as a take's snares are over its piano.
  const auto hits = [&louder](std::vector<float> s, int first, int every, int frames, float gain) {
    for (int at = first; at + frames <= int(s.size()); at += every) s = louder(s, at, frames, gain);
    return s;
  };
  const auto spans_of = [](int first, int every, int frames, int size) {
    damaged_samples::Spans spans;
    for (int at = first; at + frames <= size; at += every) spans.emplace_back(at, at + frames);
    return spans;
  };
  const float lossy = decodekit::kLossyHeadroom;
  struct Case {
    const char* name;
    std::vector<float> in;
    float level;             // of the music around the damage: sets the scale
    double damaged_seconds;  // to within a window either side
    double damaged_from;     // where the first damaged window begins, or -1
    float burst_level = 0;   // of the source (DecodedAudio::burst_level)
    std::pair<int, int> silenced = {0, 0};  // frames
    // Where the stream's evidence says a frame is damaged (DecodedAudio::suspect_spans).
    damaged_samples::Spans suspect = {};
    // Where a granule's gain leaps (DecodedAudio::gain_leap_spans).
    damaged_samples::Spans gain_leaps = {};
  };
  const Case cases[] = {
      {"one sample at 1e9 among music at -6 dBFS", with(sine(0.5f, rate), 10000, 1e9f), 0.5f, 0.01, 0.449},
      {"one sample at -1e30", with(sine(0.5f, rate), 10000, -1e30f), 0.5f, 0.01, 0.449},
      {"one infinite sample", with(sine(0.5f, rate), 10000, INFINITY), 0.5f, 0.01, 0.449},
      {"a lone spike 256 times the music (+48 dB)", with(sine(0.5f, rate), 10000, 128.0f), 0.5f, 0.01, 0.449},
      {"a float master with headroom, peak 4.0", sine(4.0f, rate), 4.0f, 0, -1},
      {"a float master at +20 dB, peak 10", sine(10.0f, rate), 10.0f, 0, -1},
      {"the master at 4.0 with one sample at 1e9", with(sine(4.0f, rate), 10000, 1e9f), 4.0f, 0.01, 0.449},
      {"0.3 s of data read out of step", out_of_step(0.5f), 0.5f, 0.3, 0.5},
      // Windows of damage close together are one run, the music between them with it.
      {"two samples at 1e9 40 ms apart", with(with(sine(0.5f, rate), 8800, 1e9f), 8800 + 4 * 220, 1e9f), 0.5f, 0.05, 0.399},
      {"two samples at 1e9 0.2 s apart", with(with(sine(0.5f, rate), 8800, 1e9f), 8800 + 20 * 220, 1e9f), 0.5f, 0.02, 0.399},
      // A lossy source holds no level far past full scale: a burst there is damage, silenced.
      {"a lossy frame's burst", burst(sine(0.5f, rate), 8800, 660), 0.5f, 0.03, 0.399, lossy,
       {8800, 9460}, {{8800, 9460}}},
      {"a lossy burst of 0.2 s", burst(sine(0.5f, rate), 8800, 4400), 0.5f, 0.2, 0.399, lossy,
       {8800, 13200}, {{8800, 13200}}},
      {"a damaged Musepack frame's noise: 0.2 s at +14 dBFS over music at -15 dBFS",
       noise_over(sine(0.17f, rate), 8800, 4400, 5.0f), 0.17f, 0.2, 0.399, lossy, {8800, 13200},
       {{8800, 13200}}},
      {"that noise at +3.5 dBFS but for one crest at +14 dBFS",
       with(noise_over(sine(0.17f, rate), 8800, 4400, 1.5f), 8801, 5.0f), 0.17f, 0.2, 0.399, lossy,
       {8800, 13200}, {{8800, 13200}}},
      {"the burst in a float source, which may hold any level",
       burst(sine(0.5f, rate), 8800, 660), 937.0f, 0, -1},
      {"a lossy master past full scale by +10 dB (clipped noise through Opus)",
       sine(3.2f, rate), 3.2f, 0, -1, lossy},
      {"a lossy copy of a float master at +20 dB", sine(10.0f, rate), 10.0f, 0, -1, lossy},
      {"a lossy frame's burst in that copy", burst(sine(10.0f, rate), 8800, 660), 10.0f, 0.03,
       0.399, lossy, {8800, 9460}, {{8800, 9460}}},
      // Without the stream's evidence there, no level is damage: the music is that loud.
      {"a lossy copy of a float master at -4.8 dBFS, its climax 12.6 dB louder",
       louder(sine(0.575f, rate), 8800, 4400, 4.27f), 0.575f * 4.27f, 0, -1, lossy},
      {"that climax with a frame out of step a quarter of a second after it",
       louder(sine(0.575f, rate), 8800, 4400, 4.27f), 0.575f * 4.27f, 0, -1, lossy, {0, 0},
       {{19000, 19600}}},
      {"that climax with a frame out of step at its onset, loud as the climax after it",
       louder(sine(0.575f, rate), 8800, 4400, 4.27f), 0.575f * 4.27f, 0, -1, lossy, {0, 0},
       {{8800, 9460}}},
      // Far past what any master carries through an encoder, for no longer than two frames:
      // out of step with the frames on both sides by its shape alone.
      {"a lossy frame's burst where the stream shows no frame out of step",
       burst(sine(0.5f, rate), 8800, 660), 0.5f, 0.03, 0.399, lossy, {8800, 9460}},
      {"a lossy burst of 0.2 s at +65 dB where the stream shows no frame out of step",
       burst(sine(0.5f, rate), 8800, 4400), 937.0f, 0, -1, lossy},
      {"a lossy copy's lone crest at +11 dBFS, a frame long",
       louder(sine(0.5f, rate), 8800, 660, 7.0f), 3.5f, 0, -1, lossy},
      {"a lossy copy's climax at +13 dBFS, 0.2 s long",
       louder(sine(0.5f, rate), 8800, 4400, 9.0f), 4.5f, 0, -1, lossy},
      // A short hit over quiet music leaps in gain and decodes past full scale, as damage does:
      // only a burst past the song's own hits is damage.
      {"a lossy take's clipped hits of 30 ms at +14 dBFS over music at -18 dBFS, each a gain leap",
       hits(sine(0.13f, rate), 2200, 5500, 660, 37.7f), 0.13f * 37.7f, 0, -1, lossy, {0, 0}, {},
       spans_of(2200, 5500, 660, rate)},
      {"a float master's hits of 20 ms at +20 dBFS through an encoder, where the stream shows no "
       "frame out of step",
       hits(sine(0.5f, rate), 2200, 5500, 440, 20.0f), 10.0f, 0, -1, lossy},
      {"a take's one clipped hit at +14 dBFS, a gain leap", louder(sine(0.13f, rate), 8800, 660, 37.7f),
       0.13f * 37.7f, 0, -1, lossy, {0, 0}, {}, {{8800, 9460}}},
      {"a frame whose gain leaps to +30 dBFS among those hits",
       louder(hits(sine(0.13f, rate), 2200, 5500, 660, 37.7f), 13200, 660, 7.0f), 0.13f * 37.7f,
       0.03, 13200.0 / rate, lossy, {13200, 13860}, {}, spans_of(2200, 5500, 660, rate)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClip clip;
    const auto decoded = Decoded(1, c.in);
    decoded->burst_level = c.burst_level;
    decoded->suspect_spans = c.suspect;
    decoded->gain_leap_spans = c.gain_leaps;
    clip.SetSamples(decoded);
    // Every sample at the music's own scale: the damaged ones clamped, a burst silenced, the
    // rest as they were.
    const double scale = c.level > 1.0f ? 32767.0 / c.level : 32768.0;
    std::vector<std::int16_t> expected;
    for (float v : c.in)
      expected.push_back(std::int16_t(std::clamp(std::lround((std::isfinite(v) ? v : 0.0f) * scale), -32768L, 32767L)));
    std::fill(expected.begin() + c.silenced.first, expected.begin() + c.silenced.second,
              std::int16_t(0));
    EXPECT_EQ(clip.samples, expected);
    EXPECT_NEAR(clip.damaged_seconds, c.damaged_seconds, 0.5 * 220 / rate + (c.damaged_seconds > 0.1 ? 0.01 : 0));
    EXPECT_NEAR(clip.damaged_from_seconds, c.damaged_from, 220.0 / rate);
  }
}

TEST(AudioClip, LoadFileKnowsOurFormatsByContentAndExtensionsInAnyCase) {
  QTemporaryDir dir;
  const auto wav = Wav16Bytes(8000, 1, TestSignal(8000, 1, 800));
  for (const char* name : {"tone.wav", "tone.WAV", "tone.aiff", "tone.bin", "tone"})
    WriteBytes(dir.filePath(name), wav);
  WriteBytes(dir.filePath("short.wav"), std::vector<std::uint8_t>(wav.begin(), wav.begin() + 63));

  AudioClip clip;
  EXPECT_FALSE(clip.LoadFile(dir.filePath("short.wav").toStdString()));
  EXPECT_FALSE(clip.LoadFile(dir.filePath("missing.wav").toStdString()));
  EXPECT_FALSE(clip.loaded);
  for (const char* name : {"tone.wav", "tone.WAV", "tone.aiff", "tone.bin", "tone"}) {
    SCOPED_TRACE(name);
    AudioClip named;
    ASSERT_TRUE(named.LoadFile(dir.filePath(name).toStdString()));
    EXPECT_EQ(named.sample_rate, 8000);
    EXPECT_EQ(named.channel_count, 1);
    EXPECT_EQ(named.frame_count, 800);
    EXPECT_EQ(named.samples, TestSignal(8000, 1, 800)) << "a 16-bit file's samples come back unchanged";
  }
}

TEST(AudioClip, OggVorbisStreamLayout) {
  AudioClip clip;
  clip.SetSamples(Decoded(2, std::vector<float>(2000, 0.25f)));
  ASSERT_EQ(clip.frame_count, 1000);
  std::vector<std::uint8_t> ogg{'x'};  // encoding appends
  ASSERT_TRUE(clip.EncodeOggVorbis(3.0f, ogg));
  ASSERT_EQ(ogg[0], 'x');
  ogg.erase(ogg.begin());

  auto pages = Pages(ogg);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages[0].flags & 2, 2) << "first page begins the stream";
  EXPECT_EQ(pages[0].packets_ended, 1) << "the identification header stands alone";
  EXPECT_EQ(pages[1].granule, 0) << "comment and codebook headers on a page of their own";
  EXPECT_EQ(pages[1].packets_ended, 2);
  EXPECT_EQ(pages.back().flags & 4, 4) << "last page ends the stream";
  EXPECT_EQ(pages.back().granule, 1000);
  for (std::size_t i = 0; i + 1 < pages.size(); ++i) EXPECT_EQ(pages[i].flags & 4, 0);
}

TEST(AudioClip, OggVorbisRoundTripsTheTestSignal) {
  struct Case {
    int rate;
    int channels;
    int frames;
  };
  for (const Case& c : {Case{44100, 2, 44100 / 4}, Case{22050, 1, 3000}, Case{48000, 2, 2048}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch");
    AudioClip source;
    source.sample_rate = c.rate;
    source.channel_count = c.channels;
    source.frame_count = c.frames;
    source.samples = TestSignal(c.rate, c.channels, c.frames);
    std::vector<std::uint8_t> ogg;
    ASSERT_TRUE(source.EncodeOggVorbis(3.0f, ogg));

    AudioClip decoded;
    ASSERT_TRUE(decoded.LoadFromMemory(0, ogg));
    EXPECT_EQ(decoded.sample_rate, c.rate);
    EXPECT_EQ(decoded.channel_count, c.channels);
    ASSERT_EQ(decoded.frame_count, c.frames);
    double sum = 0;
    for (std::size_t i = 0; i < source.samples.size(); ++i) {
      double d = (decoded.samples[i] - source.samples[i]) / 32768.0;
      sum += d * d;
    }
    EXPECT_LT(std::sqrt(sum / source.samples.size()), 0.01);
  }
}

TEST(AudioClip, EncoderRefusesUnusableFormats) {
  for (auto [rate, channels] : {std::pair{0, 1}, std::pair{44100, 0}, std::pair{-1, -1}}) {
    AudioClip clip;
    clip.sample_rate = rate;
    clip.channel_count = channels;
    clip.frame_count = 10;
    clip.samples.assign(20, 0);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(clip.EncodeOggVorbis(0.5f, out));
    EXPECT_TRUE(out.empty());
  }
}
