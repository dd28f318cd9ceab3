#include "engine/containers/VocLength.h"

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
    std::uint64_t at = Little(h + 20, 2);
    while (at < size_) {
      std::uint8_t b[kBlockHeader] = {};
      const std::size_t got = file_.Read(at, b, sizeof b);
      if (got >= 1 && b[0] == kEnd) break;
      const std::uint32_t size = Little(b + 1, 3);
      if (got < sizeof b || !Plausible(b[0], size)) {
        // Bytes that are no block: damage, or what follows the last one.
        at = NextBlock(at + 1);
        lost_ = true;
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
    return length;
  }

 private:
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

  // The next offset from from at which a sound block stands whose size fits, followed by
  // another block or the end; the end of the file where none does.
  std::uint64_t NextBlock(std::uint64_t from) const {
    for (std::uint64_t base = from; base < size_; base += kWindow) {
      const std::vector<std::uint8_t> window = file_.ReadBytes(base, kWindow + kBlockHeader);
      for (std::size_t i = 0; i < kWindow && i + kBlockHeader <= window.size(); ++i) {
        const std::uint8_t type = window[i];
        if (type != kSound && type != kContinued && type != kNewSound) continue;
        const std::uint32_t size = Little(&window[i + 1], 3);
        const std::uint64_t next = base + i + kBlockHeader + size;
        if (!Plausible(type, size) || next > size_) continue;
        const std::vector<std::uint8_t> after = file_.ReadBytes(next, kBlockHeader);
        if (after.empty() || after[0] == kEnd ||
            (after.size() == kBlockHeader && Plausible(after[0], Little(&after[1], 3))))
          return base + i;
      }
    }
    return size_;
  }

  const ByteSource& file_;
  const std::uint64_t size_;
  double extended_rate_ = 0;
  int extended_channels_ = 1;
  double byte_rate_ = 0;
  double declared_seconds_ = 0;
  double held_bytes_seconds_ = 0;
  bool lost_ = false;
  bool cut_ = false;
};

}  // namespace

bool IsVocFile(const std::uint8_t* data, std::size_t size) {
  return size >= 26 && std::memcmp(data, kSignature, kSignatureBytes) == 0;
}

ContainerLength VocLength(const ByteSource& file) { return Walk(file).Run(); }

}  // namespace decodekit
