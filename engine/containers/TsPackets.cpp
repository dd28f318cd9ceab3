#include "engine/containers/TsPackets.h"

#include <algorithm>
#include <vector>

#include "engine/audiodata/DownloadPieces.h"
#include "engine/containers/FileTail.h"
#include "engine/containers/RawFramesLength.h"
#include "engine/containers/TsOpusUnits.h"
#include "engine/containers/TsReadOn.h"
#include "engine/containers/TsSoundTypes.h"
#include "engine/containers/TsWholeFrames.h"

namespace decodekit {

namespace {

constexpr std::uint8_t kSync = 0x47;
constexpr double kTicksPerSecond = 90000.0;
constexpr std::int64_t kWrap = std::int64_t(1) << 33;  // the times count 33 bits
constexpr int kPids = 1 << 13;
// Writers pad a file round up to a 2,048-byte disc sector or a 4,096-byte disk cluster.
constexpr std::size_t kMostPadding = 8 * 1024;
constexpr int kProgramsPid = 0;  // the table of programs, which a decoder waits for
constexpr int kNullPid = 0x1FFF;  // packets that only pad the stream
constexpr std::size_t kPayloadBytes = 184;  // of a packet that carries nothing else
// An M2TS for a disc is written in aligned units of this many packets (6,144 bytes).
constexpr std::size_t kUnitPackets = 32;
// One PES of sound lasts less than this: a longer step is a damaged time.
constexpr double kLongestStep = 2.0;
// Music lost to damage between two PES: a longer step is a damaged time, none of it lost.
constexpr double kLongestLoss = 60.0;
// Where damage stands in place of the stream (zeros, as a download's piece that never came leaves
// them, more than a packet torn where a range is missing leaves), the music lost is no more
// than those bytes could hold at twice the stream's own rate (and a PES or two more): a longer
// step runs across a jump in the times the damage hid, as where two recordings were joined.
constexpr std::size_t kDamageInPlace = 4 * 188;
constexpr double kMostLossPerByte = 2.0;
constexpr double kLossSlack = 0.5;
// Read on without its damaged PES only where the sound is most of the stream: where pictures or
// a mux rate's padding spread each PES far, damage breaks most of them, and the decoder makes
// more of their scraps than the whole PES hold.
constexpr double kDenseSound = 0.75;
// Where the step to the next PES is longer than this many times what a whole PES's frames play,
// whole PES were lost between them, as a range gone that took a whole round of the counter's 16
// packets leaves no break in it.
constexpr double kLostPesStep = 1.5;
// The most bytes a PES of sound announces (its 16-bit length and its header).
constexpr std::size_t kMostPesBytes = 6 + 0xFFFF;

struct Layout {
  std::size_t stride = 0;  // 0: no transport stream
  std::size_t lead = 0;    // bytes before each packet's 0x47 (M2TS: a time of four)
};

bool SyncsAt(const std::uint8_t* data, std::size_t size, const Layout& layout, std::size_t at,
             std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t p = at + i * layout.stride + layout.lead;
    if (p >= size || data[p] != kSync) return false;
  }
  return true;
}

Layout LayoutOf(const std::uint8_t* data, std::size_t size) {
  for (const Layout layout : {Layout{188, 0}, Layout{192, 4}}) {
    const std::size_t count = std::min<std::size_t>(size / layout.stride, 5);
    if (count >= 2 && SyncsAt(data, size, layout, 0, count)) return layout;
  }
  return {};
}

// One PES of the sound, as far as the walk found it.
struct Pes {
  std::size_t at = 0;         // where the packet that opens it begins
  double seconds = -1;        // the time of its first frame; -1 where it names none
  std::size_t announced = 0;  // its bytes, header included; 0 when it names none
  std::size_t found = 0;      // the bytes of it the packets carried
  std::size_t packets = 0;    // that carried them
  bool broken = false;        // a packet of it is missing, repeated or damaged
  std::size_t passed = 0;     // bytes after it that were no packets (zeros, damage)
  bool after_join = false;    // it opens a recording joined on, or a flagged discontinuity
  bool stopped = false;       // the last, the file ending before the rest of it
  // Its frames are LOAS (LATM), and one of them carries the stream format rather than taking
  // that of a frame before (looked for up to the first that does).
  bool loas = false;
  bool loas_format = false;
  bool loas_format_first = false;  // and that frame is its first
  // What its frames play by their own headers, where it came whole: of Opus, each PES's access
  // units, trims taken off; of the others, the last PES's frames; -1 where they were not read.
  // And of Opus, the seconds trimmed from the start of its first unit.
  double frames_seconds = -1;
  double opus_start_trim = 0;
  // What the frames of a whole PES (but Opus and LOAS) play by their headers; -1 where unread.
  double own_seconds = -1;
  bool Whole() const { return !broken && (announced == 0 || found == announced); }
};

double PtsSeconds(const std::uint8_t* p) {
  const std::int64_t ticks = std::int64_t((p[0] >> 1) & 7) << 30 | std::int64_t(p[1]) << 22 |
                             std::int64_t(p[2] >> 1) << 15 | std::int64_t(p[3]) << 7 |
                             std::int64_t(p[4] >> 1);
  return double(ticks) / kTicksPerSecond;
}

bool IsSoundStream(std::uint8_t id) {
  // MPEG audio, private stream 1 (AC-3 and the like) and the extended stream (E-AC-3).
  return (id >= 0xC0 && id <= 0xDF) || id == 0xBD || id == 0xFD;
}

class Walk {
 public:
  Walk(const std::uint8_t* data, std::size_t size, Layout layout)
      : data_(data), size_(size), layout_(layout), counters_(kPids, -1) {}

