#include "engine/decodekit/WavPackDecoder.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/decodekit/MemoryReader.h"
#include "engine/decodekit/WavPackBlocks.h"

namespace decodekit {
namespace {

MemoryReader& Source(void* id) { return *static_cast<MemoryReader*>(id); }

int32_t ReadCb(void* id, void* data, int32_t count) {
  return count <= 0 ? 0 : int32_t(Source(id).Read(data, std::size_t(count)));
}
int32_t WriteCb(void*, void*, int32_t) { return 0; }
int64_t PosCb(void* id) { return int64_t(Source(id).Tell()); }
int SetPosAbsCb(void* id, int64_t pos) { return Source(id).Seek(pos, SEEK_SET) ? 0 : -1; }
int SetPosRelCb(void* id, int64_t delta, int mode) { return Source(id).Seek(delta, mode) ? 0 : -1; }
int PushBackCb(void* id, int c) { return Source(id).Unread() ? c : EOF; }
int64_t LengthCb(void* id) { return int64_t(Source(id).Size()); }
int CanSeekCb(void*) { return 1; }

struct ContextDeleter {
  void operator()(WavpackContext* c) const { WavpackCloseFile(c); }
};
using Context = std::unique_ptr<WavpackContext, ContextDeleter>;

constexpr std::int64_t kFramesPerRead = 4096;

struct Opened {
  MemoryReader source;
  WavpackStreamReader64 reader{ReadCb,     WriteCb,  PosCb,     SetPosAbsCb, SetPosRelCb,
                               PushBackCb, LengthCb, CanSeekCb, nullptr,     nullptr};
  Context context;
  Opened(const std::uint8_t* data, std::size_t size, int flags) : source(data, size) {
    char error[81] = {};  // the library writes at most 80 characters
    context.reset(WavpackOpenFileInputEx64(&reader, &source, nullptr, error, flags, 0));
    if (!context) throw std::runtime_error(std::string("WavPack: ") + error);
  }
};

// Opens part's bytes; null where the library cannot, and error says why.
std::unique_ptr<Opened> TryOpen(const std::uint8_t* data, const WavPackPart& part, int flags,
                                std::string& error) {
  try {
    return std::make_unique<Opened>(data + part.at, part.end - part.at, flags);
  } catch (const std::runtime_error& e) {
    error = e.what();
    return nullptr;
  }
}

// Blocks the library passed over in front of the one it opened at (one that fails its check
// sum counts as an error).
bool PassedOverInFront(const Opened& opened) {
  return WavpackGetNumErrors(opened.context.get()) > 0;
}

// What one stream's decode kept and lost.
struct PartDecode {
  std::int64_t frames = 0;
  std::int64_t lost_frames = 0;  // in blocks that failed their check or went missing
};

// Decodes one stream onto out. The library puts silence in place of the blocks it lost: one
// that fails its check sum, which it counts among its errors, and those between two blocks
// whose samples do not follow on, where the file was damaged. Where a block's samples fail
// their own check at its end (a block without a check sum, as ffmpeg writes them), it
// silences only the samples from where it failed, and lets those before stand, wrong or
// not: the whole block is silenced here too. Its count also takes in blocks out of their
// order that it passed over, whose neighbours lose nothing: a block is lost where its last
// sample's read gave an error, or an error came while it was read and all it gave was
// silence. Reads stop at every block's start, and before its last sample, so that each
// block is judged alone and its last read holds its check.
PartDecode DecodePart(WavpackContext* wpc, const WavPackPart& part, DecodedAudio& out) {
  const int channels = out.channel_count;
  const bool is_float = (WavpackGetMode(wpc) & MODE_FLOAT) != 0;
  const int bytes = WavpackGetBytesPerSample(wpc);
  if (!is_float && (bytes < 1 || bytes > 4))
    throw std::runtime_error("WavPack: unsupported sample size of " + std::to_string(bytes) +
                             " bytes");
  const double scale = is_float ? 1.0 : 1.0 / double(std::uint64_t(1) << (8 * bytes - 1));
  // Block bounds as the library counts its samples, from the first block's.
  const std::int64_t origin = part.blocks.empty() ? 0 : part.blocks.front().index;
  std::vector<std::int64_t> bounds;
  for (const WavPackBlock& block : part.blocks) {
    bounds.push_back(block.index - origin);
    if (block.samples > 1) bounds.push_back(block.End() - 1 - origin);
    bounds.push_back(block.End() - origin);
  }
  PartDecode decode;
  std::vector<int32_t> raw(std::size_t(kFramesPerRead) * channels);
  std::vector<float> block(raw.size());
  int errors = WavpackGetNumErrors(wpc);
  auto bound = bounds.begin();
  auto reading = part.blocks.begin();  // the block the next read falls in, if any
  std::size_t block_start = out.samples.size();  // where the block read's samples begin in out
  bool block_failed = false, block_silent = true;
  for (;;) {
    while (bound != bounds.end() && *bound <= decode.frames) ++bound;
    const std::int64_t wanted =
        bound == bounds.end() ? kFramesPerRead : std::min(kFramesPerRead, *bound - decode.frames);
    const std::uint32_t frames = WavpackUnpackSamples(wpc, raw.data(), std::uint32_t(wanted));
    if (frames == 0) break;
    const std::size_t count = std::size_t(frames) * channels;
    bool silent = true;
    for (std::size_t i = 0; i < count; ++i) {
      silent = silent && raw[i] == 0;
      if (is_float) {
        std::memcpy(&block[i], &raw[i], sizeof(float));  // float samples travel as their bits
      } else {
        block[i] = float(raw[i] * scale);
      }
    }
    const std::int64_t from = decode.frames;
    const std::size_t at = out.samples.size();
    AppendSamples(out, block.data(), count);
    decode.frames += frames;
    const int now = WavpackGetNumErrors(wpc);
    while (reading != part.blocks.end() && reading->End() - origin <= from) ++reading;
    if (reading == part.blocks.end() || reading->index - origin > from) {
      errors = now;  // in a gap, told by the blocks' numbers below
      continue;
    }
    if (from == reading->index - origin) block_start = at;
    const bool block_ends = decode.frames >= reading->End() - origin;
    block_failed = block_failed || now > errors;
    const bool check_failed = block_ends && now > errors;
    block_silent = block_silent && silent;
    errors = now;
    if (block_ends) {
      if (check_failed || (block_failed && block_silent)) {
        std::fill(out.samples.begin() + std::ptrdiff_t(block_start), out.samples.end(), 0.0f);
        decode.lost_frames += reading->samples;
      }
      block_failed = false;
      block_silent = true;
    }
  }
  for (std::size_t i = 1; i < part.blocks.size(); ++i) {
    const WavPackBlock& before = part.blocks[i - 1];
    const WavPackBlock& after = part.blocks[i];
    if (after.index > before.End() && after.index - origin < decode.frames)
      decode.lost_frames += after.index - before.End();
  }
  return decode;
}

// The library passes over a stream's first block where it fails its check sum, and a stream
// copy's does: its header is written anew with the copy's length. That block, and the blocks
// of its other channels, are split off as a stream of their own, to be read without the check
// sum (their samples' own check still holds); the rest follows as the next stream.
WavPackPart SplitFront(WavPackPart& part) {
  WavPackPart rest = part;
  rest.at = part.blocks.size() > 1 ? part.blocks[1].at : part.end;
  rest.blocks.erase(rest.blocks.begin());
  part.end = rest.at;
  part.blocks.resize(1);
  return rest;
}

// Silence in place of the samples lost in front of the first block read, so that the music
// keeps its time; none where their count passes the longest song (a damaged number).
std::int64_t SilenceInFront(std::int64_t lost, DecodedAudio& out) {
  if (lost <= 0 || double(lost) / double(out.sample_rate) > kMaxSongSeconds) return 0;
  const std::vector<float> silence(std::size_t(kFramesPerRead) * out.channel_count, 0.0f);
  for (std::int64_t left = lost; left > 0; left -= kFramesPerRead) {
    const std::int64_t frames = std::min(left, kFramesPerRead);
    AppendSamples(out, silence.data(), std::size_t(frames) * out.channel_count);
  }
  return lost;
}

}  // namespace

void WavPackDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  std::vector<WavPackPart> parts = WalkWavPackBlocks(data, size);
  if (parts.empty()) parts.push_back(WavPackPart{0, size, -1, {}});  // the library's verdict
  const std::int64_t lost_in_front = LostInFront(data, size, parts.front());
  std::int64_t lost_frames = 0;
  double apart_seconds = 0;
  std::int64_t frames_read = 0;
  std::int64_t short_of_announced = 0;  // the last stream read's shortfall, if it was cut
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string error;
    std::unique_ptr<Opened> opened = TryOpen(data, parts[i], OPEN_NORMALIZE, error);
    const bool split = opened && PassedOverInFront(*opened) && !parts[i].blocks.empty();
    if (split) {
      const WavPackPart rest = SplitFront(parts[i]);
      if (!rest.blocks.empty()) parts.insert(parts.begin() + std::ptrdiff_t(i) + 1, rest);
      opened = TryOpen(data, parts[i], OPEN_NORMALIZE | OPEN_NO_CHECKSUM, error);
      if (opened && PassedOverInFront(*opened)) opened.reset();
    }
    const WavPackPart& part = parts[i];
    if (!opened) {
      // The file's first stream that the library cannot open: its verdict, in its words.
      if (i == 0 && !split) throw std::runtime_error(error);
      // A file joined after it that the library cannot open, or a stream's first block that
      // it cannot read: its blocks' music is lost.
      if (!part.blocks.empty()) lost_frames += part.blocks.back().End() - part.blocks.front().index;
      continue;
    }
    WavpackContext* wpc = opened->context.get();
    const int channels = WavpackGetNumChannels(wpc);
    const long rate = long(WavpackGetSampleRate(wpc));
    if (out.channel_count > 0 && (channels != out.channel_count || rate != out.sample_rate)) {
      // A file of another format joined after it: held apart, by what its blocks span.
      if (rate > 0 && !part.blocks.empty())
        apart_seconds +=
            double(part.blocks.back().End() - part.blocks.front().index) / double(rate);
      continue;
    }
    SetOrCheckFormat("WavPack", out, channels, rate);
    if (i == 0) {
      const std::int64_t silenced = SilenceInFront(lost_in_front, out);
      lost_frames += silenced;
      frames_read += silenced;
    }
    // -1 when unknown; a first block read alone holds its own samples, whatever its stream's
    // first header announces.
    const std::int64_t announced =
        split ? part.blocks.front().samples : WavpackGetNumSamples64(wpc);
    // Another stream read after this one: what this one fell short of is lost in the middle.
    lost_frames += short_of_announced;
    out.announced_frames = announced < 0 ? -1 : frames_read + announced;
    const PartDecode decode = DecodePart(wpc, part, out);
    if (out.samples.empty() && WavpackGetNumErrors(wpc) > 0)
      throw std::runtime_error("WavPack: damaged stream");
    lost_frames += decode.lost_frames;
    frames_read += decode.frames;
    short_of_announced = announced >= 0 && decode.frames + out.sample_rate / 10 < announced
                             ? announced - decode.frames
                             : 0;
  }
  RequireAudio("WavPack", out);
  // The library's silence stands in place for the music of the blocks it lost: what the file
  // holds is what came out and that music, and any file of another format joined after it.
  const double lost_seconds = double(lost_frames) / out.sample_rate;
  AccountForHeldAudio(KeptSeconds(out) + lost_seconds + apart_seconds, out);
  out.held_apart = apart_seconds > kUntoldLossSeconds;
  // Only files of another format joined after the song's: told as audio of another format.
  if (out.held_apart && lost_seconds <= kUntoldLossSeconds) out.other_format_places = kAfter;
}

}  // namespace decodekit
