#pragma once
// What a decode of an Ogg file left out of what its pages hold (OggPages), and how the file
// ends (OggEnding): the decoders' side of the walk, which works on their decoded audio.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/containers/OggEnding.h"
#include "engine/containers/OggPages.h"
#include "engine/audiodata/DecodedAudio.h"

namespace decodekit {

// What the decoder gave each link it read, in order: the serial of its stream and its frames.
struct OggLinkFrames {
  struct Link {
    std::uint32_t serial = 0;
    std::int64_t frames = 0;
  };
  std::vector<Link> links;
  long last_index = -1;

  // Adds frames read from the link of the given index (the decoder's count of links begun).
  void Add(long index, std::uint32_t serial, std::int64_t frames) {
    if (index != last_index || links.empty()) links.push_back({serial, 0});
    last_index = index;
    links.back().frames += frames;
  }
};

// Where a file of another format joined after the last whole page begins (OtherAudioFile),
// or -1. A page there that is not whole is the file's own, cut or damaged.
std::int64_t OtherFileAfterPages(const OggPages& pages, const std::uint8_t* data, std::size_t size);

// Accounts for what the decode in out left out of what pages says the file holds, once the
// decode is done and its ending set (SetOggEnding): a loss that can be measured through
// AccountForHeldAudio, one that cannot as pages_missing. A file told as cut off is not told
// again for its end. A stream that stopped without an end page is whole where its link's
// decode (in decoded, in order) ran past its last page's granule position: the decoders trim a
// link's last packet to its granule position only on a page marked as the end, and only an
// end page's granule position cuts a packet short, so that page was its end page, unflagged.
void AccountForOggPages(const OggPages& pages, const OggLinkFrames& decoded, DecodedAudio& out);

// Sets out's cut_off, and when it is cut off its announced_frames from the last page's
// granule position less pre_skip (the samples the decoder drops at the start). A whole file's
// decode is its length: a stream that starts at a later granule (a capture of a broadcast)
// would announce more than it holds.
void SetOggEnding(const std::uint8_t* data, std::size_t size, std::int64_t pre_skip,
                  DecodedAudio& out);

}  // namespace decodekit