  void Run() {
    std::size_t at = 0;
    while (at < size_) {
      if (size_ - at < layout_.stride) {
        // A packet begun and not ended is a cut; anything else is a tag or padding after them.
        if (at + layout_.lead < size_ && data_[at + layout_.lead] == kSync) cut_ = true;
        break;
      }
      if (data_[at + layout_.lead] != kSync) {
        const std::size_t next = FindPlace(at + 1);
        if (next == size_) {
          // No packet follows: what is left is no part of the stream, unless it stands where
          // the rest was to come.
          cut_ = LeftUnfinished(at);
          break;
        }
        Lose();
        if (!pes_.empty()) pes_.back().passed += next - at;
        at = next;
        continue;
      }
      Packet(data_ + at + layout_.lead, at);
      at += layout_.stride;
    }
    CloseFrames(true);
    // A decoder reads no PES that comes before the first program table, as in a recording
    // started mid-broadcast or a camera's later split.
    if (table_seen_at_ > 0) pes_.erase(pes_.begin(), pes_.begin() + table_seen_at_);
    // Nor LOAS frames before the first that carries the stream format, which the others take:
    // the PES it opens is held, or else the one after it.
    if (!pes_.empty() && pes_.front().loas) {
      auto format = std::find_if(pes_.begin(), pes_.end(),
                                 [](const Pes& pes) { return pes.loas_format; });
      if (format != pes_.end() && !format->loas_format_first) ++format;
      pes_.erase(pes_.begin(), std::min(format, pes_.end()));
    }
    // A recording stopped, or a camera's split, ends on a whole packet inside a PES: the part
    // of it that was never sent is no loss, and is not held. Its packets come whole and in
    // order up to there; a last PES with packets lost or damaged before the stream's whole
    // last packet was damaged, not stopped.
    if (!pes_.empty() && pes_.back().announced > pes_.back().found &&
        (!pes_.back().broken || cut_))
      pes_.back().stopped = true;
    MarkPesLostAfter();
    // The seconds of sound a byte of the file holds, where each PES runs whole to the next.
    // And how much of them is the sound's.
    double seconds = 0, bytes = 0, sound = 0;
    Steps([&](std::size_t i, double step, Boundary boundary) {
      if (boundary != Boundary::kFollows || i + 1 >= pes_.size()) return;
      seconds += step;
      bytes += double(pes_[i + 1].at - pes_[i].at);
      sound += double(pes_[i].packets * layout_.stride);
    });
    if (bytes > 0) seconds_per_byte_ = seconds / bytes;
    if (bytes > 0) sound_per_byte_ = sound / bytes;
  }

