#include "engine/containers/OggPages.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "engine/audiodata/LittleEndian.h"

namespace decodekit {
namespace {

// Fed to the page sync a part at a time: it keeps a copy of what it has not yet returned.
constexpr std::size_t kChunk = 1 << 16;
// Streams followed at once. A chained file's links follow each other, so the streams of
// links long past are forgotten: a file of tiny pages of ever new streams holds little.
constexpr std::size_t kMostStreams = 64;
// Pages back that a page written again is still known as a repeat, also after its stream's
// end page: a page holds about a quarter of a second (Vorbis) to a second (Opus) of music.
constexpr std::uint32_t kRecentPages = 64;
// Repeats passed over; past them a repeat is read, and told as damage.
constexpr std::size_t kMostRepeats = 1 << 16;
// The most samples one page can add: 255 packets of Vorbis's longest block.
constexpr std::int64_t kMostPageGranules = 255 * 8192;
// The most samples a run of pages lost may count: a damaged granule position is no measure.
constexpr std::int64_t kMostLostGranules = std::int64_t(1) << 32;
constexpr long kOpusGranuleRate = 48000;
constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kContinued = 1;
constexpr std::uint8_t kOpensStream = 2;
constexpr std::uint8_t kEndOfStream = 4;
// Zeros at a damaged page's end, running on past it, that no packet ends with: a piece of a
// download never written. Fewer may be a packet's own.
constexpr std::size_t kLeastZeros = 512;

struct AudioCodec {
  const char* name;
  const char* signature;
  std::size_t length;
};
// The audio codecs Ogg carries by how their opening packet starts, the decoders' own first (in
// OggCodec's order; their headers are read where the stream opens). FLAC has two mappings: the
// current one, and the bare stream header of the first.
constexpr AudioCodec kAudioCodecs[] = {
    {"Vorbis", "\x01vorbis", 7}, {"Opus", "OpusHead", 8}, {"FLAC", "\x7f" "FLAC", 5}, {"FLAC", "fLaC", 4},
    {"Speex", "Speex   ", 8},  {"CELT", "CELT    ", 8}, {"PCM", "PCM     ", 8},
};
constexpr std::size_t kCodecCount = std::size(kAudioCodecs);
constexpr std::size_t kSpeexIndex = 4;

struct Stream {
  std::uint32_t serial = 0;
  std::uint32_t next_page = 0;
  bool ours = true;    // of the decoder's codec, or of none known (its opening page lost)
  double rate = 0;     // granules a second, 0 when its opening page was lost
  std::int64_t start = 0;  // granules before its first sample (Opus's pre-skip)
  std::int64_t packet_granules = 0;  // the samples of each packet, where they are all alike
  std::int64_t end_granule = -1;
  bool ended = false;  // its end page was read
  std::size_t last_page_end = 0;
  bool damaged_after_last = false;  // a page of its next number failed its checksum
  // Packets before its next page read are lost: its last page read kept only its packets
  // before zeros, or only those after them.
  bool cut_short = false;
  std::size_t packet_bytes = 0;  // of each of its audio packets, where all are alike; else 0
  bool packets_alike = true;
  std::int64_t damaged_granule = -1;
  std::array<std::uint32_t, kRecentPages> checksums{};  // of its last pages, by number
  std::array<std::int64_t, kRecentPages> granules{};     // the same pages' granule positions
  std::uint64_t last_seen = 0;
  std::uint64_t link = 0;  // the file's link it opened in
};

class PageScan {
 public:
  PageScan(const std::uint8_t* data, OggCodec codec) : data_(data), codec_(codec) {
    streams_.reserve(kMostStreams);
  }

