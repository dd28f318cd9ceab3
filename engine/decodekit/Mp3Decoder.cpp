#include "engine/decodekit/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/decodekit/Mp3Ending.h"
#include "engine/audiodata/Mp3Frames.h"
#include "engine/decodekit/Mp3SideInfo.h"
#include "engine/decodekit/OtherAudioFile.h"

namespace decodekit {
namespace {

struct HandleDeleter {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};

std::unique_ptr<mpg123_handle, HandleDeleter> NewFloatHandle() {
  static std::once_flag init_once;
  std::call_once(init_once, [] { mpg123_init(); });
  int error = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
  if (!handle) throw std::runtime_error(std::string("MP3: ") + mpg123_plain_strerror(error));
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Float output at every rate the stream may have, in its own channel count.
  mpg123_format_none(handle.get());
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i)
    mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  return handle;
}

// The bytes in memory up to an end.
class MemoryFrameBytes : public FrameBytes {
 public:
  MemoryFrameBytes(const std::uint8_t* data, std::int64_t end) : data_(data), end_(end) {}
  const unsigned char* At(std::int64_t offset, int count) override {
    return offset >= 0 && offset + count <= end_ ? data_ + offset : nullptr;
  }

 private:
  const std::uint8_t* data_;
  std::int64_t end_;
};

// Feeds the library and takes what it decodes, until it wants more bytes. False when it
// stopped on damage after good audio.
bool Drain(mpg123_handle* mh, std::vector<float>& block, DecodedAudio& out) {
  for (;;) {
    std::size_t bytes = 0;
    const int status = mpg123_read(mh, block.data(), block.size() * sizeof(float), &bytes);
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      if (encoding != MPG123_ENC_FLOAT_32)
        throw std::runtime_error("MP3: the decoder offers no float output");
      SetOrCheckFormat("MP3", out, channels, rate);
      out.burst_level = kLossyHeadroom;
      // Known only from a frame-count header (Xing, Info, VBRI); fed bytes give no estimate.
      const off_t announced = mpg123_length(mh);
      if (announced > 0) out.announced_frames = std::int64_t(announced);
      continue;
    }
    if (bytes > 0) {
      if (out.channel_count == 0) throw std::runtime_error("MP3: audio before its format");
      AppendSamples(out, block.data(), bytes / sizeof(float));
    }
    if (status == MPG123_OK) continue;
    if (status == MPG123_DONE || status == MPG123_NEED_MORE) return true;
    if (out.samples.empty()) throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));
    return false;  // damage after good audio: keep what came before it
  }
}

void Feed(mpg123_handle* mh, const std::uint8_t* data, std::size_t size) {
  const int fed = mpg123_feed(mh, data, size);
  if (fed == MPG123_OUT_OF_MEM) throw std::bad_alloc();
  if (fed != MPG123_OK) throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));
}

// Where the frames the side information shows out of step (by their place among the frames
// decoded) may have reached in the decoded audio: a frame's samples come out after the
// encoder's and decoder's delay, trimmed or not (up to a frame and a half), and its last
// granule's overlap reaches into the next.
void MarkSuspectFrames(const std::vector<Mp3Granules>& frames, std::size_t first_decoded,
                       int samples_per_frame, DecodedAudio& out) {
  const std::int64_t step = samples_per_frame;
  for (const std::size_t k : OutOfStepFrames(frames)) {
    if (k < first_decoded) continue;
    const std::int64_t at = std::int64_t(k - first_decoded) * step;
    // A failed check or fields that overrun are written by no encoder; a gain leap is, by a hit.
    auto& spans = frames[k].crc_failed || frames[k].overruns ? out.suspect_spans
                                                             : out.gain_leap_spans;
    spans.emplace_back(std::max<std::int64_t>(0, at - 1728), at + step + 576);
  }
}

constexpr std::size_t kFeedBytes = 64 * 1024;
constexpr std::int64_t kFirstFrameWithin = 64 * 1024;

}  // namespace