  // The seconds each PES stands for on the timeline (its share of held_seconds) go in shares
  // where it is given.
  ContainerLength Length(std::vector<double>* shares = nullptr) const {
    ContainerLength length;
    if (shares) shares->assign(pes_.size(), 0.0);
    const auto share = [&](std::size_t i, double seconds) {
      if (shares) (*shares)[i] += seconds;
      return seconds;
    };
    length.cut = cut_;
    // The seconds a byte of the sound lasts, from the PES that each run whole to the next:
    // what a PES before a join, or the last, lasts by its size.
    double stepped = 0, stepped_bytes = 0;
    Steps([&](std::size_t i, double step, Boundary boundary) {
      if (boundary != Boundary::kFollows) return;
      stepped += step;
      stepped_bytes += double(pes_[i].found);
    });
    // Bytes found past the length a PES announces are another's, walked on to after damage.
    // Frames read name their own length.
    const auto lasts = [&](const Pes& pes) {
      if (pes.frames_seconds >= 0) return pes.frames_seconds;
      const std::size_t own = pes.announced > 0 ? std::min(pes.found, pes.announced) : pes.found;
      return stepped_bytes > 0 ? double(own) * stepped / stepped_bytes : 0.0;
    };
    double held = 0;
    // The decoder trims the samples the stream's first Opus unit names from the song's start.
    if (!pes_.empty() && pes_.front().seconds >= 0 && pes_.front().opus_start_trim > 0)
      held = share(0, -pes_.front().opus_start_trim);
    bool timed = false;
    std::size_t last = 0;
    // The furthest time reached since the last join: a range written twice holds its music
    // once, counted where the times first pass it.
    double reach = -1;
    Steps([&](std::size_t i, double step, Boundary boundary) {
      timed = true;
      last = i;
      if (boundary == Boundary::kLast) return;
      const bool damaged = boundary == Boundary::kDamaged || boundary == Boundary::kDamagedTime ||
                           boundary == Boundary::kDamagedAcross;
      if (damaged && length.missing_from_seconds < 0) length.missing_from_seconds = held;
      const double from = pes_[i].seconds;
      // Back into music already held, as a range written twice goes: this PES, read before
      // the times step back, lasts by its size, and the music it holds is passed again.
      const bool back = boundary == Boundary::kDamagedTime && step <= 0 && reach >= 0;
      if (boundary == Boundary::kFollows || boundary == Boundary::kDamaged || back) {
        const double span = back ? lasts(pes_[i]) : step;
        const double covered = reach < 0 ? 0.0 : std::max(0.0, Step(from, reach));
        held += share(i, std::max(0.0, span - covered));
        length.repeated_seconds += std::min(std::max(0.0, span), covered);
        if (reach < 0 || span > covered) reach = from + span;
      } else if (boundary == Boundary::kDamagedAcross) {
        // What the bytes up to the next PES held at the stream's rate, the jump none of it.
        std::size_t next = i + 1;
        while (next < pes_.size() && pes_[next].seconds < 0) ++next;
        held += share(i, seconds_per_byte_ * double(pes_[next].at - pes_[i].at));
        reach = -1;
      } else {
        // Across a join or a time out of reason, the PES lasts by its size.
        held += share(i, lasts(pes_[i]));
        reach = -1;
      }
    });
    if (!timed) return length;
    // A damaged last PES holds what its bytes and the damage in their place held: the PES it
    // announces, or more where the damage took the opening of another after it.
    const Pes& end = pes_[last];
    double end_lasts = end.stopped ? 0.0 : lasts(end);
    if (end.broken && !cut_) {
      if (length.missing_from_seconds < 0) length.missing_from_seconds = held;
      const double damaged = double(end.passed) * double(kPayloadBytes) / double(layout_.stride);
      const double bytes = std::max(double(end.announced), double(end.found) + damaged);
      if (stepped_bytes > 0) end_lasts = bytes * stepped / stepped_bytes;
    }
    length.held_seconds = held + share(last, end_lasts);
    return length;
  }