  void Page(const ogg_page& page, std::size_t at, std::size_t length) {
    ++pages_seen_;
    const auto serial = std::uint32_t(ogg_page_serialno(&page));
    const auto number = std::uint32_t(ogg_page_pageno(&page));
    const auto checksum = std::uint32_t(LittleEndian(page.header + 22, 4));
    Stream* stream = Find(serial);
    // Written again within its last pages. As an opening page only the page just read, and
    // after its end none that could open a link's headers: a link that starts over with the
    // same serial (the same file twice, say) is page for page what came before.
    const bool just_read = stream != nullptr && number + 1 == stream->next_page;
    const bool repeat = stream != nullptr && number < stream->next_page &&
                        stream->next_page - number <= kRecentPages &&
                        stream->checksums[number % kRecentPages] == checksum &&
                        (just_read || !(ogg_page_bos(&page) || (stream->ended && number <= 1))) &&
                        result_.repeats.size() < kMostRepeats;
    if (repeat) {
      PassOver(at, length);
      CountRepeat(*stream, number);
      stream->last_seen = pages_seen_;
      return;
    }
    if (ogg_page_bos(&page)) {
      latest_opening_ = at;
      if (!among_openings_) {  // the first opening page after others: a link of its own
        ++link_;
        link_start_ = at;
      }
      among_openings_ = true;
      auto& met = result_.links_of_a_serial_met;
      if (stream != nullptr && link_ > 1 && (met.empty() || met.back() != link_start_))
        met.push_back(link_start_);
      if (stream != nullptr) Finish(*stream);  // the next link of one serial: afresh
      stream = stream != nullptr ? stream : Add(serial);
      *stream = Opened(serial, page);
    } else if (stream != nullptr && stream->ended && number == stream->next_page) {
      // The next page of a stream past a page marked as its end: the mark was wrong, and the
      // decoders read on.
      stream->ended = false;
      result_.went_on_past_end = true;
    } else if (stream == nullptr || stream->ended) {
      // A link whose opening page is lost: of a serial not met before, or met again after the
      // end of its last link.
      if (stream == nullptr) {
        stream = Add(serial);
      } else {
        Finish(*stream);
        *stream = Stream();
      }
      stream->serial = serial;
      stream->next_page = number;
      stream->link = link_;
      pages_lost_ = true;
    } else if (stream->link != link_ && stream->ours) {
      pages_lost_ = true;  // after the next link opened, where the decoders read that link
    } else if (number != stream->next_page && stream->ours) {
      pages_lost_ = true;  // a number skipped
      DamageAt(*stream);
      CountLost(*stream, page);
      // One met again with other contents, or late: decoded out of its place, by how much
      // nobody can say.
      if (number < stream->next_page) result_.measurable = false;
    } else if (stream->cut_short && stream->ours) {
      pages_lost_ = true;  // the packets the page before lost to zeros
      CountLost(*stream, page);
    }
    stream->cut_short = false;
    if (ogg_page_granulepos(&page) > 0) MeasurePackets(*stream, page);
    stream->next_page = std::max(stream->next_page, number + 1);
    stream->checksums[number % kRecentPages] = checksum;
    stream->granules[number % kRecentPages] = ogg_page_granulepos(&page);
    if (ogg_page_granulepos(&page) >= 0) stream->end_granule = ogg_page_granulepos(&page);
    stream->ended = stream->ended || ogg_page_eos(&page);
    stream->last_page_end = at + length;
    stream->damaged_after_last = false;
    stream->last_seen = pages_seen_;
    if (stream->ours) {
      last_ours_ = stream;
      last_ours_serial_ = serial;
    }
    if (!ogg_page_bos(&page)) among_openings_ = false;
  }

  // Bytes at..end the sync passed over: a damaged page of a stream followed is its next one.
  void Skipped(std::size_t at, std::size_t end, std::size_t size) {
    if (pages_seen_ > 0) {
      auto& damaged = result_.damaged;
      if (!damaged.empty() && damaged.back().second == at) {
        damaged.back().second = end;
      } else {
        damaged.emplace_back(at, end);
      }
      if (last_ours_ != nullptr && Find(last_ours_serial_) == last_ours_) DamageAt(*last_ours_);
    }
    if (size - at < 27 || data_[at + 4] != 0) return;
    Stream* stream = Find(std::uint32_t(LittleEndian(data_ + at + 14, 4)));
    if (stream == nullptr || LittleEndian(data_ + at + 18, 4) != stream->next_page) return;
    stream->damaged_after_last = true;
    stream->damaged_granule = std::int64_t(LittleEndian(data_ + at + 6, 8));
  }

