#pragma once
// Pages lost from the middle of an Ogg stream. A page whose checksum fails is dropped by the
// decoders, and the music after it moves earlier with nothing in the decode to show it; but
// each stream numbers its pages, so the page lost leaves its number missing.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// True when a stream's page number is skipped between two of its whole pages (pages of their
// own checksum). A page that opens a stream (the next link of a chained file too) numbers
// afresh; bytes that are no page (junk, a tag) skip no number, and a file cut off or damaged
// in its last page has no whole page after the damage: that is told as a cut. The last 64
// streams seen are followed.
bool OggPagesMissing(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