  // Each PES as ReadOnPastDamage takes it, with its share of the timeline; empty where the
  // walk cannot time each to the frame: a PES that names no time, LOAS frames (handed the
  // decoder through a view of their own), music written twice, and a PES held by its size
  // (across a join, a time out of reason); and where the sound is not most of the stream.
  std::vector<TsPesSpan> Spans(const ContainerLength& length,
                               const std::vector<double>& shares) const {
    if (length.repeated_seconds > 0) return {};
    if (sound_per_byte_ < kDenseSound) return {};
    bool timed = true;
    Steps([&](std::size_t, double, Boundary boundary) {
      timed &= boundary == Boundary::kFollows || boundary == Boundary::kDamaged ||
               boundary == Boundary::kLast;
    });
    if (!timed) return {};
    std::vector<TsPesSpan> spans;
    for (std::size_t i = 0; i < pes_.size(); ++i) {
      const Pes& pes = pes_[i];
      if (pes.seconds < 0 || pes.loas) return {};
      // The last, which the file ends inside, is read no further than it was held.
      spans.push_back({pes.at, pes.Whole() && !pes.stopped, shares[i], pes.seconds});
    }
    return spans;
  }

  // The sound's stream, as TsWholeFramesIn takes it.
  TsSound Sound() const {
    TsSound sound;
    sound.stride = layout_.stride;
    sound.lead = layout_.lead;
    sound.pid = sound_pid_;
    if (!pes_.empty()) sound.first_pes_at = pes_.front().at;
    return sound;
  }

 private:
  enum class Boundary {
    kFollows,      // the next PES follows this whole one
    kDamaged,      // bytes of this PES or those after it are lost: the step holds them
    kDamagedTime,  // the same, but the step is no time the music could take
    kDamagedAcross,  // the same, but the step passes a jump in the times: more than the bytes hold
    kJoined,       // the next opens a recording joined on, or a flagged discontinuity
    kBadTime,      // the next follows, but at a time it could not take
    kLast,         // no timed PES follows
  };

  // Each timed PES, with the step to the next timed one and what lies between them.
  template <typename Each>
  void Steps(Each each) const {
    for (std::size_t i = 0; i < pes_.size(); ++i) {
      if (pes_[i].seconds < 0) continue;
      std::size_t next = i + 1;
      while (next < pes_.size() && pes_[next].seconds < 0) ++next;
      if (next == pes_.size()) {
        each(i, 0.0, Boundary::kLast);
        return;
      }
      const double step = Step(pes_[i].seconds, pes_[next].seconds);
      bool damaged = !pes_[i].Whole();
      std::size_t passed = pes_[i].passed;
      for (std::size_t j = i + 1; j < next; ++j) {
        damaged |= !pes_[j].Whole();
        passed += pes_[j].passed;
      }
      Boundary boundary = Boundary::kFollows;
      if (pes_[next].after_join) {
        boundary = Boundary::kJoined;
      } else if (damaged) {
        const bool held_by_bytes =
            seconds_per_byte_ <= 0 || passed < kDamageInPlace ||
            step <= kMostLossPerByte * seconds_per_byte_ * double(pes_[next].at - pes_[i].at) +
                        kLossSlack;
        boundary = !(step > 0 && step <= kLongestLoss) ? Boundary::kDamagedTime
                   : held_by_bytes                     ? Boundary::kDamaged
                                                       : Boundary::kDamagedAcross;
      } else if (!(step > 0 && step <= kLongestStep)) {
        boundary = Boundary::kBadTime;
      }
      each(i, step, boundary);
    }
  }

  static double Step(double from, double to) {
    double step = to - from;
    const double wrap = double(kWrap) / kTicksPerSecond;
    if (step < -wrap / 2) step += wrap;
    if (step > wrap / 2) step -= wrap;
    return step;
  }

  // From where the sync byte of a packet should stand, text to the end, as a proxy's page
  // after a cut leaves it; or zeros to the end, as a download made at its full size and
  // stopped leaves them: more than a writer pads with, or beginning at the boundary of a
  // download's piece, inside the last packet or where it ends. Zeros a writer, tagger or copy
  // pads with begin where the last packet ends, at a piece's boundary only by chance (a copy's
  // run on to its file system's cluster, CopysZeros); after a null packet of zeros, as a
  // writer pads a file to a size that may well fall on one, they are padding too, and so
  // after a stream padded to a whole unit, wherever that falls.
  bool LeftUnfinished(std::size_t at) const {
    const auto text = [](std::uint8_t c) {
      return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
    };
    const std::uint8_t* const end = data_ + size_;
    if (std::all_of(data_ + at, end, text)) return true;
    if (!std::all_of(data_ + at, end, [](std::uint8_t c) { return c == 0; })) return false;
    if (EndsOnAPaddedUnit(at)) return size_ - at > kMostPadding && !RoundedUpToACluster(at, size_);
    std::size_t zeros = at;  // the piece's own bytes may end in zeros too
    while (zeros > 0 && data_[zeros - 1] == 0) --zeros;
    if (size_ - at > kMostPadding && !CopysZeros(zeros, at, size_)) return true;
    const std::uint64_t boundary = PieceBoundaryFrom(zeros);
    if (boundary == at && last_pid_ == kNullPid && zeros + kPayloadBytes <= at) return false;
    return boundary <= at;
  }