  // The page at `at`, whose checksum fails, of the decoder's Speex stream, where it is the next
  // page and its bytes from some point to its end are zeros that run on past it: its whole
  // packets before them are read as a page of their own, its header made afresh. Where that
  // page ends, or 0 where none is kept.
  std::size_t KeepBeforeZeros(std::size_t at, std::size_t size) {
    if (codec_ != OggCodec::kSpeex || size - at < kPageHeader ||
        std::memcmp(data_ + at, "OggS", 5) != 0)
      return 0;
    const std::uint8_t* head = data_ + at;
    // A page that begins inside a packet, opens its stream or ends it keeps none: the first's
    // packet is the page before's, the second's the codec's header, the third's granule
    // position the stream's length.
    if (head[5] & (kContinued | kOpensStream | kEndOfStream)) return 0;
    const std::size_t segments = head[26];
    const std::size_t body = at + kPageHeader + segments;
    if (size < body) return 0;
    std::size_t end = body;
    for (std::size_t i = 0; i < segments; ++i) end += head[kPageHeader + i];
    if (size < end) return 0;
    Stream* stream = Find(std::uint32_t(LittleEndian(head + 14, 4)));
    if (stream == nullptr || !stream->ours || stream->ended || stream->link != link_ ||
        stream->packet_granules <= 0 || stream->end_granule < 0 ||
        LittleEndian(head + 18, 4) != stream->next_page)
      return 0;
    std::size_t zeros = end;
    while (zeros > body && data_[zeros - 1] == 0) --zeros;
    std::size_t run = end;
    while (run < size && data_[run] == 0 && run - zeros < kLeastZeros) ++run;
    if (run - zeros < kLeastZeros) return 0;
    std::size_t kept_segments = 0, kept_end = body, packet_end = body;
    std::int64_t packets = 0;
    for (std::size_t i = 0; i < segments; ++i) {
      packet_end += head[kPageHeader + i];
      if (packet_end > zeros) break;
      if (head[kPageHeader + i] < 255) {
        kept_segments = i + 1;
        kept_end = packet_end;
        ++packets;
      }
    }
    if (packets == 0) return 0;
    std::vector<std::uint8_t> header(head, head + kPageHeader + kept_segments);
    header[26] = std::uint8_t(kept_segments);
    std::uint64_t granule = std::uint64_t(stream->end_granule + packets * stream->packet_granules);
    for (std::size_t i = 0; i < 8; ++i, granule >>= 8) header[6 + i] = std::uint8_t(granule & 0xFF);
    ogg_page page;
    page.header = header.data();
    page.header_len = long(header.size());
    page.body = const_cast<std::uint8_t*>(data_ + body);
    page.body_len = long(kept_end - body);
    ogg_page_checksum_set(&page);
    const std::uint32_t serial = stream->serial;
    Page(page, at, kept_end - at);
    if (Stream* kept = Find(serial)) kept->cut_short = true;
    // The lacing values of the segments left out lie between the header and the packets kept.
    header.resize(kPageHeader);
    result_.remade_headers.push_back({at, std::move(header)});
    if (kept_segments < segments)
      result_.damaged.emplace_back(at + kPageHeader + kept_segments, body);
    return kept_end;
  }

