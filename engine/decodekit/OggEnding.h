#pragma once
// How an Ogg file ends: on the page that marks its stream's end, or cut off before it. Only
// that page's granule position gives the stream's length, so a file cut in the middle
// announces none; one cut inside its last page still does.
#include <cstddef>
#include <cstdint>

#include "engine/decodekit/DecodedAudio.h"

namespace decodekit {

// Sets out's cut_off, and its announced_frames from the last page's granule position less
// pre_skip (the samples the decoder drops at the start), from the pages in the last few
// hundred kilobytes of data. A file whose tail holds no whole page (a page of its own
// checksum) is not judged: not cut off.
void ReadOggEnding(const std::uint8_t* data, std::size_t size, std::int64_t pre_skip, DecodedAudio& out);

}  // namespace decodekit
