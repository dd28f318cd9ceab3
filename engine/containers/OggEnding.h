#pragma once
// How an Ogg file ends: on the last page of its stream, or cut off inside a page. Only the
// last page's granule position gives the stream's length, so a file cut in the middle
// announces none; one cut inside its last page still does. The length announced before a
// decode and the decoders' cut check (OggGaps) both read it here.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// The longest Ogg page, and the file's last bytes that hold enough of them to judge its end.
constexpr std::size_t kOggMaxPage = 27 + 255 + 255 * 255;
constexpr std::size_t kOggTailBytes = 4 * kOggMaxPage;

struct OggEnding {
  bool cut_off = false;       // the bytes stop inside a page
  std::int64_t granule = -1;  // of the stream's last page, -1 when nothing there gives it
};

// The ending in a file's last bytes (its last kOggTailBytes, or all of it when shorter), from
// its last whole page (one of its own checksum): a page cut off after it is the stream's last
// only when its end-of-stream flag says so. A page of a stream other than serial's (a chained
// file) gives no length; serial -1 takes any. A tail that holds no whole page is not judged:
// not cut off.
OggEnding ReadOggEnding(const std::uint8_t* tail, std::size_t size, std::int64_t serial);

}  // namespace decodekit