  // Before `page`, a whole page read at `at` after damage: where the zeros of a piece never
  // written took the page before it from its header into its packets, and every packet of its
  // stream is of one size, the whole packets between the zeros and `page` are read as that
  // page, its header made afresh. Its granule position is where `page`'s packets begin.
  void KeepAfterZeros(const ogg_page& page, std::size_t at) {
    Stream* stream = Find(std::uint32_t(ogg_page_serialno(&page)));
    const auto number = std::uint32_t(ogg_page_pageno(&page));
    if (codec_ != OggCodec::kSpeex || stream == nullptr || !stream->ours || stream->ended ||
        stream->link != link_ || ogg_page_bos(&page) || ogg_page_continued(&page) ||
        !stream->packets_alike || stream->packet_bytes == 0 || stream->packet_granules <= 0 ||
        stream->end_granule < 0 || number == 0 || number - 1 < stream->next_page ||
        result_.damaged.empty() || result_.damaged.back().second != at)
      return;
    // The packets follow the last run of zeros a piece never written leaves.
    std::size_t tail = at, run = 0;
    for (std::size_t i = at; i > result_.damaged.back().first && run < kLeastZeros; --i) {
      run = data_[i - 1] == 0 ? run + 1 : 0;
      if (run == kLeastZeros) tail = i - 1 + kLeastZeros;
    }
    if (run < kLeastZeros) return;
    const std::size_t size = stream->packet_bytes;
    const std::size_t packets = std::min<std::size_t>((at - tail) / size, 255 / (size / 255 + 1));
    const std::int64_t granule =
        ogg_page_granulepos(&page) - PacketsOf(page) * stream->packet_granules;
    if (packets == 0 ||
        granule - std::int64_t(packets) * stream->packet_granules < stream->end_granule)
      return;
    std::vector<std::uint8_t> header(page.header, page.header + kPageHeader);
    header[5] = 0;
    std::uint64_t position = std::uint64_t(granule);
    for (std::size_t i = 0; i < 8; ++i, position >>= 8)
      header[6 + i] = std::uint8_t(position & 0xFF);
    for (std::size_t i = 0; i < 4; ++i)
      header[18 + i] = std::uint8_t(((number - 1) >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < packets; ++i) {
      header.insert(header.end(), size / 255, std::uint8_t(255));
      header.push_back(std::uint8_t(size % 255));
    }
    header[26] = std::uint8_t(header.size() - kPageHeader);
    const std::size_t from = at - packets * size;
    ogg_page kept;
    kept.header = header.data();
    kept.header_len = long(header.size());
    kept.body = const_cast<std::uint8_t*>(data_ + from);
    kept.body_len = long(packets * size);
    ogg_page_checksum_set(&kept);
    stream->cut_short = true;  // the packets before these lost, whether or not a number is
    Page(kept, from, packets * size);
    result_.damaged.back().second = from;
    result_.remade_headers.push_back({from, std::move(header), true});
  }

  OggPages Result() {
    for (Stream& stream : streams_) Finish(stream);
    streams_.clear();
    result_.pages_lost = pages_lost_;
    const std::size_t ours = OursIndex();
    for (std::size_t other = 0; other < kCodecCount && links_of_[ours]; ++other) {
      if (other == ours || !links_of_[other]) continue;
      const std::size_t first = std::min(ours, other), second = std::max(ours, other);
      const std::string names =
          std::string(kAudioCodecs[first].name) + " and " + kAudioCodecs[second].name;
      result_.other_codec = beside_ours_[other]
                                ? names + " streams side by side"
                                : "stream changes its format between " + names + " links";
      break;
    }
    return std::move(result_);
  }

 private:
  Stream* Find(std::uint32_t serial) {
    for (Stream& stream : streams_)
      if (stream.serial == serial) return &stream;
    return nullptr;
  }

  Stream* Add(std::uint32_t serial) {
    if (streams_.size() >= kMostStreams) {
      auto oldest = std::min_element(streams_.begin(), streams_.end(), [](const Stream& a, const Stream& b) {
        return a.last_seen < b.last_seen;
      });
      Finish(*oldest);
      streams_.erase(oldest);
    }
    streams_.emplace_back();
    streams_.back().serial = serial;
    return &streams_.back();
  }

  Stream Opened(std::uint32_t serial, const ogg_page& page) {
    Stream stream;
    stream.serial = serial;
    const std::uint8_t* body = page.body;
    const long length = page.body_len;
    const bool vorbis = length >= 16 && std::memcmp(body, "\x01vorbis", 7) == 0;
    const bool opus = length >= 12 && std::memcmp(body, "OpusHead", 8) == 0;
    std::size_t codec = vorbis ? 0 : opus ? 1 : kCodecCount;
    for (std::size_t i = 2; i < kCodecCount && codec == kCodecCount; ++i) {
      const AudioCodec& audio = kAudioCodecs[i];
      if (std::size_t(length) >= audio.length &&
          std::memcmp(body, audio.signature, audio.length) == 0)
        codec = i;
    }
    // FLAC's two mappings are one codec.
    const bool flac = codec == 2 || codec == 3;
    if (flac) codec = 2;
    if (codec < kCodecCount) Met(codec);
    stream.ours = codec == OursIndex();
    stream.link = link_;
    if (vorbis) stream.rate = double(LittleEndian(body + 12, 4));
    // Speex counts samples at the rate its header names, after its name and version.
    if (codec == kSpeexIndex && length >= 40) stream.rate = double(LittleEndian(body + 36, 4));
    // Its frame's samples and frames a packet, after its mode, channels and bit rate.
    if (codec == kSpeexIndex && length >= 68)
      stream.packet_granules =
          std::int64_t(LittleEndian(body + 56, 4)) * std::int64_t(LittleEndian(body + 64, 4));
    if (opus) {
      stream.rate = kOpusGranuleRate;
      stream.start = std::int64_t(LittleEndian(body + 10, 2));
    }
    return stream;
  }

  // A stream of the audio codec of kAudioCodecs[codec] opened in the current link; one that
  // opens in the link ours opens in (or ours in its) plays beside it.
  void Met(std::size_t codec) {
    const std::size_t ours = OursIndex();
    for (std::size_t other = 0; other < kCodecCount; ++other) {
      if (other == codec || !links_of_[other] || link_of_[other] != link_) continue;
      if (codec == ours) beside_ours_[other] = true;
      if (other == ours) beside_ours_[codec] = true;
    }
    links_of_[codec] = true;
    link_of_[codec] = link_;
  }

  std::size_t OursIndex() const {
    switch (codec_) {
      case OggCodec::kVorbis:
        return 0;
      case OggCodec::kOpus:
        return 1;
      case OggCodec::kFlac:
        return 2;
      case OggCodec::kSpeex:
        return kSpeexIndex;
    }
    return 0;
  }

  // Adds the stream's audio to what the file holds, and the loss of its end.
  void Finish(Stream& stream) {
    if (!stream.ours) return;
    std::int64_t end = stream.end_granule;
    if (!stream.ended) {
      const bool followed = latest_opening_ >= stream.last_page_end;  // by another link
      if (stream.damaged_after_last) {
        (followed ? pages_lost_ : result_.end_lost) = true;
        const std::int64_t known = std::max<std::int64_t>(0, end);
        const std::int64_t damaged = stream.damaged_granule;
        if (damaged >= known && damaged - known <= kMostPageGranules) {
          end = damaged;
        } else {
          result_.measurable = false;
        }
      } else if (followed) {
        // Its end page lost, or only that page's flag: the decode tells which.
        result_.open_ends.push_back(
            {stream.serial, std::max<std::int64_t>(0, end - stream.start), stream.rate > 0});
      } else {
        result_.stopped_before_end = true;
      }
    }
    if (end <= stream.start) return;
    if (stream.rate > 0) {
      result_.held_seconds += double(end - stream.start) / stream.rate;
    } else {
      result_.unrated_granules += double(end - stream.start);
    }
  }

  // The music of the page numbered `number` of the stream, read again.
  void CountRepeat(const Stream& stream, std::uint32_t number) {
    // After its end page, a page written again is no music read twice: the decoder has
    // finished that stream.
    if (!stream.ours || stream.ended) return;
    DamageAt(stream);
    const std::int64_t granule = stream.granules[number % kRecentPages];
    const std::int64_t before = number > 0 ? stream.granules[(number - 1) % kRecentPages] : -1;
    if (stream.rate > 0 && before >= 0 && granule >= before && granule - before <= kMostPageGranules &&
        stream.next_page - number < kRecentPages)
      result_.repeated_seconds += double(granule - before) / stream.rate;
  }

  // The samples lost before `page`, the next page of the stream read after a number skipped:
  // its granule position less the samples of the packets that end on it.
  void CountLost(const Stream& stream, const ogg_page& page) {
    const std::int64_t granule = ogg_page_granulepos(&page);
    if (stream.packet_granules <= 0 || stream.packet_granules > kMostPageGranules ||
        stream.rate <= 0 || stream.end_granule < 0 || granule < stream.end_granule)
      return;
    std::int64_t packets = 0;
    const int segments = page.header[26];
    for (int i = 0; i < segments; ++i) packets += page.header[27 + i] < 255 ? 1 : 0;
    const std::int64_t lost = granule - stream.end_granule - packets * stream.packet_granules;
    if (lost <= 0 || lost > kMostLostGranules) return;
    result_.lost_seconds.emplace_back(
        double(std::max<std::int64_t>(0, stream.end_granule - stream.start)) / stream.rate,
        double(lost) / stream.rate);
  }

  // The packets that end on the page.
  static std::int64_t PacketsOf(const ogg_page& page) {
    std::int64_t packets = 0;
    for (int i = 0; i < page.header[26]; ++i) packets += page.header[27 + i] < 255 ? 1 : 0;
    return packets;
  }

  // Whether every audio packet of the stream so far is of one size (Speex at a constant bit
  // rate), and which.
  static void MeasurePackets(Stream& stream, const ogg_page& page) {
    if (ogg_page_continued(&page)) stream.packets_alike = false;
    std::size_t packet = 0;
    for (int i = 0; i < page.header[26] && stream.packets_alike; ++i) {
      packet += page.header[27 + i];
      if (page.header[27 + i] == 255) continue;
      if (stream.packet_bytes != 0 && stream.packet_bytes != packet) stream.packets_alike = false;
      stream.packet_bytes = packet;
      packet = 0;
    }
    if (packet != 0) stream.packets_alike = false;  // one that runs on to the next page
  }

  // The first damage lies after the stream's last page read.
  void DamageAt(const Stream& stream) {
    if (result_.first_damage_seconds >= 0 || stream.rate <= 0) return;
    result_.first_damage_seconds =
        double(std::max<std::int64_t>(0, stream.end_granule - stream.start)) / stream.rate;
  }

  void PassOver(std::size_t at, std::size_t length) {
    auto& repeats = result_.repeats;
    if (!repeats.empty() && repeats.back().second == at) {
      repeats.back().second = at + length;
    } else {
      repeats.emplace_back(at, at + length);
    }
  }

  const std::uint8_t* data_;
  OggCodec codec_;
  std::vector<Stream> streams_;
  std::uint64_t pages_seen_ = 0;
  std::size_t latest_opening_ = 0;
  bool pages_lost_ = false;
  bool links_of_[kCodecCount] = {};  // by kAudioCodecs
  std::uint64_t link_of_[kCodecCount] = {};  // the link each was last met in
  bool beside_ours_[kCodecCount] = {};       // met in a link of ours, beside it
  std::uint64_t link_ = 0;                   // links opened so far
  bool among_openings_ = false;              // the last page read opens a stream
  std::size_t link_start_ = 0;               // where the latest link's first page lies
  const Stream* last_ours_ = nullptr;        // of the decoder's codec, whose page came last
  std::uint32_t last_ours_serial_ = 0;
  OggPages result_;
};

// Where the next page's capture pattern and version lie at or after from, or size.
std::size_t NextCapture(const std::uint8_t* data, std::size_t size, std::size_t from) {
  static constexpr char kCapture[] = {'O', 'g', 'g', 'S', '\0'};
  const std::uint8_t* found =
      std::search(data + std::min(from, size), data + size, kCapture, kCapture + 5);
  return std::size_t(found - data);
}

}  // namespace

OggPages ReadOggPages(const std::uint8_t* data, std::size_t size, OggCodec codec) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  PageScan scan(data, codec);
  std::size_t fed = 0;
  std::size_t at = 0;  // where the sync's next page or skip starts
  std::size_t pages_end = 0;
  std::size_t unfinished = size;  // a page that ran past the end, damaged if a page follows
  for (;;) {
    ogg_page page;
    const long found = ogg_sync_pageseek(&sync, &page);
    if (found < 0) {  // bytes skipped: no page starts there, or its checksum fails
      const std::size_t kept = unfinished == size ? scan.KeepBeforeZeros(at, size) : 0;
      if (kept > 0) {  // read on after the packets kept
        pages_end = kept;
        ogg_sync_reset(&sync);
        at = fed = kept;
        continue;
      }
      scan.Skipped(at, at + std::size_t(-found), size);
      at += std::size_t(-found);
      continue;
    }
    if (found > 0) {
      if (unfinished < size) scan.Skipped(unfinished, at, size);
      unfinished = size;
      scan.KeepAfterZeros(page, at);
      scan.Page(page, at, std::size_t(found));
      at += std::size_t(found);
      pages_end = at;
      continue;
    }
    if (fed == size) {
      // The sync waits for the rest of a page whose length runs past the file's end. Where a
      // whole page follows within that length, bytes were lost from it: it is damaged, as a
      // page whose checksum fails, and the sync looks for the next page after its start.
      const std::size_t next = NextCapture(data, size, at + 1);
      if (next == size) break;
      if (unfinished == size) unfinished = at;
      ogg_sync_reset(&sync);
      at = fed = next;
      continue;
    }
    const std::size_t part = std::min(kChunk, size - fed);
    char* buffer = ogg_sync_buffer(&sync, long(part));
    if (buffer == nullptr) break;  // no memory for the copy: nothing known
    std::memcpy(buffer, data + fed, part);
    ogg_sync_wrote(&sync, long(part));
    fed += part;
  }
  ogg_sync_clear(&sync);
  OggPages pages = scan.Result();
  pages.pages_end = pages_end;
  // Bytes after the last whole page are the file's end (a cut, a tag), not damage between pages.
  while (!pages.damaged.empty() && pages.damaged.back().first >= pages_end) pages.damaged.pop_back();
  return pages;
}

}  // namespace decodekit
