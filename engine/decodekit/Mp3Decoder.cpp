#include "engine/decodekit/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/Mp3Frames.h"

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

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Where the audio ends: before the tags players write after the last frame (ID3v1, APEv2).
std::size_t EndOfAudio(const std::uint8_t* data, std::size_t start, std::size_t size) {
  std::size_t end = size;
  if (end - start >= 128 && std::memcmp(data + end - 128, "TAG", 3) == 0) end -= 128;
  constexpr std::size_t kApeFooter = 32;
  if (end - start >= kApeFooter && std::memcmp(data + end - kApeFooter, "APETAGEX", 8) == 0) {
    const std::uint8_t* footer = data + end - kApeFooter;
    // The size counts the items and the footer; a header before them is flagged.
    std::size_t tag = LittleEndian32(footer + 12) + ((footer[23] & 0x80) ? kApeFooter : 0);
    end -= std::min(tag, end - start);
  }
  return end;
}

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

constexpr std::size_t kFeedBytes = 64 * 1024;
constexpr std::int64_t kFirstFrameWithin = 64 * 1024;
// Left unread after the last frame, more than this and more than half a second of the
// stream's bytes is the rest of the file missing: a tag we do not know is smaller.
constexpr std::int64_t kSizeableUnread = 8 * 1024;

}  // namespace

void Mp3Decoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  auto handle = NewFloatHandle();
  mpg123_handle* mh = handle.get();
  if (mpg123_open_feed(mh) != MPG123_OK)
    throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));
  std::vector<float> block(16384);

  const std::size_t start = std::min(size, Id3v2Length(data, size));
  const std::size_t end = EndOfAudio(data, start, size);
  MemoryFrameBytes bytes(data, std::int64_t(end));
  std::int64_t first_at = 0;
  MpegFrame first;
  if (!FindFirstFrame(bytes, std::int64_t(start), kFirstFrameWithin, first_at, first)) {
    // No two frames in a row that we know (free format): the library's own search over all.
    Feed(mh, data, size);
    Drain(mh, block, out);
    RequireAudio("MP3", out);
    return;
  }
  // Only the stream's frames reach the library, one after the other: it never sees the
  // bytes between them, nor a frame of another format.
  Mp3FrameWalk walk(bytes, first_at, std::int64_t(end), first);
  std::int64_t run_start = first_at;
  std::int64_t run_end = first_at;
  std::int64_t at = 0;
  MpegFrame frame;
  for (;;) {
    const bool more = walk.Next(at, frame);
    if (more && at == run_end && run_end - run_start < std::int64_t(kFeedBytes)) {
      run_end += frame.bytes;
      continue;
    }
    if (run_end > run_start) {
      Feed(mh, data + run_start, std::size_t(run_end - run_start));
      if (!Drain(mh, block, out)) break;
    }
    if (!more) break;
    run_start = at;
    run_end = at + frame.bytes;
  }
  if (walk.ChangesFormat() && out.channel_count > 0) {
    const MpegFrame& next = walk.ChangedTo();
    SetOrCheckFormat("MP3", out, next.mono ? 1 : 2, next.rate);
  }
  RequireAudio("MP3", out);
  const std::int64_t unread = std::int64_t(end) - run_end;
  const double seconds = double(out.samples.size()) / out.channel_count / out.sample_rate;
  const double bytes_a_second = seconds > 0 ? double(run_end - first_at) / seconds : 0;
  out.cut_off = unread > kSizeableUnread && double(unread) > bytes_a_second / 2;
}

}  // namespace decodekit
