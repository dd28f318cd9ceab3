#include "engine/containers/FileTail.h"

#include <algorithm>
#include <vector>

#include "engine/audiodata/Mp3Frames.h"

namespace decodekit {

namespace {

constexpr std::size_t kChunk = 4096;
// Text read back into the last box or element before the walk lost its place: more than a
// compressed payload ends in by chance (each byte is text at about 3 chances in 8).
constexpr std::uint64_t kTextInside = 8;

// The tags readers pass over after a song (ID3v1, APEv2 and the like), as our MP3 reader finds
// them, in the bytes from `from` on.
class TagBytes : public FrameBytes {
 public:
  TagBytes(const ByteSource& file, std::uint64_t from) : file_(file), from_(from) {}
  const unsigned char* At(std::int64_t offset, int count) override {
    if (offset < 0 || count < 0 || std::uint64_t(offset) < from_) return nullptr;
    bytes_ = file_.ReadBytes(std::uint64_t(offset), std::size_t(count));
    return bytes_.size() == std::size_t(count) ? bytes_.data() : nullptr;
  }

 private:
  const ByteSource& file_;
  std::uint64_t from_;
  std::vector<std::uint8_t> bytes_;
};

bool IsText(std::uint8_t c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

// The zero bytes that end the bytes before end, counted back no further than from.
std::uint64_t ZerosBefore(const ByteSource& file, std::uint64_t from, std::uint64_t end) {
  const std::uint64_t last = end;
  std::vector<std::uint8_t> chunk(kChunk);
  while (end > from) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(kChunk, end - from));
    if (file.Read(end - n, chunk.data(), n) != n) break;
    std::size_t zeros = 0;
    while (zeros < n && chunk[n - 1 - zeros] == 0) ++zeros;
    end -= zeros;
    if (zeros < n) break;
  }
  return last - end;
}

// The bytes from from to to are all text.
bool AllText(const ByteSource& file, std::uint64_t from, std::uint64_t to) {
  std::vector<std::uint8_t> chunk(kChunk);
  for (std::uint64_t at = from; at < to;) {
    const std::size_t n = std::size_t(std::min<std::uint64_t>(kChunk, to - at));
    if (file.Read(at, chunk.data(), n) != n) return false;
    if (!std::all_of(chunk.begin(), chunk.begin() + std::ptrdiff_t(n),
                     [](std::uint8_t c) { return IsText(c); }))
      return false;
    at += n;
  }
  return true;
}

}  // namespace

std::uint64_t TailStart(const ByteSource& file, std::uint64_t from) {
  std::uint64_t end = file.Size();
  TagBytes tags(file, from);
  for (;;) {
    const std::uint64_t before = end;
    end -= ZerosBefore(file, from, end);
    end = std::max<std::uint64_t>(from, std::uint64_t(FindMp3Span(tags, std::int64_t(end)).end));
    if (end == before) return end;
  }
}

bool RoundedUpToACluster(std::uint64_t unit_end, std::uint64_t size) {
  return unit_end <= size && size % kDownloadPieceBytes == 0 &&
         size - unit_end < kLargestClusterBytes;
}

bool CopysZeros(std::uint64_t zeros_from, std::uint64_t unit_end, std::uint64_t size) {
  return zeros_from > 0 && zeros_from <= unit_end && PieceBoundaryFrom(zeros_from) > unit_end &&
         RoundedUpToACluster(unit_end, size);
}

Leftover JudgeLeftover(const ByteSource& file, std::uint64_t body, std::uint64_t at, bool inside) {
  Leftover left;
  const std::uint64_t size = file.Size();
  if (at >= size) return left;
  const std::uint64_t zeros = ZerosBefore(file, at, size);
  const std::uint64_t tail = TailStart(file, at);
  if (zeros > kWriterPaddingBytes) {
    // A copy's zeros begin where the file ended: after the last one, or after the tags a
    // tagger put after it (an APEv2 tag's footer ends in zeros of its own).
    const std::uint64_t ended = size - zeros;
    const bool copy =
        zeros == size - at
            ? CopysZeros(at - ZerosBefore(file, body, at), at, size)
            : tail == at && CopysZeros(ended - ZerosBefore(file, at, ended), ended, size);
    left.unfinished = inside || !copy;
  } else if (inside) {
    left.unfinished = tail == at || AllText(file, at, tail);
  } else if (tail > at && AllText(file, at, tail) && at > body) {
    const std::uint64_t back = std::min(kTextInside, at - body);
    left.unfinished = back == kTextInside && AllText(file, at - back, at);
  }
  if (left.unfinished && zeros == size - at) left.zero_bytes = zeros;
  return left;
}

}  // namespace decodekit
