#include "engine/containers/AviLength.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/containers/AviSilentChunks.h"
#include "engine/containers/FileTail.h"

namespace decodekit {

namespace {

constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kListHeader = 12;
// The bytes a search for the next chunk reads at a time.
constexpr std::size_t kWindow = 64 * 1024;
// The most of the header list read: a stream's headers are a few hundred bytes, an index of
// an OpenDML file's a few more kilobytes each.
constexpr std::uint32_t kLongestHeaders = 1 << 20;
// Chunks in a row at which a walk that lost its place takes it up again.
constexpr int kResyncChunks = 3;
// Fewer zeros at the end are sizes' high bytes, no download stopped.
constexpr std::uint64_t kFewestZeros = 16;
// Where no size bounds the movie list, fewer zeros after its last chunk are a writer's padding:
// a download stopped leaves a piece of them at the least.
constexpr std::uint64_t kFewestZerosUnbounded = 16 * 1024;
// The most damaged stretches a stream that reads on past them leaves out.
constexpr std::size_t kMostStretches = 1024;
// What a writer that cannot seek back leaves for the sizes it never learns: the RIFF size all
// ones, the stream header's length 2^30 beside a main header that counts no frames.
constexpr std::uint32_t kUnwrittenSize = 0xFFFFFFFF;
constexpr std::uint32_t kUnwrittenLength = 1u << 30;
// The formats whose samples are linear (integer of 16 bits or more, float): their zeros are
// silence.
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
// The longest text of pieces the platform decoder's helper takes as one argument (the system's
// bound is 128 KiB); a stream of more chunks than fit reads without the stretches.
constexpr std::size_t kLongestPiecesText = 96 * 1024;
// A chunk's header and a piece's text for it and its zeros, at the most.
constexpr std::size_t kPiecesTextPerChunk = 40;
// The least share of the chunks' bytes the sound may hold for what a stretch held to be
// reckoned from its bytes, where the chunks are counted.
constexpr double kLeastSoundShare = 0.2;
// How far the rate a sound stream's chunks hold may stand from its format's average.
constexpr double kRateDiffers = 0.2;
// The most bytes of the stretches' own chunks held for the platform decoder's helper (which
// takes a run of 64 MiB at the most), all told.
constexpr std::uint64_t kMostOwnBytes = 48 << 20;
// The most bytes the chunks standing for damaged stretches take past them, all told.
constexpr std::uint64_t kMostSpareBytes = 16 << 20;

std::uint32_t Little(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

bool Is(const std::uint8_t* p, const char* four) { return std::memcmp(p, four, 4) == 0; }

bool Digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The sound stream's measure, from its stream header: seconds are units times scale / rate,
// and a chunk holds its bytes / sample_size units, or one unit where the size is 0 (a frame a
// chunk, as variable rates store it).
struct Sound {
  int streams = 0;  // of every kind
  int stream = -1;
  double unit_seconds = 0;
  std::uint32_t sample_size = 0;
  double whole_seconds = -1;
  bool length_unwritten = false;  // the placeholders of a file written to a pipe
  bool zeros_are_silence = false;  // linear samples, whose zeros are silence
  std::uint32_t block_align = 0;
  std::uint32_t bytes_per_second = 0;  // the format's average
  std::uint8_t silence = 0;  // the byte whose runs are silence
};

// A stream format's samples are unsigned bytes, whose silence is 0x80.
bool UnsignedBytes(const std::uint8_t* format, std::uint32_t bytes) {
  if (bytes < 16) return false;
  const std::uint16_t tag = std::uint16_t(format[0] | format[1] << 8);
  const std::uint16_t bits = std::uint16_t(format[14] | format[15] << 8);
  return tag == kPcm && bits == 8;
}

// A stream format's samples are linear and whole bytes of 16 bits or more.
bool ZerosAreSilence(const std::uint8_t* format, std::uint32_t bytes) {
  if (bytes < 16) return false;
  const std::uint16_t tag = std::uint16_t(format[0] | format[1] << 8);
  const std::uint16_t bits = std::uint16_t(format[14] | format[15] << 8);
  return (tag == kPcm || tag == kFloat) && bits >= 16 && bits % 8 == 0;
}

// The first sound stream among the header list's stream lists.
Sound SoundOf(const std::vector<std::uint8_t>& headers) {
  Sound sound;
  int stream = 0;
  std::uint32_t frames = 0;
  for (std::size_t at = 0; at + kListHeader <= headers.size();) {
    const std::uint8_t* p = &headers[at];
    const std::uint32_t size = Little(p + 4);
    if (Is(p, "avih") && size >= 20 && at + kChunkHeader + 20 <= headers.size())
      frames = Little(p + kChunkHeader + 16);
    if (Is(p, "LIST") && Is(p + 8, "strl")) {
      bool ours = false;
      const std::size_t end = std::min<std::size_t>(headers.size(), at + kChunkHeader + size);
      for (std::size_t in = at + kListHeader; in + kChunkHeader <= end;) {
        const std::uint8_t* c = &headers[in];
        const std::uint32_t bytes = Little(c + 4);
        if (Is(c, "strh") && bytes >= 48 && in + kChunkHeader + 48 <= end &&
            Is(c + kChunkHeader, "auds")) {
          const std::uint8_t* h = c + kChunkHeader;
          const std::uint32_t scale = Little(h + 20), rate = Little(h + 24);
          if (scale > 0 && rate > 0 && sound.stream < 0) {
            ours = true;
            sound.stream = stream;
            sound.unit_seconds = double(scale) / double(rate);
            sound.sample_size = Little(h + 44);
            sound.whole_seconds = double(Little(h + 32)) * sound.unit_seconds;
            sound.length_unwritten = Little(h + 32) == kUnwrittenLength && frames == 0;
          }
        } else if (ours && Is(c, "strf") && bytes >= 16 && in + kChunkHeader + 16 <= end) {
          ours = false;
          sound.zeros_are_silence = ZerosAreSilence(c + kChunkHeader, bytes);
          sound.block_align = std::uint32_t(c[kChunkHeader + 12] | c[kChunkHeader + 13] << 8);
          sound.bytes_per_second = Little(c + kChunkHeader + 8);
          sound.silence = UnsignedBytes(c + kChunkHeader, bytes) ? 0x80 : 0;
        }
        in += kChunkHeader + bytes + (bytes & 1);
      }
      ++stream;
    }
    at += kChunkHeader + size + (size & 1);
  }
  sound.streams = stream;
  return sound;
}

class Walk {
 public:
  explicit Walk(const ByteSource& file) : file_(file), size_(file.Size()) {}

  ContainerLength Run() {
    zeros_from_ = ZerosToTheEndFrom(file_);
    std::uint64_t at = 0;
    // Each RIFF list in turn: the file's own, then an OpenDML file's further ones.
    while (at + kListHeader <= size_) {
      std::uint8_t h[kListHeader];
      if (file_.Read(at, h, sizeof h) != sizeof h || !Is(h, "RIFF") ||
          !(Is(h + 8, "AVI ") || Is(h + 8, "AVIX")))
        break;
      if (at == 0) riff_unwritten_ = Little(h + 4) == kUnwrittenSize;
      if (at == 0) riff_end_ = kChunkHeader + std::uint64_t(Little(h + 4));
      const std::uint64_t end = at + kChunkHeader + Little(h + 4);
      WalkList(at + kListHeader, std::min(end, size_), end > size_);
      if (end >= size_ || cut_) break;
      at = end + (end & 1);
    }
    ContainerLength length;
    if (sound_.stream < 0) return length;
    // Such a length names none: what the chunks hold is all that is known.
    if (riff_unwritten_ || sound_.length_unwritten) sound_.whole_seconds = -1;
    length.cut = cut_;
    length.held_seconds = held_units_ * sound_.unit_seconds;
    // Damage the walk found chunks after is in the middle: what the chunks hold is the
    // measure, not the length the header names, which only a cut file falls short of.
    if (cut_ || !resynchronised_) length.whole_seconds = sound_.whole_seconds;
    // The platform decoder reads the movie list chunk by chunk and stops at damage: it reads
    // on where the damaged stretches are left out.
    if (!cut_ && !damaged_.empty() && damaged_.size() <= kMostStretches) {
      // Read on, the sound the header names is the measure; chunks past it were written twice.
      length.missing_from_seconds = damaged_from_units_ * sound_.unit_seconds;
      if (sound_.whole_seconds > 0) {
        length.repeated_seconds = std::max(0.0, length.held_seconds - sound_.whole_seconds);
        length.held_seconds = sound_.whole_seconds;
      }
      // Read as sound, the damaged stretches keep their time, and are told as damage; where
      // chunks were written twice, leaving the stretch out keeps the time instead.
      if (SoundAlone() && length.repeated_seconds <= 0) {
        length.resumed = WithStretchesAsSound();
        length.shifted = !length.resumed.empty();
        length.damaged_seconds = stretched_units_ * sound_.unit_seconds;
      } else if (length.repeated_seconds <= 0 && TimeStretches(length)) {
        // Each stretch holds silence for its sound: the decoder's times jump over it, and
        // silence stands there.
        length.pauses_timed = true;
        length.shifted = true;
      } else {
        length.resumed = WithStretchesLeftOut(size_, damaged_);
        // Written to a pipe, no length names what the stretches held: of PCM alone, their
        // bytes do, and what they held is told as left out.
        if (sound_.whole_seconds < 0 && PcmAlone())
          length.held_seconds += StretchedUnitsUncounted() * sound_.unit_seconds;
        // What the stretches held may be too little for the decoder to fall short by, or, with
        // no length named, nothing measures it: the damage is told where it stands, unless the
        // chunks after every stretch were written twice.
        if (length.repeated_seconds <= 0 && !ChunksFoundAgain())
          length.frames_lost_at_seconds = length.missing_from_seconds;
      }
    }
    return length;
  }

 private:
  // Sound alone, of linear samples in whole frames: a damaged stretch read as its samples
  // holds zeros as silence and what is left of the music at its time; no pictures are in it.
  bool SoundAlone() const { return PcmAlone() && sound_.zeros_are_silence; }
  bool PcmAlone() const {
    return sound_.streams == 1 && sound_.block_align > 0 &&
           sound_.sample_size == sound_.block_align;
  }

  // The bytes after each damaged stretch stand before it too, as a download resumed too early
  // writes them twice: the chunks there are no music lost.
  bool ChunksFoundAgain() const {
    constexpr std::size_t kCompared = 256;
    constexpr std::uint64_t kFarthest = 1 << 20;
    for (const auto& [from, end] : damaged_) {
      const std::vector<std::uint8_t> found = file_.ReadBytes(end, kCompared);
      if (found.size() < kCompared) return false;
      const std::uint64_t earliest = from > kFarthest ? from - kFarthest : 0;
      const std::vector<std::uint8_t> before =
          file_.ReadBytes(earliest, std::size_t(from - earliest));
      if (std::search(before.begin(), before.end(), found.begin(), found.end()) == before.end())
        return false;
    }
    return true;
  }

  // The units the damaged stretches' bytes hold past the chunks the walk counted in them.
  double StretchedUnitsUncounted() const {
    double units = 0;
    for (const auto& [from, end] : damaged_)
      if (end - from > kChunkHeader)
        units += double((end - from - kChunkHeader) / sound_.block_align);
    return std::max(0.0, units - counted_in_stretches_);
  }

  // Each damaged stretch made chunks of silence for the sound it held, where they are few
  // enough to hand on; the damage that ends the movie list, which no chunk follows, is told for
  // silence after the decode. What each held is reckoned from its bytes by the share the sound
  // has of the chunks walked; where the header names the sound's length, what the chunks kept
  // fall short of it is shared out among the stretches by those reckonings.
  bool TimeStretches(ContainerLength& length) {
    if (sound_chunks_ == 0 || walked_bytes_ <= 0) return false;
    // With no length named, a stretch written twice is not told from a damaged one but by the
    // zeros a download leaves.
    if (sound_.whole_seconds < 0 &&
        !std::all_of(damaged_.begin(), damaged_.end(), [this](const auto& stretch) {
          return HoldsZeros(stretch.first, stretch.second);
        }))
      return false;
    const double sound_share = sound_bytes_ / walked_bytes_;
    const double chunk_bytes = sound_bytes_ / double(sound_chunks_);  // its header included
    const bool index_there = IndexThere();
    const bool index_damaged = index_there && IndexDamaged();
    // The last whole chunk before each stretch is read as it is, where a whole index or its
    // bytes time it: what damage left of its music plays, what it took is silence. A frame a
    // chunk counted without an index is kept where zeros took its tail (a piece a download
    // never filled): bytes moved up in its place would play as a frame of noise.
    Stretches damaged = damaged_;
    const bool keep_last = (index_there && !index_damaged) || sound_.sample_size > 0;
    for (std::size_t i = 0; i < damaged.size() && i < lost_at_.size(); ++i)
      if ((keep_last || ZerosAround(lost_at_[i])) && lost_at_[i] < damaged[i].second &&
          (damaged[i].second - lost_at_[i]) % 2 == 0)
        damaged[i].first = std::max(damaged[i].first, lost_at_[i]);
    const bool damaged_at_end =
        index_at_ <= size_ && index_at_ > walked_to_ && walked_to_ >= damaged.back().second;
    if (damaged_at_end) damaged.emplace_back(walked_to_, index_at_);
    std::vector<double> units;
    double reckoned = 0;
    for (const auto& [from, end] : damaged) {
      const double sound = double(end - from) * sound_share;
      const double chunks = sound / chunk_bytes;
      units.push_back(sound_.sample_size > 0
                          ? std::max(0.0, sound - chunks * kChunkHeader) / sound_.sample_size
                          : chunks);
      reckoned += units.back();
    }
    double kept = held_units_;
    for (std::size_t i = 0; i < damaged_.size(); ++i)
      if (damaged[i].first == damaged_[i].first) kept -= i < stretch_last_units_.size() ? stretch_last_units_[i] : 0;
    if (sound_.whole_seconds > 0 && reckoned > 0) {
      const double missing = sound_.whole_seconds / sound_.unit_seconds - kept;
      if (missing <= 0) return false;
      for (double& each : units) each *= missing / reckoned;
    }
    std::vector<SilentStretch> stretches;
    double at_end_seconds = 0;
    std::size_t chunks = 0;
    std::uint64_t own_bytes = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
      const auto count = std::uint64_t(std::llround(units[i]));
      if (damaged_at_end && i + 1 == damaged.size()) {
        // No more than its bytes could hold as chunks.
        const std::uint64_t bytes = damaged[i].second - damaged[i].first;
        const std::uint64_t most = sound_.sample_size > 0 ? bytes / sound_.sample_size : bytes / kChunkHeader;
        at_end_seconds = double(std::min(most, count)) * sound_.unit_seconds;
        continue;
      }
      stretches.push_back({damaged[i].first, damaged[i].second, count});
      chunks += sound_.sample_size > 0 ? 2 : std::size_t(count);
      own_bytes += damaged[i].second - damaged[i].first;
      if (chunks > kLongestPiecesText / kPiecesTextPerChunk || own_bytes > kMostOwnBytes)
        return false;
    }
    SoundChunkForm form;
    form.id[0] = std::uint8_t('0' + sound_.stream / 10);
    form.id[1] = std::uint8_t('0' + sound_.stream % 10);
    form.sample_size = sound_.sample_size;
    form.chunk_bytes = std::uint64_t(std::llround(chunk_bytes)) - kChunkHeader;
    form.silence = sound_.silence;
    if (sound_.sample_size == 0) form.mp3_header = first_sound_head_;
    // Without its index the platform decoder may time a frame a chunk by the bytes at the
    // format's average rate: where that is not the rate the chunks hold, the stretches are left
    // out instead.
    const double rate_held =
        (sound_bytes_ - double(sound_chunks_ * kChunkHeader)) / (double(sound_chunks_) * sound_.unit_seconds);
    if ((index_damaged || !index_there) && sound_.sample_size == 0 && sound_.bytes_per_second > 0 &&
        std::abs(rate_held / sound_.bytes_per_second - 1) > kRateDiffers)
      return false;
    // Counted a frame a chunk beside pictures many times its bytes, the frames a stretch held
    // are no more than a guess: left out, the frames before and after it join.
    if ((index_damaged || !index_there) && sound_.sample_size == 0 && sound_share < kLeastSoundShare)
      return false;
    // Bytes gone from the middle leave the file short of the size its RIFF list declares.
    const std::uint64_t spare =
        riff_unwritten_ || riff_end_ <= size_ ? 0 : std::min(riff_end_ - size_, kMostSpareBytes);
    // A whole index times every chunk, those damage reached included: the file is read as it
    // is, and what damage took is silence where the decoder's times jump.
    ResumedStream stream = index_there && !index_damaged
                               ? ResumedStream{{0, size_, {}}}
                               : WithStretchesSilentChunks(size_, stretches, form, spare);
    if (stream.empty()) return false;
    double lost = at_end_seconds / sound_.unit_seconds;
    for (const SilentStretch& stretch : stretches) lost += double(stretch.units);
    // A damaged index would time the chunks by entries lost: passed over, the platform decoder
    // counts the chunks themselves.
    if (index_damaged) {
      std::vector<std::uint8_t> junk = {'J', 'U', 'N', 'K'};
      const std::vector<std::uint8_t> size = file_.ReadBytes(index_at_ + 4, 4);
      junk.insert(junk.end(), size.begin(), size.end());
      ResumedStream passed = WithBytesReplaced(stream, {{index_at_, junk}});
      if (passed.empty()) return false;
      stream = std::move(passed);
    }
    length.resumed = std::move(stream);
    length.damaged_seconds = lost * sound_.unit_seconds;
    length.damaged_at_end_seconds = at_end_seconds;
    if (sound_.whole_seconds < 0) length.held_seconds = (kept + lost) * sound_.unit_seconds;
    return true;
  }

  // Zeros stand before at and where a chunk's header should: the tail of the chunk before
  // is zeroed, not bytes from further on.
  bool ZerosAround(std::uint64_t at) const {
    constexpr std::uint64_t kBefore = 16;
    if (at < kBefore) return false;
    const std::vector<std::uint8_t> bytes = file_.ReadBytes(at - kBefore, kBefore + kChunkHeader);
    return bytes.size() == kBefore + kChunkHeader &&
           std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
  }

  // A run of zeros no chunk of sound or pictures holds lies in from..end.
  bool HoldsZeros(std::uint64_t from, std::uint64_t end) const {
    constexpr std::size_t kRun = 512;
    std::size_t run = 0;
    for (std::uint64_t base = from; base < end; base += kWindow) {
      const std::vector<std::uint8_t> window =
          file_.ReadBytes(base, std::size_t(std::min<std::uint64_t>(kWindow, end - base)));
      for (const std::uint8_t byte : window) {
        run = byte == 0 ? run + 1 : 0;
        if (run >= kRun) return true;
      }
    }
    return false;
  }

  // An index stands after the first movie list (idx1). Damaged, it names a chunk no stream
  // has, or one outside the file, in an entry damage reached; or, outside the damaged
  // stretches, a chunk that does not stand where it says (bytes went missing before it). Its
  // offsets count from the movie list's form type, or from the file's start.
  bool IndexThere() const {
    std::uint8_t h[kChunkHeader];
    return index_at_ > 0 && file_.Read(index_at_, h, sizeof h) == sizeof h && Is(h, "idx1");
  }
  bool IndexDamaged() {
    std::uint8_t h[kChunkHeader];
    if (!IndexThere() || file_.Read(index_at_, h, sizeof h) != sizeof h) return false;
    constexpr std::size_t kEntry = 16;
    const std::uint64_t end = std::min(size_, index_at_ + kChunkHeader + Little(h + 4));
    for (std::uint64_t base = index_at_ + kChunkHeader; base < end; base += kWindow) {
      const std::vector<std::uint8_t> window =
          file_.ReadBytes(base, std::size_t(std::min<std::uint64_t>(kWindow, end - base)));
      for (std::size_t i = 0; i + kEntry <= window.size(); i += kEntry) {
        const std::uint8_t* e = &window[i];
        const std::uint64_t offset = Little(e + 8), bytes = Little(e + 12);
        if (!Known(e) || offset == 0 || offset + bytes > size_) return true;
        if (!ChunkStandsAt(e, offset)) return true;
      }
    }
    return false;
  }

  // The index entry's chunk stands where its offset says, or where damage reached. The first
  // entry tells where the offsets count from.
  bool ChunkStandsAt(const std::uint8_t* entry, std::uint64_t offset) {
    const auto stands = [&](std::uint64_t at) {
      for (const auto& [from, end] : damaged_)
        if (at >= from && at < end) return true;
      if (at >= walked_to_ && at < index_at_) return true;  // the damage that ends the list
      std::uint8_t h[4];
      return file_.Read(at, h, sizeof h) == sizeof h && std::memcmp(h, entry, 4) == 0;
    };
    if (!index_base_known_) {
      index_base_known_ = true;
      index_from_file_start_ = !stands(movie_form_at_ + offset) && stands(offset);
    }
    return stands(index_from_file_start_ ? offset : movie_form_at_ + offset);
  }

  // The file with each damaged stretch made one chunk of the sound stream, of the whole frames
  // its bytes after a chunk header hold; the rest of a frame, if any, is left out.
  ResumedStream WithStretchesAsSound() {
    ResumedStream stream;
    const std::uint8_t id[4] = {std::uint8_t('0' + sound_.stream / 10),
                                std::uint8_t('0' + sound_.stream % 10), 'w', 'b'};
    stretched_units_ = 0;
    std::uint64_t at = 0;
    for (const auto& [from, end] : damaged_) {
      if (from < at || end > size_ || end < from) return {};
      if (from > at) stream.push_back({at, from, {}});
      at = end;
      if (end - from < kChunkHeader + sound_.block_align) continue;
      std::uint64_t bytes = (end - from - kChunkHeader) / sound_.block_align * sound_.block_align;
      // A chunk of an odd size is padded: the next stands where the stretch ends.
      if (bytes & 1) bytes -= sound_.block_align;
      if (bytes == 0) continue;
      if (bytes >= kUnwrittenSize) return WithStretchesLeftOut(size_, damaged_);
      StreamPiece header;
      header.bytes.assign(id, id + 4);
      for (int i = 0; i < 4; ++i) header.bytes.push_back(std::uint8_t(bytes >> (8 * i)));
      stream.push_back(std::move(header));
      stream.push_back({from + kChunkHeader, from + kChunkHeader + bytes, {}});
      stretched_units_ += double(bytes / sound_.block_align);
    }
    if (at < size_) stream.push_back({at, size_, {}});
    return stream;
  }

  // The chunks of a RIFF list, its header list read for the sound stream and its movie list
  // walked chunk by chunk.
  void WalkList(std::uint64_t at, std::uint64_t end, bool runs_past) {
    while (at + kChunkHeader <= end) {
      std::uint8_t h[kListHeader] = {};
      file_.Read(at, h, sizeof h);
      const std::uint32_t size = Little(h + 4);
      if (Is(h, "LIST") && Is(h + 8, "hdrl") && sound_.stream < 0 && size <= kLongestHeaders) {
        sound_ = SoundOf(file_.ReadBytes(at + kListHeader, size - 4));
      } else if (Is(h, "LIST") && Is(h + 8, "movi")) {
        const std::uint64_t movi_end = at + kChunkHeader + std::uint64_t(size);
        movie_unwritten_ = size == kUnwrittenSize;
        if (index_at_ == 0) {
          index_at_ = movi_end + (movi_end & 1);
          movie_form_at_ = at + kChunkHeader;
        }
        WalkMovie(at + kListHeader, std::min(movi_end, size_), movi_end > size_ || runs_past);
        if (cut_) return;
      }
      at += kChunkHeader + std::uint64_t(size) + (size & 1);
    }
  }

  // A chunk of the movie list: a stream's ("01wb"), an index's ("ix01"), padding or a list
  // of chunks ("rec ").
  bool Known(const std::uint8_t* h) const {
    if (Is(h, "JUNK") || Is(h, "LIST")) return true;
    if (h[0] == 'i' && h[1] == 'x') return OfAStream(h[2], h[3]);
    if (!OfAStream(h[0], h[1])) return false;
    static const char* const kKinds[] = {"wb", "dc", "db", "pc", "tx"};
    for (const char* kind : kKinds)
      if (h[2] == kind[0] && h[3] == kind[1]) return true;
    return false;
  }
  bool OfAStream(std::uint8_t tens, std::uint8_t ones) const {
    return Digit(tens) && Digit(ones) && (tens - '0') * 10 + (ones - '0') < sound_.streams;
  }

  void WalkMovie(std::uint64_t at, std::uint64_t end, bool runs_past) {
    const std::uint64_t declared_end = end;
    const bool first_list = at == movie_form_at_ + 4;
    const char sound_id[2] = {char('0' + sound_.stream / 10), char('0' + sound_.stream % 10)};
    last_chunk_ = at;
    while (at + kChunkHeader <= end) {
      std::uint8_t h[kListHeader] = {};
      file_.Read(at, h, sizeof h);
      const std::uint32_t size = Little(h + 4);
      const std::uint64_t chunk_end = at + kChunkHeader + std::uint64_t(size);
      // A header of zeros, with zeros from there to the end of the file, inside the sizes
      // the lists declare: a download made at its full size and stopped. No writer pads inside
      // the movie list, and a chunk that ends the file (digital silence) is whole. Where no
      // size bounds the list, zeros from the last chunk's end may be a copy's.
      if (in_step_ && zeros_from_ <= at + kChunkHeader && zeros_from_ < end &&
          size_ - zeros_from_ >= (movie_unwritten_ ? kFewestZerosUnbounded : kFewestZeros) &&
          chunk_end < size_ && !(movie_unwritten_ && CopysZeros(zeros_from_, at, size_))) {
        cut_ = true;
        return;
      }
      // Past the end the list declares, after damage that may have moved it: the index. Where
      // bytes went missing, the list's end moved up by as many, and the index, whole in the
      // file, stands before the end the list declares: it is where the first list ends.
      if (at >= declared_end && (Is(h, "idx1") || Is(h, "RIFF"))) return;
      if (resynchronised_ && Is(h, "idx1") && chunk_end <= size_) {
        if (first_list) index_at_ = at;
        return;
      }
      if (!Known(h)) {
        at = Resynchronise(at, end);
        // Bytes written twice move the list's true end past the one declared.
        if (resynchronised_) end = size_;
        continue;
      }
      if (Is(h, "LIST")) {
        at += kListHeader;  // the chunks of a "rec " list follow in turn
        continue;
      }
      if (chunk_end > end) {
        // Past the movie list's end: cut where the list ran past the file, else a damaged size.
        if (runs_past && chunk_end > size_) {
          cut_ = cut_ || in_step_;
          return;
        }
        at = Resynchronise(at, end);
        if (resynchronised_) end = size_;
        continue;
      }
      in_step_ = true;
      walked_bytes_ += double(kChunkHeader + size);
      last_chunk_ = at;
      units_before_last_chunk_ = held_units_;
      if (h[0] == std::uint8_t(sound_id[0]) && h[1] == std::uint8_t(sound_id[1]) && h[2] == 'w' &&
          h[3] == 'b') {
        held_units_ += sound_.sample_size > 0 ? double(size) / sound_.sample_size : 1.0;
        if (first_sound_head_.empty() && size >= 4)
          first_sound_head_ = file_.ReadBytes(at + kChunkHeader, 4);
        sound_bytes_ += double(kChunkHeader + size);
        ++sound_chunks_;
      }
      at = chunk_end + (size & 1);
      walked_to_ = at;
    }
    // A header cut short at the file's end.
    if (runs_past && at < end && in_step_) cut_ = true;
  }

  // Where the walk, lost at at, takes up its place again. The stretch from the last whole
  // chunk, whose tail the damage may have taken, to the chunks found is damaged.
  std::uint64_t Resynchronise(std::uint64_t at, std::uint64_t end) {
    const std::uint64_t next = NextChunk(at + 1, end);
    if (next >= end) return next;
    resynchronised_ = true;
    const std::uint64_t from = last_chunk_ < at ? last_chunk_ : at;
    if (damaged_.empty()) damaged_from_units_ = from < at ? units_before_last_chunk_ : held_units_;
    if (damaged_.empty() || damaged_.back().second <= from) {
      damaged_.emplace_back(from, next);
      lost_at_.push_back(at);
      stretch_last_units_.push_back(from < at ? held_units_ - units_before_last_chunk_ : 0);
      if (from < at) counted_in_stretches_ += held_units_ - units_before_last_chunk_;
    }
    last_chunk_ = next;
    return next;
  }

  // The next offset from from at which kResyncChunks chunks of the movie list follow one
  // another, each of a stream the file has and a size that fits, or run to the list's end;
  // the list's end where none do. Sound samples pass for one chunk's header often enough.
  std::uint64_t NextChunk(std::uint64_t from, std::uint64_t end) const {
    for (std::uint64_t base = from; base < end; base += kWindow) {
      const std::vector<std::uint8_t> window = file_.ReadBytes(base, kWindow + kChunkHeader);
      for (std::size_t i = 0; i < kWindow && i + kChunkHeader <= window.size(); ++i) {
        if (!Known(&window[i]) || Is(&window[i], "LIST")) continue;
        if (ChunksFollowAt(base + i, end)) return base + i;
      }
    }
    return end;
  }

  bool ChunksFollowAt(std::uint64_t at, std::uint64_t end) const {
    for (int n = 0; n < kResyncChunks; ++n) {
      if (at + kChunkHeader > end) return at <= end && n > 0;
      std::uint8_t h[kChunkHeader];
      if (file_.Read(at, h, sizeof h) != sizeof h || !Known(h) || Is(h, "LIST")) return false;
      const std::uint32_t size = Little(h + 4);
      at += kChunkHeader + std::uint64_t(size) + (size & 1);
      if (at > end + (size & 1)) return false;
    }
    return true;
  }

  const ByteSource& file_;
  const std::uint64_t size_;
  std::uint64_t zeros_from_ = 0;
  Sound sound_;
  double held_units_ = 0;
  std::uint64_t last_chunk_ = 0;  // where the last whole chunk begins
  double units_before_last_chunk_ = 0;
  double damaged_from_units_ = 0;  // the sound before the first damaged stretch
  Stretches damaged_;
  double stretched_units_ = 0;  // the units the damaged stretches read as sound hold
  double counted_in_stretches_ = 0;  // the units of whole chunks the stretches begin with
  std::vector<std::uint64_t> lost_at_;  // where the walk lost its place in each stretch
  std::vector<double> stretch_last_units_;  // the units of the whole chunk each begins with
  double walked_bytes_ = 0;  // of the chunks walked, headers included
  double sound_bytes_ = 0;   // of those, the sound stream's
  std::uint64_t sound_chunks_ = 0;
  std::vector<std::uint8_t> first_sound_head_;  // the first bytes of the first sound chunk
  std::uint64_t walked_to_ = 0;  // where the last chunk walked ends
  std::uint64_t index_at_ = 0;
  std::uint64_t movie_form_at_ = 0;  // of the first movie list: its "movi"
  bool index_base_known_ = false;
  bool index_from_file_start_ = false;  // where the first movie list ends, and an index may stand
  bool riff_unwritten_ = false;
  std::uint64_t riff_end_ = 0;  // of the file's own RIFF list, as its size declares
  bool movie_unwritten_ = false;  // the movie list's size too
  bool in_step_ = false;
  bool cut_ = false;
  bool resynchronised_ = false;  // the walk lost its place and found chunks after it
};

}  // namespace

bool IsAviFile(const std::uint8_t* data, std::size_t size) {
  return size >= kListHeader && Is(data, "RIFF") && Is(data + 8, "AVI ");
}

ContainerLength AviLength(const ByteSource& file) { return Walk(file).Run(); }

}  // namespace decodekit