  // A writer of M2TS for discs closes the stream with null packets, fewer than a unit of them,
  // up to a whole aligned unit, after the last PES ends whole. One in eight such ends falls on
  // a piece's boundary. A download stopped at one leaves no null packets before it (unless the
  // stream is sent at a mux rate, padded all along), or a last PES short of its length.
  bool EndsOnAPaddedUnit(std::size_t at) const {
    return layout_.lead > 0 && at % (kUnitPackets * layout_.stride) == 0 && nulls_at_end_ > 0 &&
           nulls_at_end_ < kUnitPackets && !pes_.empty() && pes_.back().announced > 0 &&
           pes_.back().Whole();
  }

  // The next place where packets follow one another again, or the end.
  std::size_t FindPlace(std::size_t from) const {
    for (std::size_t at = from; at + layout_.stride <= size_; ++at) {
      const std::size_t whole = (size_ - at) / layout_.stride;
      if (SyncsAt(data_, size_, layout_, at, std::min<std::size_t>(whole, 3))) return at;
    }
    return size_;
  }

  // The walk lost its place: the PES it was in has lost bytes, and no counter is to be
  // trusted across the bytes passed over.
  void Lose() {
    if (!pes_.empty()) pes_.back().broken = true;
    std::fill(counters_.begin(), counters_.end(), -1);
    lost_ = true;
  }

  void Packet(const std::uint8_t* p, std::size_t at) {
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    const bool error = p[1] & 0x80;
    const bool opens = p[1] & 0x40;
    const int control = (p[3] >> 4) & 3;
    const int counter = p[3] & 0xF;
    last_pid_ = pid;
    nulls_at_end_ = pid == kNullPid ? nulls_at_end_ + 1 : 0;
    if (error) {
      if (pid == sound_pid_ && !pes_.empty()) pes_.back().broken = true;
      return;
    }
    std::size_t payload = 4;
    bool discontinuity = false;
    if (control & 2) {
      const std::size_t field = p[4];
      if (field > 0) discontinuity = p[5] & 0x80;
      payload = 5 + field;
    }
    const bool carries = (control & 1) && payload < 188;
    if (pid == kProgramsPid && opens && carries && table_seen_at_ < 0) {
      table_seen_at_ = std::ptrdiff_t(pes_.size());
    }
    if (sound_pid_ < 0 && carries && opens && 188 - payload >= 4 && p[payload] == 0 &&
        p[payload + 1] == 0 && p[payload + 2] == 1 && IsSoundStream(p[payload + 3])) {
      sound_pid_ = pid;
    }
    if (!carries) return;
    // The counter steps with each packet that carries a payload; one packet may come twice,
    // its payload the same. The same counter on other bytes is a break, as a stream that
    // missed a segment shows by chance.
    const int last = counters_[std::size_t(pid)];
    counters_[std::size_t(pid)] = counter;
    const std::uint8_t* body = p + payload;
    const std::size_t bytes = 188 - payload;
    const bool sound = pid == sound_pid_;
    const bool same_payload =
        sound && last_sound_.size() == bytes && std::equal(body, body + bytes, last_sound_.begin());
    if (sound) last_sound_.assign(body, body + bytes);
    const bool repeated = last == counter && !discontinuity && (!sound || same_payload);
    const bool broken = last >= 0 && !discontinuity && !repeated && counter != ((last + 1) & 0xF);
    if (!sound) {
      if (broken && counter != 0) ran_on_ = true;
      return;
    }
    if (repeated) return;
    const bool others_ran_on = ran_on_;
    ran_on_ = false;
    if (opens) {
      // A break between two whole PES, where the counters start again from 0 (the tables'
      // too, that a recording opens with), is where one recording ends and the next begins.
      // Counters that run on from elsewhere lost the packets between, as a stream missing
      // a segment does; its sound's counter may land on 0 by chance, its tables' seldom too.
      const bool joined = discontinuity || ((broken || lost_) && counter == 0 && !others_ran_on &&
                                            !pes_.empty() && pes_.back().Whole());
      if (broken && !joined && !pes_.empty()) pes_.back().broken = true;
      lost_ = false;
      CloseFrames(false);
      Pes pes;
      pes.at = at;
      pes.after_join = joined;
      pes.found = bytes;
      pes.packets = 1;
      if (bytes >= 6 && body[0] == 0 && body[1] == 0 && body[2] == 1) {
        const std::size_t length = std::size_t(body[4]) << 8 | body[5];
        if (length > 0) pes.announced = 6 + length;
        if (bytes >= 14 && (body[7] & 0x80) && body[8] >= 5) pes.seconds = PtsSeconds(body + 9);
        const std::size_t frame = bytes >= 9 ? 9 + std::size_t(body[8]) : bytes;
        if (pes_.empty() && frame < bytes)
          opus_ = body[3] == 0xBD && OpensOpusAccessUnit(body + frame, bytes - frame);
        if (frame < bytes) frames_.assign(body + frame, body + bytes);
        if (frame + 4 <= bytes && (body[6] & 0xC0) == 0x80 && body[frame] == 0x56 &&
            (body[frame + 1] & 0xE0) == 0xE0) {
          pes.loas = true;
          first_frame_ = frame;
          loas_next_ = frame;
          loas_head_.clear();
        }
      } else {
        pes.broken = true;
      }
      pes_.push_back(pes);
      if (pes.loas) ScanLoas(body, bytes, 0);
      return;
    }
    if (pes_.empty()) return;  // the stream opens inside a PES begun before it
    if (broken || lost_) pes_.back().broken = true;
    if (pes_.back().loas) ScanLoas(body, bytes, pes_.back().found);
    if (frames_.size() < kMostPesBytes) frames_.insert(frames_.end(), body, body + bytes);
    pes_.back().found += bytes;
    ++pes_.back().packets;
  }

