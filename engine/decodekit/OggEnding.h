#pragma once
// How an Ogg file ends: on the page that marks its stream's end, or cut off before it. Only
// that page's granule position gives the stream's length, so a file cut in the middle
// announces none; one cut inside its last page still does.
#include <cstddef>
#include <cstdint>

namespace decodekit {

struct OggEnding {
  bool cut_off = false;      // the bytes stop before the page that ends the stream
  std::int64_t granule = -1;  // of that last page when it was cut itself, else -1
};

// Reads the pages in the last few hundred kilobytes of data. A file whose tail holds no whole
// page (a page of its own checksum) is not judged: not cut off.
OggEnding ReadOggEnding(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
