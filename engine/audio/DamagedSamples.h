#pragma once
// Decoded samples that no recording holds (a float WAV's flipped exponent bit, or its data read
// out of step after bytes went missing), found so that they do not set a clip's scale.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace damaged_samples {

// Far past the headroom of any float master (+60 dBFS).
constexpr float kAbsurdLevel = 1000.0f;
// A sample past full scale this many times (+36 dB) the loudest other sample of its window is a
// lone spike: band-limited audio never leaps so far from one sample to the next.
constexpr float kSpikeRatio = 64.0f;

// Damaged windows at most this many windows (50 ms) apart are one run, the windows between them
// with it; two lone spikes so close still make less than the tenth of a second that is told.
constexpr std::size_t kRunGapWindows = 5;

// A window past a source's burst level (DecodedAudio::burst_level) is a burst when it is also
// this many times (+12 dB) the song's level: the loudest window once the loudest three
// seconds' windows are set aside (a damaged Musepack frame's noise lasts up to 1.3 s), so that
// a clipped master, or a lossy copy of a float master with headroom, keeps its level.
constexpr float kBurstRatio = 4.0f;
constexpr std::size_t kSongLevelSetAside = 300;
// A suspect span reaches this many windows either side of it, for the rounding of its ends,
// and its burst must stand kBurstRatio times above the windows this far (100 ms) outside.
constexpr std::size_t kSuspectMarginWindows = 1;
constexpr std::size_t kFlankWindows = 10;

// A lossy frame that decodes to four times full scale (+12 dB) or more, for no longer than two
// frames and their overlap (60 ms), is out of step with the frames on both sides by its shape:
// a float master's climax past full scale, or a clipped take's overshoot through an encoder,
// rises and falls with the music over longer than that. Such a run is evidence of its own,
// held to the burst's test against the music on both sides (kBurstRatio).
constexpr float kLoneBurstLevel = 4.0f;
constexpr std::size_t kLoneBurstWindows = 6;

// A lone burst's shape, and a granule's gain leaping far above its neighbours, are what an
// encoder gives a short loud hit over quiet music too (a snare clipped by the recorder, a
// float master's kick past full scale): such evidence backs only a burst that stands above
// the song's own hits. Through every MP3 writer a song's loudest hit stands within 1.44 times
// of the third loudest of its loud moments (tools/levelset), the two loudest set aside as a
// damaged frame or two may be; a frame decoded louder than its hits by less than kHitRatio is
// heard as one. A take of one or two hits keeps them up to kClippedHitLevel, past what a
// clipped source decodes to (5.0 times full scale at most, through libshine).
constexpr float kHitRatio = 1.6f;
constexpr std::size_t kLoudMomentsSetAside = 2;
constexpr float kClippedHitLevel = 8.0f;

// Frames [first, end) where the stream's evidence says its audio may be damaged.
using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

struct Found {
  float peak = 0;                  // the largest finite magnitude outside damaged windows
  std::size_t damaged_frames = 0;  // frames of the damaged windows
  std::int64_t first_damaged = -1;  // the frame where the first of them begins, if any
  // The bursts' frames, [first, end), to be silenced: whatever they held is lost.
  std::vector<std::pair<std::size_t, std::size_t>> bursts;
};

// Windows of 10 ms at sample_rate, the last one taking the frames left over: a window is
// damaged when one of its samples is not finite, is past kAbsurdLevel, or is a spike, or when
// it lies in a run (kRunGapWindows), or when burst_level is set, a suspect span reaches it and
// it is a burst (kBurstRatio), or stands above the song's level at most kRunGapWindows from a
// burst or from another such window, within the suspect spans (a transform's overlap, or a
// frame decoded out of step, carries the burst on), or a lone burst (kLoneBurstLevel) makes
// its own span. No level alone makes a burst: a climax, a clipped take or applause is as loud
// as that. gain_leaps are spans whose evidence is weak (kHitRatio), as a lone burst's is.
std::size_t WindowFrames(std::int32_t sample_rate);
Found FindDamage(const float* interleaved, std::size_t frames, std::int32_t channels,
                 std::size_t window_frames, float burst_level = 0, const Spans& suspect = {},
                 const Spans& gain_leaps = {});

}  // namespace damaged_samples
