#include "engine/decodekit/Mp3Decoder.h"

#include <mpg123.h>

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decodekit/DecodeLimits.h"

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

}  // namespace

void Mp3Decoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  auto handle = NewFloatHandle();
  mpg123_handle* mh = handle.get();
  if (mpg123_open_feed(mh) != MPG123_OK) throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));
  // The library keeps its own copy of what it is fed.
  const int fed = mpg123_feed(mh, data, size);
  if (fed == MPG123_OUT_OF_MEM) throw std::bad_alloc();
  if (fed != MPG123_OK) throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));

  std::vector<float> block(16384);
  for (;;) {
    std::size_t bytes = 0;
    int status = mpg123_read(mh, block.data(), block.size() * sizeof(float), &bytes);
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
    if (status == MPG123_DONE || status == MPG123_NEED_MORE) break;  // all bytes were fed
    if (out.samples.empty()) throw std::runtime_error(std::string("MP3: ") + mpg123_strerror(mh));
    break;  // damage after good audio: keep what came before it
  }
  RequireAudio("MP3", out);
}

}  // namespace decodekit
