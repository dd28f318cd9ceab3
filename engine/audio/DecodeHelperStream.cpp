/*
 * Builds the helper stream's records, works out where silence belongs between decoded buffers, and
 * parses the stream back into samples. The record builders share one header layout, which Feed
 * relies on when it cuts records out of the bytes it has collected. Feed checks the magic first,
 * then passes whole records to TakeRecord, whose changes to state_ end the loop. On the writing
 * side, Place may hold silent buffers back, so Finish has to follow the last buffer or they are
 * lost.
 */
#include "engine/audio/DecodeHelperStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace decode_helper {
namespace {

constexpr std::size_t kHeaderSize = 5;

// Shifts rather than a copy keep the byte order the same on any machine: 44100 (0xAC44) goes out
// as 44 AC 00 00.
void PutU32(char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = char((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const char* at) {
  std::uint32_t value = 0;
  // The step through uint8_t matters where char is signed: a byte of 0xAC would otherwise extend
  // to 0xFFFFFFAC and set all the higher bytes.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(std::uint8_t(at[i])) << (8 * i);
  return value;
}

}  // namespace

// An empty payload may be null, as it is never copied. The size is not checked against kMaxPayload
// here, but StreamReader refuses anything larger, so long runs of samples must be split by the
// caller.
std::string Record(char tag, const void* payload, std::uint32_t size) {
  std::string out(kHeaderSize + size, '\0');
  out[0] = tag;
  PutU32(&out[1], size);
  if (size) std::memcpy(&out[kHeaderSize], payload, size);
  return out;
}

std::string FormatRecord(std::int32_t rate, std::int32_t channels, std::int32_t bits) {
  char payload[12];
  PutU32(payload, std::uint32_t(rate));
  PutU32(payload + 4, std::uint32_t(channels));
  PutU32(payload + 8, std::uint32_t(bits));
  return Record(kFormat, payload, sizeof payload);
}

std::string ErrorRecord(std::int32_t code) {
  char payload[4];
  PutU32(payload, std::uint32_t(code));
  return Record(kError, payload, sizeof payload);
}

std::string LengthRecord(std::int64_t milliseconds) {
  char payload[8];
  const auto value = std::uint64_t(milliseconds);
  PutU32(payload, std::uint32_t(value & 0xFFFFFFFFu));
  PutU32(payload + 4, std::uint32_t(value >> 32));
  return Record(kLength, payload, sizeof payload);
}

std::string GapRecord(std::uint64_t frames) {
  char payload[8];
  PutU32(payload, std::uint32_t(frames & 0xFFFFFFFFu));
  PutU32(payload + 4, std::uint32_t(frames >> 32));
  return Record(kGap, payload, sizeof payload);
}

// Advances the timeline, so it must be called once for each buffer sent, in order. At 44100 Hz,
// with one second sent from time 0, a buffer starting at 1500000 us jumps 500000 us and gets 22050
// frames of silence.
std::uint64_t SoundTimeline::SilenceBefore(std::int64_t start_us, std::int64_t frames,
                                           std::int64_t length_us) {
  std::uint64_t silence = 0;
  if (start_us >= 0 && rate_ > 0) {
    const double sent_us = double(frames_) * 1e6 / rate_;
    if (!timed_) {
      timed_ = true;
      // Frames sent before any start time was known count too: with one second sent, a first time
      // of 1.2 s puts the origin at 0.2 s.
      origin_us_ = double(start_us) - sent_us;
    } else {
      const double jump_us = double(start_us) - (origin_us_ + sent_us);
      // An unknown length (0 or less) fails the second test for every known start, so no silence
      // is placed then.
      if (jump_us > double(kGapMicroseconds) && start_us < length_us)
        silence = std::uint64_t(std::llround(jump_us * rate_ / 1e6));
    }
  }
  frames_ += std::int64_t(silence) + std::max<std::int64_t>(frames, 0);
  return silence;
}

// The same measure as in SilenceBefore, but changing nothing. It gives 0 until a time has come, so
// Place never holds back the first timed buffer.
double SoundTimeline::JumpUs(std::int64_t start_us) const {
  if (start_us < 0 || rate_ <= 0 || !timed_) return 0;
  return double(start_us) - (origin_us_ + double(frames_) * 1e6 / rate_);
}

// Say the sound ends at 1 s and a silent half second arrives timed at 2 s: it is held. If sound
// follows at 1.8 s, the held run is dropped and 0.8 s of silence precedes the sound. If it follows
// at 2.5 s, the result is a gap of 1 s, the half second of zeros, then the sound.
SoundTimeline::Placed SoundTimeline::Place(std::int64_t start_us, std::int64_t frames,
                                           std::int64_t length_us, bool silent) {
  Placed placed;
  if (held_frames_ > 0) {
    // Dividing by rate_ is sound here: frames are held only after JumpUs gave a jump, which needs
    // a rate above 0.
    const double held_end_us = double(held_start_us_) + double(held_frames_) * 1e6 / rate_;
    const bool timed = start_us >= 0;
    if (silent && timed && std::abs(double(start_us) - held_end_us) <= double(kGapMicroseconds)) {
      held_frames_ += std::max<std::int64_t>(frames, 0);
      placed.held = true;
      return placed;
    }
    if (timed && double(start_us) < held_end_us - double(kGapMicroseconds)) {
      held_frames_ = 0;  // the platform's filling, which the sound now times over
    } else {
      // Untimed buffers come here too. Finish moves the timeline past the held run, so the jump
      // below is measured from that run's end.
      placed = Finish(length_us);
    }
  }
  const bool jumps = JumpUs(start_us) > double(kGapMicroseconds) && start_us < length_us;
  if (silent && jumps && frames > 0 && placed.zeros == 0) {
    held_start_us_ = start_us;
    held_frames_ = frames;
    placed.held = true;
    return placed;
  }
  placed.silence = SilenceBefore(start_us, frames, length_us);
  return placed;
}

// Held frames enter frames_ only here, through SilenceBefore. Clearing held_frames_ makes a second
// call return nothing instead of counting them twice.
SoundTimeline::Placed SoundTimeline::Finish(std::int64_t length_us) {
  Placed placed;
  if (held_frames_ <= 0) return placed;
  const std::int64_t frames = held_frames_;
  held_frames_ = 0;
  placed.gap = SilenceBefore(held_start_us_, frames, length_us);
  placed.zeros = std::uint64_t(frames);
  return placed;
}

// The limit counts single samples, not frames; channels is a divisor later and must be above 0.
StreamReader::StreamReader(std::int32_t rate, std::int32_t channels, std::size_t sample_limit)
    : rate_(rate), channels_(channels), sample_limit_(sample_limit) {}

StreamReader::State StreamReader::Fail(const char* why) {
  problem_ = why;
  pending_.clear();
  state_ = State::Invalid;
  return state_;
}

StreamReader::State StreamReader::Feed(const char* data, std::size_t size,
                                       std::vector<std::int16_t>& samples) {
  if (state_ == State::Invalid || state_ == State::TooLong) return state_;
  // An empty piece after the end is harmless; any byte is not.
  if (state_ != State::Reading) return size ? Fail("bytes after the end") : state_;
  pending_.append(data, size);
  std::size_t at = 0;
  if (!magic_seen_) {
    // Compares only what has arrived, so a wrong start fails at its first differing byte.
    const std::size_t have = std::min(pending_.size(), kMagicSize);
    if (pending_.compare(0, have, kMagic, have) != 0) return Fail("not a sample stream");
    if (have < kMagicSize) return state_;
    magic_seen_ = true;
    at = kMagicSize;
  }
  // The state test must come first: a failing record empties pending_, and the unsigned
  // subtraction would then wrap.
  while (state_ == State::Reading && pending_.size() - at >= kHeaderSize) {
    const char tag = pending_[at];
    const std::uint32_t length = GetU32(&pending_[at + 1]);
    // Checked before waiting for the payload, so a damaged length cannot make pending_ pile up.
    if (length > kMaxPayload) return Fail("record too long");
    if (pending_.size() - at - kHeaderSize < length) break;
    TakeRecord(tag, &pending_[at + kHeaderSize], length, samples);
    at += kHeaderSize + length;
  }
  if (state_ == State::Invalid || state_ == State::TooLong) return state_;
  if (state_ != State::Reading && at < pending_.size()) return Fail("bytes after the end");
  // Keeps the unfinished record, if any, for the next piece.
  pending_.erase(0, at);
  return state_;
}

StreamReader::State StreamReader::TakeRecord(char tag, const char* payload, std::uint32_t size,
                                             std::vector<std::int16_t>& samples) {
  switch (tag) {
    case kFormat: {
      if (size != 12) return Fail("format record of the wrong size");
      if (std::int32_t(GetU32(payload)) != rate_ || std::int32_t(GetU32(payload + 4)) != channels_ ||
          GetU32(payload + 8) != 16)
        return Fail("a format other than the one asked for");
      format_seen_ = true;
      return state_;
    }
    case kSamples: {
      if (!format_seen_) return Fail("samples before a format");
      const std::size_t frame_bytes = 2 * std::size_t(channels_);
      if (size % frame_bytes != 0) return Fail("a part of a frame");
      const std::size_t count = size / 2;
      // The min keeps the subtraction from wrapping when the vector already holds more than the
      // limit.
      if (count > sample_limit_ - std::min(sample_limit_, samples.size())) {
        samples_asked_ = double(samples.size()) + double(count);
        pending_.clear();
        state_ = State::TooLong;
        return state_;
      }
      const std::size_t needed = samples.size() + count;
      if (needed > samples.capacity()) {
        // Doubling, but never past the limit: the limit is what may be held.
        samples.reserve(std::min(sample_limit_, std::max(needed, samples.capacity() * 2)));
      }
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload);
      for (std::size_t i = 0; i < count; ++i)
        samples.push_back(std::int16_t(std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8))));
      return state_;
    }
    case kLength: {
      if (size != 8) return Fail("length record of the wrong size");
      const std::uint64_t ms = GetU32(payload) | std::uint64_t(GetU32(payload + 4)) << 32;
      // Three minutes of 44100 Hz stereo come to 15876000 samples. In double, a huge millisecond
      // count cannot overflow.
      const double announced = double(ms) / 1000.0 * rate_ * channels_;
      if (heed_lengths_ && announced > double(sample_limit_)) {
        samples_asked_ = announced;
        length_announced_ = true;
        pending_.clear();
        state_ = State::TooLong;
      }
      return state_;
    }
    case kGap: {
      if (size != 8) return Fail("gap record of the wrong size");
      if (!format_seen_) return Fail("a gap before a format");
      const std::uint64_t frames = GetU32(payload) | std::uint64_t(GetU32(payload + 4)) << 32;
      // Skipped only after the checks above, so a malformed gap still fails the stream.
      if (!heed_gaps_) return state_;
      const std::size_t room = sample_limit_ - std::min(sample_limit_, samples.size());
      if (double(frames) * channels_ > double(room)) {
        samples_asked_ = double(samples.size()) + double(frames) * channels_;
        pending_.clear();
        state_ = State::TooLong;
        return state_;
      }
      if (frames == 0) return state_;
      // Taken before the resize, so it is the frame where the silence begins: 88200 stereo samples
      // give frame 44100.
      if (first_placed_at_ < 0) first_placed_at_ = std::int64_t(samples.size()) / channels_;
      placed_frames_ += std::int64_t(frames);
      placed_.emplace_back(std::int64_t(samples.size()) / channels_, std::int64_t(frames));
      const std::size_t needed = samples.size() + std::size_t(frames) * std::size_t(channels_);
      if (needed > samples.capacity())
        samples.reserve(std::min(sample_limit_, std::max(needed, samples.capacity() * 2)));
      samples.resize(needed, 0);
      return state_;
    }
    // Samples taken before the error stay in the vector.
    case kError:
      if (size != 4) return Fail("error record of the wrong size");
      error_code_ = std::int32_t(GetU32(payload));
      state_ = State::DecoderError;
      return state_;
    case kDone:
      if (size != 0) return Fail("end record with a payload");
      state_ = State::Done;
      return state_;
    default:
      return Fail("unknown record");
  }
}

}  // namespace decode_helper