void Mp3Decoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  auto handle = NewFloatHandle();
  mpg123_handle* mh = handle.get();
  if (mpg123_open_feed(mh) != MPG123_OK)
    throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));
  std::vector<float> block(16384);

  MemoryFrameBytes file(data, std::int64_t(size));
  const Mp3Span span = FindMp3Span(file, std::int64_t(size));
  MemoryFrameBytes bytes(data, span.end);
  Mp3Stream stream;
  if (!FindMp3Stream(bytes, span.start, kFirstFrameWithin, span.end, stream)) {
    // No two frames in a row that we know (free format): the library's own search over all.
    Feed(mh, data, size);
    Drain(mh, block, out);
    RequireAudio("MP3", out);
    // No stream plays longer than its bytes at the highest bit rate (free format's 640 kbit/s):
    // bytes past that are what the decode could not read, whatever they are.
    constexpr double kMostBytesPerSecond = 640000.0 / 8;
    const double audio_bytes = double(span.end - span.start);
    if (audio_bytes > KeptSeconds(out) * kMostBytesPerSecond + double(kWritersPaddingBytes))
      out.cut_off = true;
    return;
  }
  // Only the stream's frames reach the library, one after the other: it never sees the
  // bytes between them, nor a frame of another format.
  const MpegFrame& first = stream.first;
  Mp3FrameWalk walk(bytes, stream.at, span.end, first, stream.in_front);
  std::int64_t run_start = stream.at;
  std::int64_t run_end = stream.at;
  std::int64_t run_samples = 0;
  std::int64_t fed_samples = 0;
  bool stopped = false;
  bool frames_ahead = false;
  std::int64_t at = 0;
  MpegFrame frame;
  // What the files joined after the first (`cat a.mp3 b.mp3`) announce: each one's first frame
  // holds its count, and the decode reads on through them. The count leaves out the frame
  // that holds it, which the library decodes as audio there, as it does not at the start.
  std::int64_t joined_samples = 0;
  // The side information of every frame fed, and how many of them (a frame-count header in
  // the first) decode as no audio.
  std::vector<Mp3Granules> side;
  const std::size_t first_decoded = Mp3CountedSamples(bytes, stream.at, first) >= 0 ? 1 : 0;
  for (;;) {
    const bool more = walk.Next(at, frame);
    if (more) {
      side.push_back(at == stream.at && first_decoded > 0
                         ? Mp3Granules{}
                         : ReadMp3Granules(bytes.At(at, frame.bytes), frame.bytes));
    }
    const std::int64_t counted = more && at != stream.at ? Mp3CountedSamples(bytes, at, frame) : -1;
    if (counted >= 0) joined_samples += counted + frame.samples;
    if (more && at == run_end && run_end - run_start < std::int64_t(kFeedBytes)) {
      run_end += frame.bytes;
      run_samples += frame.samples;
      continue;
    }
    if (run_end > run_start) {
      Feed(mh, data + run_start, std::size_t(run_end - run_start));
      fed_samples += run_samples;
      // Damage after good audio: what came before it is kept.
      stopped = !Drain(mh, block, out);
      if (stopped) {
        frames_ahead = more;
        break;
      }
    }
    if (!more) break;
    run_start = at;
    run_end = at + frame.bytes;
    run_samples = frame.samples;
  }
  RequireAudio("MP3", out);
  MarkSuspectFrames(side, first_decoded, first.samples, out);
  if (out.announced_frames >= 0) out.announced_frames += joined_samples;
  // What the file holds: the song's frames, as they decode, every run of another format
  // passed over in front of it, inside it and after it, and the frames holes of zeros took.
  AccountForHeldAudio(KeptSeconds(out) + walk.PassedOverSeconds() + walk.HoleSeconds(), out);
  if (out.passed_over_seconds > 0) out.other_format_places = walk.PassedOverPlaces();
  out.frames_lost_at_seconds = walk.FramesLostAtSeconds();
  // A file of another format joined after the stream's last frame is none of its frames;
  // MPEG frames there the walk has counted already.
  const std::int64_t end = walk.LastEnd();
  const std::size_t rest = size - std::size_t(end);
  if (!stopped && end < std::int64_t(size) && OpensAudioFile(data + end, rest) &&
      !OpensMpegAudio(data + end, rest))
    out.other_file_at = end;
  // Music is missing where the file stops inside a frame, or where the library stopped with
  // frames of the walk not decoded (more than the two it may hold back or spoil).
  const std::int64_t decoded = std::int64_t(out.samples.size()) / out.channel_count;
  out.cut_off = walk.EndsInsideAFrame() ||
                (stopped && (frames_ahead || decoded + 2 * first.samples < fed_samples));
  if (out.other_file_at >= 0) return;
  // Bytes that are no audio of any format, more than the stream's own and than padding: most
  // of the file is not this stream (or none at all, its frames found by chance), and what it
  // was to hold is missing.
  if (walk.JunkBytes() > kWritersPaddingBytes && walk.JunkBytes() > walk.StreamBytes())
    out.cut_off = true;
  if (stopped) return;
  // A download left unfinished: zeros or a proxy's page where the stream goes on. Of one bit
  // rate, the zeros' bytes are the time missing, as long as the file it was to be.
  const Mp3Ending ending =
      JudgeMp3Ending(bytes, walk.LastStart(), end, span.end, walk.LastStart() == stream.at);
  if (!ending.cut) return;
  out.cut_off = true;
  if (ending.zero_bytes <= 0 || out.announced_frames >= 0 || !walk.OneBitRate()) return;
  const double missing = double(ending.zero_bytes) / (double(first.kbps) * 125);
  if (missing > kUntoldLossSeconds) {
    // Reckoned from the bytes, not a length the file names.
    out.announced_frames = decoded + std::int64_t(missing * out.sample_rate);
    out.whole_estimated = true;
  }
}

}  // namespace decodekit