  // A whole PES whose time steps to the next by far more than its frames play lost the whole
  // PES after it, though the counter ran on unbroken: it holds them as damage does.
  void MarkPesLostAfter() {
    for (std::size_t i = 0; i + 1 < pes_.size(); ++i) {
      const Pes& pes = pes_[i];
      const Pes& next = pes_[i + 1];
      if (!pes.Whole() || !next.Whole() || next.after_join || pes.own_seconds <= 0 ||
          pes.seconds < 0 || next.seconds < 0)
        continue;
      const double step = Step(pes.seconds, next.seconds);
      if (step > kLostPesStep * pes.own_seconds && step <= kLongestLoss) pes_[i].broken = true;
    }
  }

  // What the frames of the PES walked last play, where it came whole: of Opus, every PES;
  // of the others, the stream's last, which no time after it measures.
  void CloseFrames(bool stream_ends) {
    Pes* const pes = pes_.empty() ? nullptr : &pes_.back();
    if (pes && pes->Whole() && pes->announced > 0 && pes->frames_seconds < 0) {
      if (opus_) {
        const OpusUnitsLength units = OpusAccessUnitsLength(frames_.data(), frames_.size());
        pes->frames_seconds = units.seconds;
        pes->opus_start_trim = units.start_trim;
      } else if (!pes->loas) {
        pes->own_seconds = FramesSeconds(frames_.data(), frames_.size());
        if (stream_ends) pes->frames_seconds = pes->own_seconds;
      }
    }
    frames_.clear();
  }

