#include "engine/containers/VocLength.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace decodekit {

namespace {

const char kSignature[] = "Creative Voice File\x1A";
constexpr std::size_t kSignatureBytes = sizeof kSignature - 1;
constexpr std::size_t kBlockHeader = 4;
// What a decoder may trim of the end: no length told by less.
constexpr double kSlackSeconds = 0.1;
// The bytes a search for the next block reads at a time.
constexpr std::size_t kWindow = 64 * 1024;
// Zeros a terminator is never followed by: the rest of a download, or damage.
constexpr std::uint64_t kZerosAfterNoEnd = 8 * 1024;
// Bytes after the terminator that end a file: a tag, or a writer's padding.
constexpr std::uint64_t kAfterTheEnd = 4096;
// A block's size is three bytes: a sound block past them names its size modulo theirs, and
// one writer's sizes fall a few bytes short.
constexpr std::uint64_t kSizeWraps = std::uint64_t(1) << 24;
constexpr std::uint64_t kShortBy = 8;
// The most samples a continuation block of the stream read on holds.
constexpr std::uint64_t kMostBlockBytes = kSizeWraps - 16;
// Blocks in a row at which a walk that lost its step takes it up again.
constexpr int kResyncBlocks = 3;
// The most damaged stretches a stream that reads on past them holds.
constexpr std::size_t kMostStretches = 1024;

enum : std::uint8_t {
  kEnd = 0,
  kSound = 1,
  kContinued = 2,
  kSilence = 3,
  kMarker = 4,
  kText = 5,
  kRepeat = 6,
  kRepeatEnd = 7,
  kExtended = 8,
  kNewSound = 9,
};

std::uint32_t Little(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

// A block's header as writers give it: a known type and a size its type can have.
bool Plausible(std::uint8_t type, std::uint32_t size) {
  switch (type) {
    case kSound:
      return size > 2;
    case kContinued:
      return size > 0;
    case kSilence:
      return size == 3;
    case kMarker:
      return size == 2;
    case kRepeat:
      return size == 2;
    case kRepeatEnd:
      return size == 0;
    case kExtended:
      return size == 4;
    case kNewSound:
      return size > 12;
    case kText:
      return size > 0 && size < 4096;
    default:
      return false;
  }
}

class Walk {
 public:
  explicit Walk(const ByteSource& file) : file_(file), size_(file.Size()) {}

  ContainerLength Run() {
    std::uint8_t h[26];
    if (file_.Read(0, h, sizeof h) != sizeof h) return {};
    zeros_from_ = ZerosToTheEndFrom(file_);
    std::uint64_t at = Little(h + 20, 2);
    std::uint64_t sound_end = 0;  // where the last sound block taken ends
    while (at < size_) {
      std::uint8_t b[kBlockHeader] = {};
      const std::size_t got = file_.Read(at, b, sizeof b);
      const std::uint32_t size = Little(b + 1, 3);
      if (got >= 1 && b[0] == kEnd) {
        // A file made at its full size and stopped: zeros from the block's header to the end.
        if (zeros_from_ <= at && size_ - at >= kZerosAfterNoEnd) {
          cut_ = true;
          break;
        }
        // The terminator, unless zeros or whole blocks follow it: damage in the middle.
        if (!ZerosFollow(at)) {
          const std::uint64_t next = NextBlock(at + 1);
          if (next >= size_) break;
          at = Resynchronise(at, next);
          continue;
        }
      }
      if (got < sizeof b || b[0] == kEnd || !Plausible(b[0], size)) {
        // A sound block whose size wrapped reaches a block or the end past its three bytes.
        const std::uint64_t wrapped_end = at == sound_end ? WrappedEnd(at) : 0;
        if (wrapped_end > at) {
          TakeMore(at, wrapped_end);
          at = sound_end = wrapped_end;
          continue;
        }
        // Bytes that are no block: damage, or what follows the last one.
        const std::uint64_t next = NextBlock(at + 1);
        if (next < size_) {
          at = Resynchronise(at, next);
        } else {
          lost_ = true;
          at = next;
        }
        continue;
      }
      const std::uint64_t body = at + kBlockHeader;
      const std::uint64_t present = size_ > body ? std::min<std::uint64_t>(size, size_ - body) : 0;
      Take(b[0], body, size, present);
      if (present < size) {
        cut_ = true;
        break;
      }
      at = body + size;
      if (b[0] == kSound || b[0] == kContinued || b[0] == kNewSound) sound_end = at;
    }
    ContainerLength length;
    if (held_bytes_seconds_ <= 0 && declared_seconds_ <= 0) return length;
    length.cut = cut_;
    length.held_seconds = held_bytes_seconds_;
    // Nothing names the whole file's length; a block cut short names its own. Where that says
    // more than is held (one block for the whole song), it is the length announced; blocks of
    // a kilobyte say no more than the cut does.
    if (!lost_ && declared_seconds_ - held_bytes_seconds_ > kSlackSeconds)
      length.whole_seconds = declared_seconds_;
    // The platform decoder stops at damage and at a block's end: the stream it reads on holds
    // each damaged stretch as samples at their time, or leaves it out, and a wrapped block's
    // samples in blocks of their own.
    if (!cut_ && !runs_.empty() && runs_.size() <= kMostStretches) {
      length.resumed = ReadOn();
      if (damaged_) {
        length.shifted = !length.resumed.empty();
        length.damaged_seconds = damaged_seconds_;
        length.missing_from_seconds = damaged_from_seconds_;
      }
    }
    return length;
  }

 private:
  // A stretch of the file the stream read on holds in blocks of its own: from..to, of which
  // samples_from..samples_to are read as samples (none where they are left out).
  struct Stretch {
    std::uint64_t from, samples_from, samples_to, to;
  };

  // Where the walk, lost at at, takes up its step again at next: the stretch between is
  // damaged, read as samples where zeros are silence in them.
  std::uint64_t Resynchronise(std::uint64_t at, std::uint64_t next) {
    lost_ = true;
    if (!damaged_) damaged_from_seconds_ = held_bytes_seconds_;
    damaged_ = true;
    std::uint64_t samples = 0;
    if (zeros_are_silence_ && frame_bytes_ > 0 && next - at > kBlockHeader) {
      samples = std::min(kMostBlockBytes, next - at - kBlockHeader) / frame_bytes_ * frame_bytes_;
      damaged_seconds_ += double(samples) / byte_rate_;
    }
    // Past the most, no stream reads on: the list stops growing there.
    if (runs_.size() <= kMostStretches)
      runs_.push_back({at, at + kBlockHeader, at + kBlockHeader + samples, next});
    return next;
  }

  // The samples from at to end that a sound block holds past the size it names.
  void TakeMore(std::uint64_t at, std::uint64_t end) {
    if (byte_rate_ > 0) {
      declared_seconds_ += double(end - at) / byte_rate_;
      held_bytes_seconds_ += double(end - at) / byte_rate_;
    }
    // Within one wrap, what falls short is read as it stands.
    if (end - at >= kSizeWraps && runs_.size() <= kMostStretches)
      runs_.push_back({at, at, end, end});
  }

  // A new sound block's format as writers give it: a rate, a sample size and channels.
  static bool FormatFits(const std::vector<std::uint8_t>& block) {
    if (block.size() < kBlockHeader + 12) return false;
    const std::uint32_t rate = Little(&block[kBlockHeader], 4);
    const int bits = block[kBlockHeader + 4];
    const int channels = block[kBlockHeader + 5];
    return rate >= 1000 && rate <= 384000 && bits % 8 == 0 && bits >= 8 && bits <= 32 &&
           channels >= 1 && channels <= 8;
  }

  // Zeros of kZerosAfterNoEnd or more from at: no terminator stands there.
  bool ZerosFollow(std::uint64_t at) const {
    const std::vector<std::uint8_t> after = file_.ReadBytes(at, kZerosAfterNoEnd);
    return after.size() == kZerosAfterNoEnd &&
           std::all_of(after.begin(), after.end(), [](std::uint8_t b) { return b == 0; });
  }

  // Where a sound block that ends at at by its size ends by its bytes: a whole number of the
  // size's wraps past it and the few bytes one writer's sizes fall short by, at the end of
  // the file, a terminator that ends it, or blocks that follow; 0 where none is.
  std::uint64_t WrappedEnd(std::uint64_t at) const {
    for (std::uint64_t end = at; end <= size_; end += kSizeWraps) {
      for (const std::uint64_t e : {end, end + kShortBy}) {
        if (e > size_ || e <= at) continue;
        if (e == size_) return e;
        const std::vector<std::uint8_t> b = file_.ReadBytes(e, kBlockHeader);
        if (b[0] == kEnd && size_ - e <= kAfterTheEnd) return e;
        if (BlocksFollowAt(e)) return e;
      }
    }
    return 0;
  }

  // The stream read on: the file's bytes, each run in blocks of its own.
  ResumedStream ReadOn() const {
    ResumedStream stream;
    std::uint64_t at = 0;
    for (const Stretch& run : runs_) {
      if (run.from < at || run.to > size_) return {};
      if (run.from > at) stream.push_back({at, run.from, {}});
      for (std::uint64_t from = run.samples_from; from < run.samples_to;) {
        const std::uint64_t bytes = std::min(kMostBlockBytes, run.samples_to - from);
        StreamPiece header;
        header.bytes = {kContinued, std::uint8_t(bytes), std::uint8_t(bytes >> 8),
                        std::uint8_t(bytes >> 16)};
        stream.push_back(std::move(header));
        stream.push_back({from, from + bytes, {}});
        from += bytes;
      }
      at = run.to;
    }
    if (at < size_) stream.push_back({at, size_, {}});
    return stream;
  }

  // The format a sound block sets (or the extended block before it), and its seconds.
  void Take(std::uint8_t type, std::uint64_t body, std::uint32_t size, std::uint64_t present) {
    std::uint8_t f[12] = {};
    std::uint64_t samples_at = body;
    if (type == kExtended) {
      file_.Read(body, f, 4);
      const std::uint32_t constant = Little(f, 2);
      const int channels = f[3] + 1;
      if (constant < 65536)
        extended_rate_ = 256000000.0 / (65536.0 - constant) / channels,
        extended_channels_ = channels;
      return;
    }
    if (type == kSound) {
      file_.Read(body, f, 2);
      const double rate = extended_rate_ > 0 ? extended_rate_ : 1000000.0 / (256.0 - f[0]);
      const int channels = extended_rate_ > 0 ? extended_channels_ : 1;
      extended_rate_ = 0;
      // Codec 0 is 8-bit samples; the ADPCM codecs pack several a byte.
      byte_rate_ = f[1] == 0 ? rate * channels : 0;
      frame_bytes_ = std::uint64_t(channels);
      zeros_are_silence_ = false;  // unsigned: silence is 0x80
      samples_at = body + 2;
    } else if (type == kNewSound) {
      file_.Read(body, f, 12);
      const std::uint32_t rate = Little(f, 4);
      const int bits = f[4];
      const int channels = f[5];
      const std::uint32_t codec = Little(f + 6, 2);
      // 8-bit unsigned, 16-bit signed, A-law and u-law: a whole number of bytes a sample.
      const bool fixed = codec == 0 || codec == 4 || codec == 6 || codec == 7;
      byte_rate_ = fixed && bits % 8 == 0 ? double(rate) * channels * (bits / 8) : 0;
      frame_bytes_ = std::uint64_t(channels) * std::uint64_t(bits / 8);
      zeros_are_silence_ = codec == 4 && bits >= 16;  // signed: silence is 0
      samples_at = body + 12;
    } else if (type != kContinued) {
      return;
    }
    if (byte_rate_ <= 0) return;
    const std::uint64_t header = samples_at - body;
    const double declared = size > header ? double(size - header) : 0;
    const double held = present > header ? double(present - header) : 0;
    declared_seconds_ += declared / byte_rate_;
    held_bytes_seconds_ += held / byte_rate_;
  }

  // Blocks stand from at on whose sizes fit, kResyncBlocks in a row or up to the end or a
  // terminator: samples pass for one block's header often enough, and for two now and then.
  bool BlocksFollowAt(std::uint64_t at) const {
    for (int n = 0; n < kResyncBlocks; ++n) {
      const std::vector<std::uint8_t> b = file_.ReadBytes(at, kBlockHeader + 12);
      if (n > 0 && b.empty()) return true;
      if (n > 0 && b[0] == kEnd && size_ - at <= kAfterTheEnd && !ZerosFollow(at)) return true;
      if (b.size() < kBlockHeader || !Plausible(b[0], Little(&b[1], 3))) return false;
      if (b[0] == kNewSound && !FormatFits(b)) return false;
      at += kBlockHeader + Little(&b[1], 3);
      if (at > size_) return false;
    }
    return true;
  }

  // The next offset from from at which a sound block stands whose size fits, followed by
  // another block or the end; the end of the file where none does.
  std::uint64_t NextBlock(std::uint64_t from) const {
    for (std::uint64_t base = from; base < size_; base += kWindow) {
      const std::vector<std::uint8_t> window = file_.ReadBytes(base, kWindow + kBlockHeader);
      for (std::size_t i = 0; i < kWindow && i + kBlockHeader <= window.size(); ++i) {
        const std::uint8_t type = window[i];
        if (type != kSound && type != kContinued && type != kNewSound) continue;
        const std::uint32_t size = Little(&window[i + 1], 3);
        if (!Plausible(type, size) || base + i + kBlockHeader + size > size_) continue;
        if (BlocksFollowAt(base + i)) return base + i;
      }
    }
    return size_;
  }

  const ByteSource& file_;
  const std::uint64_t size_;
  double extended_rate_ = 0;
  int extended_channels_ = 1;
  double byte_rate_ = 0;
  std::uint64_t frame_bytes_ = 0;
  bool zeros_are_silence_ = false;
  double declared_seconds_ = 0;
  double held_bytes_seconds_ = 0;
  std::uint64_t zeros_from_ = 0;
  std::vector<Stretch> runs_;
  bool damaged_ = false;  // a stretch the walk found blocks after
  double damaged_from_seconds_ = 0;
  double damaged_seconds_ = 0;  // of the damaged stretches read as samples
  bool lost_ = false;
  bool cut_ = false;
};

}  // namespace

bool IsVocFile(const std::uint8_t* data, std::size_t size) {
  return size >= 26 && std::memcmp(data, kSignature, kSignatureBytes) == 0;
}

ContainerLength VocLength(const ByteSource& file) { return Walk(file).Run(); }

}  // namespace decodekit
