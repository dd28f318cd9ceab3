#include "engine/decodekit/OggFlacDecoder.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/decodekit/FlacDecoder.h"
#include "engine/decodekit/GappedReader.h"
#include "engine/decodekit/OggGaps.h"

namespace decodekit {
namespace {

// Fed to the page sync a part at a time, as the page scan feeds it.
constexpr std::size_t kChunk = 1 << 16;
// The current mapping's first packet: 0x7F "FLAC", its version (two bytes), its count of
// header packets (two), then "fLaC" and the stream information block. The first mapping's
// first packet is "fLaC" itself.
constexpr char kMapping[] = "\x7f" "FLAC";
constexpr std::size_t kMappingHeader = 9;

bool Starts(const unsigned char* bytes, long length, const char* text, std::size_t count) {
  return length >= long(count) && std::memcmp(bytes, text, count) == 0;
}

bool OpensFlac(const ogg_page& page) {
  return Starts(page.body, page.body_len, kMapping, 5) || Starts(page.body, page.body_len, "fLaC", 4);
}

struct SyncDeleter {
  void operator()(ogg_sync_state* s) const { ogg_sync_clear(s); }
};
struct StreamDeleter {
  void operator()(ogg_stream_state* s) const { ogg_stream_clear(s); }
};

// The native FLAC of every link of the file's FLAC streams, in the file's order.
std::vector<std::uint8_t> Unwrapped(GappedReader& reader) {
  ogg_sync_state sync_state;
  ogg_sync_init(&sync_state);
  std::unique_ptr<ogg_sync_state, SyncDeleter> sync(&sync_state);
  ogg_stream_state stream_state;
  ogg_stream_init(&stream_state, 0);
  std::unique_ptr<ogg_stream_state, StreamDeleter> stream(&stream_state);
  std::vector<std::uint8_t> native;
  bool following = false;       // a FLAC stream's pages are being read
  bool first_packet = false;    // its next packet is its mapping's first
  bool among_openings = false;  // the last page opened a stream: one link opens its streams together
  bool opened_in_link = false;  // the followed stream opened among the current openings
  long serial = 0;
  for (;;) {
    ogg_page page;
    const int found = ogg_sync_pageout(sync.get(), &page);
    if (found < 0) continue;  // bytes that are no page, or a page whose checksum fails
    if (found == 0) {
      char* buffer = ogg_sync_buffer(sync.get(), long(kChunk));
      if (buffer == nullptr) throw std::bad_alloc();
      const std::size_t part = reader.Read(buffer, kChunk);
      if (part == 0) break;
      ogg_sync_wrote(sync.get(), long(part));
      continue;
    }
    if (ogg_page_bos(&page)) {
      if (!among_openings) opened_in_link = false;
      among_openings = true;
      // A second FLAC stream beside the first in its link is not followed.
      if (OpensFlac(page) && !opened_in_link) {
        serial = ogg_page_serialno(&page);
        ogg_stream_reset_serialno(stream.get(), int(serial));
        following = first_packet = opened_in_link = true;
      }
    } else {
      among_openings = false;
    }
    if (!following || ogg_page_serialno(&page) != serial) continue;
    if (ogg_stream_pagein(stream.get(), &page) != 0) continue;
    ogg_packet packet;
    for (int got; (got = ogg_stream_packetout(stream.get(), &packet)) != 0;) {
      if (got < 0) continue;  // a gap: its frames are missing, and the FLAC reader finds them so
      const unsigned char* bytes = packet.packet;
      long length = packet.bytes;
      if (first_packet && Starts(bytes, length, kMapping, 5)) {
        if (length < long(kMappingHeader)) continue;
        bytes += kMappingHeader;
        length -= long(kMappingHeader);
      }
      first_packet = false;
      native.insert(native.end(), bytes, bytes + length);
    }
  }
  return native;
}

}  // namespace

void OggFlacDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  // A link or a stream of another codec would be passed over whole: refused, as Vorbis and
  // Opus files are.
  OggPages pages = ReadOggPages(data, size, OggCodec::kFlac);
  if (!pages.other_codec.empty()) throw InvalidHeader("Ogg FLAC: " + pages.other_codec);
  // Pages written twice are passed over, as for Vorbis and Opus.
  GappedReader reader(data, size, std::move(pages.repeats));
  const std::vector<std::uint8_t> native = Unwrapped(reader);
  if (native.empty()) throw std::runtime_error("Ogg FLAC: no FLAC stream");
  FlacDecoder().Decode(native.data(), native.size(), out);
  // Cut inside a page: the rest is missing (its frames end whole, so the FLAC reader cannot
  // tell). The stream information of every link, where it gives a total, announces more
  // than the last page of one link can.
  const std::int64_t announced = out.announced_frames;
  SetOggEnding(data, size, 0, out);
  if (announced >= 0) out.announced_frames = announced;
  // Pages lost where no frame numbers show it (a link's opening or end): said, unless the
  // FLAC reader measured the loss or the file is told cut.
  out.pages_missing = pages.pages_lost;
  out.other_file_at = OtherFileAfterPages(pages, data, size);
}

}  // namespace decodekit