  // The headers of the LOAS frames in bytes of the last PES, which stand at from in it, until
  // a frame carries the stream format.
  void ScanLoas(const std::uint8_t* body, std::size_t bytes, std::size_t from) {
    if (loas_format_seen_ || loas_next_ == kNoFrame) return;
    std::size_t i = loas_next_ > from ? loas_next_ - from : 0;
    while (i < bytes) {
      loas_head_.push_back(body[i++]);
      if (loas_head_.size() < 4) continue;
      const std::size_t length = std::size_t(loas_head_[1] & 0x1F) << 8 | loas_head_[2];
      if (loas_head_[0] != 0x56 || (loas_head_[1] & 0xE0) != 0xE0 || length == 0) {
        loas_next_ = kNoFrame;  // the frames are lost track of in this PES
        return;
      }
      if (!(loas_head_[3] & 0x80)) {
        pes_.back().loas_format = true;
        pes_.back().loas_format_first = from + i - 4 == first_frame_;
        loas_format_seen_ = true;
        return;
      }
      loas_next_ = from + i - 1 + length;
      loas_head_.clear();
      i = loas_next_ - from;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  Layout layout_;
  std::vector<int> counters_;
  int sound_pid_ = -1;
  std::vector<std::uint8_t> last_sound_;  // the payload of the sound's last packet
  bool lost_ = false;  // the place was lost since the sound's last packet
  // Since the sound's last packet, another stream's counter broke to go on other than from 0.
  bool ran_on_ = false;
  bool cut_ = false;
  std::vector<Pes> pes_;
  int last_pid_ = -1;  // of the last packet walked
  std::size_t nulls_at_end_ = 0;  // the null packets walked since another
  // The place in the last PES of its next LOAS frame's header, and the bytes of it found.
  static constexpr std::size_t kNoFrame = ~std::size_t(0);
  std::size_t loas_next_ = kNoFrame;
  std::size_t first_frame_ = 0;
  std::vector<std::uint8_t> loas_head_;
  bool loas_format_seen_ = false;
  std::ptrdiff_t table_seen_at_ = -1;  // the PES before the first table of programs
  bool opus_ = false;  // the sound is Opus, its first PES opening with an access unit
  std::vector<std::uint8_t> frames_;  // the frames of the last PES, as far as they came
  double seconds_per_byte_ = 0;  // of the file's bytes, where the sound runs whole
  double sound_per_byte_ = 0;    // the bytes of the sound's packets in them
};

// The program tables that call the sound private data, named by its type in the stream read on,
// as the platform decoder is handed the file itself (PlatformTsView); those in a stretch left
// out go with it.
ResumedStream WithSoundTypesNamed(const std::uint8_t* data, std::size_t size,
                                  const ResumedStream& stream) {
  constexpr std::size_t kHeadBytes = 1 << 20;
  const TsSoundTypes types = MisnamedSoundOf(data, std::min(size, kHeadBytes));
  if (types.Empty()) return stream;
  std::vector<BytesAt> tables;
  std::size_t piece = 0;
  for (auto& [at, bytes] : SoundTypedTables(types, data, size, 0)) {
    while (piece < stream.size() && stream[piece].to <= at) ++piece;
    if (piece == stream.size()) break;
    if (at < stream[piece].from || at + bytes.size() > stream[piece].to) continue;
    if (!tables.empty() && at < tables.back().at + tables.back().bytes.size()) continue;
    tables.push_back({at, std::move(bytes)});
  }
  return WithBytesReplaced(stream, tables);
}

}  // namespace

bool IsTransportStream(const std::uint8_t* data, std::size_t size) {
  return LayoutOf(data, size).stride != 0;
}

ContainerLength TsLength(const std::uint8_t* data, std::size_t size) {
  const Layout layout = LayoutOf(data, size);
  if (layout.stride == 0) return {};
  Walk walk(data, size, layout);
  walk.Run();
  std::vector<double> shares;
  ContainerLength length = walk.Length(&shares);
  const std::vector<TsPesSpan> spans = walk.Spans(length, shares);
  const TsSound sound = walk.Sound();
  const TsWholeFramesOf whole_frames = [&](std::uint64_t from, std::uint64_t to) {
    return TsWholeFramesIn(data, size, sound, from, to);
  };
  // The stream goes to the helper on its command line: one that would not fit is read without
  // the frames kept of its damaged PES, or else as it is.
  constexpr std::size_t kMostPiecesText = 64 * 1024;
  for (const bool keep_frames : {true, false}) {
    ContainerLength read_on = length;
    ReadOnPastDamage(spans, size, read_on, keep_frames ? whole_frames : TsWholeFramesOf());
    if (read_on.resumed.empty()) continue;
    read_on.resumed = WithSoundTypesNamed(data, size, read_on.resumed);
    if (!read_on.resumed.empty() && PiecesText(read_on.resumed).size() <= kMostPiecesText)
      return read_on;
  }
  return length;
}

}  // namespace decodekit
