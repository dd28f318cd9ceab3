#pragma once
// The audio an Ogg file holds, page by page, and the pages it lost. A page whose checksum
// fails is dropped by the decoders, and the music after it moves earlier with nothing in the
// decode to show it; but each stream numbers its pages, opens on a page of its own (its first,
// marked so) and closes on one marked as its end, whose granule position counts its samples.
// So a page lost leaves its number missing, a stream first met after its first page lost its
// opening, and a stream that stops short of its end page, another link following it, may have
// lost its end (or only the end page's flag: the decode tells which, OggGaps). The streams of one link
// open together, before any other page; a page of an earlier link that comes after the next
// link opened is one the decoders have moved past. A page written twice loses nothing: it is
// passed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace decodekit {

// Speex is the platform decoder's, measured for it (OggLength).
enum class OggCodec { kVorbis, kOpus, kFlac, kSpeex };

struct OggPages {
  // Pages of the decoder's streams were lost (a stream of another codec, a video's, is not
  // followed; one whose opening page is lost may be any).
  bool pages_lost = false;
  // The last of them is the last stream's last page, with no whole page after it: where the
  // file's end is told as a cut, that loss is told by it.
  bool end_lost = false;
  // Each stream's end is known, from its end page or a damaged page in its place whose granule
  // position is still plausible: the held seconds below count all the audio of the file.
  bool measurable = true;
  // A stream went on past a page marked as its end: nothing is known lost, but what was kept
  // is measured against what the file holds.
  bool went_on_past_end = false;
  // Streams that stopped without an end page with another link after them, in the file's
  // order: each lost its end page unless only that page's flag was lost (see AccountForOggPages).
  struct OpenEnd {
    std::uint32_t serial = 0;
    std::int64_t granules = 0;  // to its last page's granule position, from its first sample
    bool rated = false;         // its opening page, which makes it decodable, was read
  };
  std::vector<OpenEnd> open_ends;
  // The file's last stream stopped without its end page, nothing after it: cut between pages.
  bool stopped_before_end = false;
  // Seconds the streams hold, from their granule positions, where the stream's rate is known;
  // granules of streams whose opening page (the one that gives the rate) was lost.
  double held_seconds = 0;
  double unrated_granules = 0;
  // Where the file holds a stream of another audio codec beside the decoder's, the two by
  // name: "stream changes its format between Vorbis and FLAC links" for links of their own,
  // "Vorbis and Opus streams side by side" for two in one link; empty otherwise. One file of
  // one format is decoded, and the other's audio would be lost. Video and Skeleton streams
  // hold no audio.
  std::string other_codec;
  // Byte ranges [from, to) of pages that repeat one already read, to pass over, and the
  // seconds of music they repeat (where their stream's rate and their neighbours are known).
  std::vector<std::pair<std::size_t, std::size_t>> repeats;
  double repeated_seconds = 0;
  // Byte ranges [from, to) between whole pages that hold none: a page damaged or cut into.
  std::vector<std::pair<std::size_t, std::size_t>> damaged;
  // Where the first damage lies, in seconds of the stream it falls in (a page lost, damaged
  // or written again), where that stream's rate is known; -1 otherwise.
  double first_damage_seconds = -1;
  // Of a Speex stream, whose packets each hold the same number of samples: the pages lost in
  // its middle, each run of them where it begins (in seconds of the stream, the lost before
  // it counted) and how long it lasts, from the granule positions around it.
  std::vector<std::pair<double, double>> lost_seconds;
  // Of a Speex stream, each page cut into by zeros (a download's piece never written) whose
  // whole packets before them are kept: its header made afresh (its segments to them, its
  // granule position after them, its checksum) stands in place of the file's first bytes at
  // `at`; its other segments' lacing values and the zeros are among the damaged bytes. Where
  // every packet of the stream is of one size, the packets after zeros that took a page's
  // header are kept too, under a header of their own put in before the file's bytes at `at`.
  struct RemadeHeader {
    std::size_t at = 0;
    std::vector<std::uint8_t> bytes;
    bool put_in = false;  // before the file's bytes at `at`, none of them replaced
  };
  std::vector<RemadeHeader> remade_headers;
  // Where each link begins that opens a stream of a serial met before (the same file joined
  // after itself): a reader may take its opening for a page written again and stop there.
  std::vector<std::size_t> links_of_a_serial_met;
  // Where the file's last whole page ends.
  std::size_t pages_end = 0;
};

// Reads every page of every stream and link of the file. A page that opens a stream (the
// next link of a chained file too) numbers afresh; bytes that are no page (junk, a tag) skip
// no number, and a file cut off or damaged in its last page has no whole page after the
// damage: that is told as a cut. The 64 streams seen last are followed: a file of tiny
// pages of ever new streams holds little.
OggPages ReadOggPages(const std::uint8_t* data, std::size_t size, OggCodec codec);

}  // namespace decodekit
