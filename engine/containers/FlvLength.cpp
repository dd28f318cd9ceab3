#include "engine/containers/FlvLength.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/containers/BlockSpan.h"
#include "engine/containers/FileTail.h"

namespace decodekit {

namespace {

constexpr std::size_t kTagHeader = 11;
constexpr std::size_t kSizeField = 4;
constexpr int kSoundTag = 8;
constexpr int kPictureTag = 9;
constexpr int kScriptTag = 18;
// The most of a script tag read for its duration: writers put a few hundred bytes there.
constexpr std::uint32_t kLongestScript = 64 * 1024;
// Zeros after the last tag that are a writer's padding, no download stopped: the writers here
// leave none, and a few kilobytes are what a tagger or a copy to a block device adds.
constexpr std::uint64_t kLongestPadding = 4096;
// Text in place of the next tag, at the least, for a proxy's page: more than a stray byte.
constexpr std::uint64_t kLeastPage = 64;
// The bytes a search for the next tag reads at a time.
constexpr std::size_t kWindow = 64 * 1024;
// The most damaged stretches a stream that reads on past them leaves out.
constexpr std::size_t kMostStretches = 1024;
// The most tags whose damaged times the stream handed on mends: beyond that, the times are not
// damage here and there.
constexpr std::size_t kMostMended = 256;
// The most tags side by side whose times one damaged stretch of bytes may have set.
constexpr std::size_t kMostDamagedInARun = 4;
// The milliseconds a writer's rounding moves a tag's time by.
constexpr double kJitterSeconds = 0.005;
// Past the duration onMetaData names, the slack a writer's last tags may stand in.
constexpr double kPastDurationSeconds = 1;

std::uint32_t Big(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

struct Tag {
  int type = 0;
  std::uint32_t data = 0;  // the bytes after its header
  std::uint32_t ms = 0;
  std::uint64_t End() const { return kTagHeader + std::uint64_t(data) + kSizeField; }
};

// A tag's header: a type written (sound, pictures or script, the reserved bits clear) and
// stream 0, which every writer gives.
bool ParseTag(const std::uint8_t* h, Tag* tag) {
  const int type = h[0] & 0x1F;
  if ((h[0] & 0xC0) != 0 || (type != kSoundTag && type != kPictureTag && type != kScriptTag))
    return false;
  if ((h[8] | h[9] | h[10]) != 0) return false;
  tag->type = type;
  tag->data = Big(h + 1, 3);
  tag->ms = Big(h + 4, 3) | std::uint32_t(h[7]) << 24;
  return true;
}

// The duration named in onMetaData (an AMF0 string, then an object or an ECMA array of
// pairs), or -1. Only flat values are stepped over: a writer puts the duration among them.
double MetadataDuration(const std::vector<std::uint8_t>& s, std::size_t* at_double) {
  static const char kName[] = "onMetaData";
  const std::size_t name = sizeof kName - 1;
  if (s.size() < 3 + name || s[0] != 2 || Big(&s[1], 2) != name ||
      std::memcmp(&s[3], kName, name) != 0)
    return -1;
  std::size_t at = 3 + name;
  if (at >= s.size()) return -1;
  if (s[at] == 8) {
    at += 5;  // the array's count, which writers do not always keep
  } else if (s[at] == 3) {
    at += 1;
  } else {
    return -1;
  }
  while (at + 2 < s.size()) {
    const std::size_t key = Big(&s[at], 2);
    if (key == 0 || at + 2 + key >= s.size()) return -1;
    const std::string name_read(reinterpret_cast<const char*>(&s[at + 2]), key);
    at += 2 + key;
    const std::uint8_t type = s[at++];
    std::size_t value = 0;
    switch (type) {
      case 0:  // a number: a big-endian double
        if (at + 8 > s.size()) return -1;
        if (name_read == "duration") {
          std::uint64_t bits = 0;
          for (int i = 0; i < 8; ++i) bits = bits << 8 | s[at + std::size_t(i)];
          double seconds = 0;
          std::memcpy(&seconds, &bits, sizeof seconds);
          *at_double = at;
          return seconds > 0 ? seconds : -1;
        }
        value = 8;
        break;
      case 1:
        value = 1;
        break;
      case 2:
        if (at + 2 > s.size()) return -1;
        value = 2 + Big(&s[at], 2);
        break;
      case 5:
      case 6:
        break;
      case 11:
        value = 10;
        break;
      default:
        return -1;
    }
    at += value;
  }
  return -1;
}

class Walk {
 public:
  explicit Walk(const ByteSource& file) : file_(file), size_(file.Size()) {}

  ContainerLength Run() {
    std::uint8_t head[9];
    if (file_.Read(0, head, sizeof head) != sizeof head) return {};
    zeros_from_ = ZerosToTheEndFrom(file_);
    std::uint64_t at = Big(head + 5, 4) + kSizeField;
    while (at < size_) {
      Tag tag;
      const int step = StepAt(at, &tag);
      if (step > 0) {
        Take(at, tag);
        at += tag.End();
        continue;
      }
      if (step == 0) break;  // the end, cut or not
      const bool joined = IsJoinedFile(at);
      const std::uint64_t next = NextTag(at + 1);
      // A tag begun where the one before ends and never ended, or a tag's header, with a page
      // of text after it or in its place and no whole tag after that: the file was cut there
      // and something else written after the cut (a proxy's page).
      if (next >= size_ && in_step()) {
        const std::uint64_t text = TextFrom(at);
        if (text > 0 && (tag_begun_ || text < at + kTagHeader)) {
          cut_ = true;
          written_after_cut_ = text;
        }
      }
      if (joined) JoinAfter();
      // The damaged tag and what follows it up to the next whole one are left out of what the
      // platform decoder reads, which would stop there.
      if (next < size_) damaged_.emplace_back(at, next);
      at = next;
      ++stretch_;
    }
    MendTimes(TypicalStep());
    BoundDuration(TypicalStep());
    return Length();
  }

 private:
  // 1: a whole tag at at, its size after it; 0: the walk ends here (the file's last tag, or
  // one cut short); -1: no tag here.
  int StepAt(std::uint64_t at, Tag* tag) {
    tag_begun_ = false;
    std::uint8_t h[kTagHeader];
    const std::size_t got = file_.Read(at, h, sizeof h);
    if (got < sizeof h) {
      // What is left is too short for a header: one cut short, if it opens as a tag does.
      cut_ = cut_ || (in_step() && got > 0 && h[0] != 0 && ParseablePart(h, got));
      return got == 0 ? 0 : -1;
    }
    if (!ParseTag(h, tag)) {
      // Zeros from a tag's end to the end of the file, more than a writer pads with: a
      // download made at its full size and stopped between two tags, unless they are a copy's.
      if (in_step() && zeros_from_ <= at && size_ - at > kLongestPadding &&
          !CopysZeros(zeros_from_, at, size_)) {
        cut_ = true;
        return 0;
      }
      return -1;
    }
    const std::uint64_t data_end = at + kTagHeader + tag->data;
    if (data_end > size_) {
      cut_ = cut_ || in_step();
      return 0;
    }
    if (zeros_from_ > at && zeros_from_ < data_end + kSizeField && in_step() &&
        size_ - zeros_from_ > kSizeField) {
      cut_ = true;  // a download made at its full size, stopped inside this tag
      return 0;
    }
    std::uint8_t after[kSizeField];
    const std::size_t tail = file_.Read(data_end, after, sizeof after);
    if (tail < sizeof after) {
      Take(at, *tag);  // only its size after it is cut: the tag is whole
      return 0;
    }
    if (Big(after, 4) == kTagHeader + tag->data) return 1;
    tag_begun_ = true;
    return -1;
  }

  // Another FLV file begins at at: two joined one after the other (`cat a.flv b.flv`).
  bool IsJoinedFile(std::uint64_t at) const {
    std::uint8_t head[9];
    return file_.Read(at, head, sizeof head) == sizeof head && IsFlvFile(head, sizeof head);
  }

  // The sound of the file joined after the one walked so far follows on after it: its tags'
  // times begin again, and are no sound written twice.
  void JoinAfter() {
    joins_.insert(stretch_ + 1);  // the stretch after it
    join_from_ = -1;
    const std::size_t n = sounds_.size();
    if (n == 0) return;
    const double step = n > 1 ? std::max(0.0, sounds_[n - 1].seconds - sounds_[n - 2].seconds) : 0;
    join_from_ = sounds_.back().seconds + step;
  }

  bool IsJoin(int stretch) const {
    return joins_.count(stretch) > 0;
  }

  // Where the text that runs up to the tags and zeros ending the file begins, from at on, where
  // it is more than a stray byte or two; 0 where there is none.
  std::uint64_t TextFrom(std::uint64_t at) const {
    const std::uint64_t tail = TailStart(file_, at);
    const std::uint64_t from = tail - std::min<std::uint64_t>(tail - std::min(tail, at), kWindow);
    const std::vector<std::uint8_t> bytes = file_.ReadBytes(from, std::size_t(tail - from));
    if (bytes.size() != tail - from) return 0;
    const auto binary = std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t c) {
      return !((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r');
    });
    const std::uint64_t text = from + std::uint64_t(bytes.rend() - binary);
    return tail - text >= kLeastPage ? text : 0;
  }


  static bool ParseablePart(const std::uint8_t* h, std::size_t got) {
    std::uint8_t padded[kTagHeader] = {};
    std::memcpy(padded, h, got);
    Tag tag;
    return ParseTag(padded, &tag);
  }

  bool in_step() const { return tags_ > 0; }

  void Take(std::uint64_t at, const Tag& tag) {
    ++tags_;
    if (tag.type == kPictureTag) pictures_ = true;
    if (tag.type == kSoundTag && tag.data > 0) {
      if (join_from_ >= 0) {
        shift_ = join_from_ - tag.ms / 1000.0;
        join_from_ = -1;
      }
      sounds_.push_back({tag.ms / 1000.0 + shift_, stretch_, at});
      shifts_.push_back(shift_);
    }
    if (tag.type == kScriptTag && duration_ < 0 && tag.data <= kLongestScript) {
      std::size_t at_double = 0;
      duration_ = MetadataDuration(file_.ReadBytes(at + kTagHeader, tag.data), &at_double);
      duration_at_ = at + kTagHeader + at_double;
    }
  }

  // The next offset from from at which a whole tag stands, its size after it, and after that
  // another tag or the end; the end of the file where none does.
  std::uint64_t NextTag(std::uint64_t from) {
    std::vector<std::uint8_t> window;
    for (std::uint64_t base = from; base < size_; base += kWindow) {
      window = file_.ReadBytes(base, kWindow + kTagHeader);
      for (std::size_t i = 0; i < kWindow && i + kTagHeader <= window.size(); ++i) {
        Tag tag;
        if (!ParseTag(&window[i], &tag)) continue;
        const std::uint64_t at = base + i;
        if (at + tag.End() > size_) continue;
        const std::vector<std::uint8_t> after = file_.ReadBytes(at + kTagHeader + tag.data, 4 + 11);
        if (after.size() < 4 || Big(after.data(), 4) != kTagHeader + tag.data) continue;
        Tag next;
        if (after.size() == 4 || ParseTag(after.data() + 4, &next)) return at;
      }
    }
    return size_;
  }

  ContainerLength Length() const {
    ContainerLength length;
    length.cut = cut_;
    // The last tag lasts about as long as the steps between tags.
    const double last = TypicalStep();
    if (!sounds_.empty()) length.held_seconds = HeldSeconds(sounds_) + last;
    // Damage the walk found tags after is in the middle: the tags' times are the measure, not
    // the duration the file names, which only a cut file falls short of.
    const bool damaged_in_middle = !sounds_.empty() && sounds_.back().stretch > 0;
    std::vector<int> in_time_order;
    if (duration_ > 0 && (cut_ || (!pictures_ && !damaged_in_middle)))
      length.whole_seconds = duration_;
    if (damaged_in_middle && !cut_ && !damaged_.empty() && damaged_.size() <= kMostStretches &&
        FollowsOn(last)) {
      length.resumed = WithStretchesLeftOut(size_, damaged_);
      // The tags after the damage carry their times: what is missing keeps its time as silence.
      length.pauses_timed = true;
      in_time_order = TimeOrder(last);
      if (!in_time_order.empty()) TellSeams(in_time_order, last, &length);
      // Tags after it whose times go back were written twice, and are read twice.
      for (std::size_t i = 1; in_time_order.empty() && i < sounds_.size(); ++i) {
        if (sounds_[i].stretch == sounds_[i - 1].stretch || IsJoin(sounds_[i].stretch)) continue;
        if (length.missing_from_seconds < 0)
          length.missing_from_seconds = sounds_[i - 1].seconds + last;
        length.repeated_seconds += std::max(0.0, sounds_[i - 1].seconds - sounds_[i].seconds);
      }
    }
    // The platform decoder reads a part of a file whose tags end in a page that differs from
    // run to run: it is handed the tags before the cut alone.
    if (written_after_cut_ > 0) length.resumed = WithStretchesLeftOut(size_, {{written_after_cut_, size_}});
    // The platform decoder would take a damaged time for hours of sound, or for its length:
    // it reads the mended times in their place.
    if (!mended_.empty()) {
      const ResumedStream whole = length.resumed.empty() ? WithStretchesLeftOut(size_, {})
                                                         : length.resumed;
      length.resumed = WithBytesReplaced(whole, mended_);
    }
    if (!in_time_order.empty()) length.resumed = InTimeOrder(length.resumed, in_time_order);
    return length;
  }

  // The times of the first and the last sound tag of each stretch between damaged ones, from
  // the first to the last that holds sound; empty where one of them holds none.
  struct SoundRun {
    double first = 0, last = 0;
    bool sound = false;
  };
  std::vector<SoundRun> SoundRuns() const {
    if (sounds_.empty()) return {};
    std::vector<SoundRun> runs(std::size_t(sounds_.back().stretch) + 1);
    for (const BlockTime& tag : sounds_) {
      SoundRun& run = runs[std::size_t(tag.stretch)];
      run.first = run.sound ? std::min(run.first, tag.seconds) : tag.seconds;
      run.last = run.sound ? std::max(run.last, tag.seconds) : tag.seconds;
      run.sound = true;
    }
    const bool all = std::all_of(runs.begin(), runs.end(), [](const SoundRun& run) { return run.sound; });
    return all ? runs : std::vector<SoundRun>();
  }

  // The stretches in the order of their times, from the first, where that is not the order
  // they stand in and each, so read, follows on from the one before less the few tags that the
  // damage between them took: runs of a download's bytes swapped, each written at the other's
  // place. Empty where they stand in their order, any overlap (music written twice) or leave
  // more out, or another file is joined.
  std::vector<int> TimeOrder(double step) const {
    const std::vector<SoundRun> runs = SoundRuns();
    if (step <= 0 || !joins_.empty() || runs.size() < 2) return {};
    std::vector<int> order(runs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&runs](int a, int b) {
      return runs[std::size_t(a)].first < runs[std::size_t(b)].first;
    });
    if (order.front() != 0 || std::is_sorted(order.begin(), order.end())) return {};
    for (std::size_t i = 1; i < order.size(); ++i) {
      const double hole = runs[std::size_t(order[i])].first - runs[std::size_t(order[i - 1])].last;
      if (hole < step / 2 || hole > double(kMostDamagedInARun + 1) * step + kJitterSeconds)
        return {};
    }
    return order;
  }

  // Read in their times' order, the sound tags lost at each seam are the damage: what the
  // seams left out, from where the first lies on the timeline. Seams that fell on pictures'
  // tags alone leave the sound whole.
  void TellSeams(const std::vector<int>& order, double step, ContainerLength* length) const {
    const std::vector<SoundRun> runs = SoundRuns();
    double lost = 0;
    for (std::size_t i = 1; i < order.size(); ++i) {
      const double hole = runs[std::size_t(order[i])].first - runs[std::size_t(order[i - 1])].last;
      if (hole > step + kJitterSeconds) lost += hole - step;
    }
    if (lost <= 0) return;
    length->shifted = true;
    length->damaged_seconds = lost;
    length->missing_from_seconds = runs[std::size_t(order[0])].last + step;
  }

  // The stream's pieces, each in the place of the stretch it was read from in order.
  ResumedStream InTimeOrder(ResumedStream stream, const std::vector<int>& order) const {
    std::vector<int> place(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) place[std::size_t(order[i])] = int(i);
    const auto place_of = [this, &place](const StreamPiece& piece) {
      std::size_t stretch = 0;
      while (stretch < damaged_.size() && damaged_[stretch].second <= piece.from) ++stretch;
      return stretch < place.size() ? place[stretch] : int(place.size());
    };
    std::stable_sort(stream.begin(), stream.end(),
                     [&place_of](const StreamPiece& a, const StreamPiece& b) {
                       return place_of(a) < place_of(b);
                     });
    return stream;
  }

  // A duration that no tag's time comes near, past what can be transcribed, of a file whose
  // tags end whole and span less: one damaged field (the double's exponent) names days where
  // the tags span seconds. The tags' own times measure it, and the platform decoder, which
  // would take the duration for the length and refuse the file, reads theirs in its place.
  void BoundDuration(double step) {
    if (duration_ <= kMaxSongSeconds || cut_ || sounds_.empty()) return;
    double latest = 0;
    for (const BlockTime& tag : sounds_) latest = std::max(latest, tag.seconds);
    const double tags = latest + step;
    if (tags > kMaxSongSeconds) return;
    duration_ = -1;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &tags, sizeof bits);
    BytesAt own{duration_at_, {}};
    for (int i = 7; i >= 0; --i) own.bytes.push_back(std::uint8_t(bits >> (8 * i)));
    mended_.push_back(own);
    std::sort(mended_.begin(), mended_.end(),
              [](const BytesAt& a, const BytesAt& b) { return a.at < b.at; });
  }

  // The step between sound tags most of them stand apart by; 0 where there are too few.
  double TypicalStep() const {
    std::vector<double> steps;
    for (std::size_t i = 1; i < sounds_.size(); ++i) {
      const double step = sounds_[i].seconds - sounds_[i - 1].seconds;
      if (step > 0 && sounds_[i].stretch == sounds_[i - 1].stretch) steps.push_back(step);
    }
    if (steps.empty()) return 0;
    std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
    return steps[steps.size() / 2];
  }

  // A sound tag's time is bounded by what the file says of it: one damaged field (a bit of its
  // Timestamp, its TimestampExtended byte) may set it hours away. A time away from the tag
  // before and from one of the few after it, where those two stand as many steps apart as the
  // tags between them take, is damaged and takes its place between them; one that jumps past
  // the duration onMetaData names, and those that follow it there, follow on a step after the
  // tag before. Counted and handed on mended, the damaged time sets no length and no silence.
  // A writer's jitter of a few milliseconds is no damage.
  void MendTimes(double step) {
    if (step <= 0) return;
    const std::vector<BlockTime> read = sounds_;
    const double latest = duration_ > 0 ? duration_ + kPastDurationSeconds : -1;
    bool following = false;  // the tag before was mended past the duration
    for (std::size_t i = 0; i < sounds_.size(); ++i) {
      BlockTime& tag = sounds_[i];
      const bool has_before = i > 0 && sounds_[i - 1].stretch == tag.stretch;
      const bool has_after = i + 1 < sounds_.size() && sounds_[i + 1].stretch == tag.stretch;
      const double before = has_before ? sounds_[i - 1].seconds : 0;
      const double jump = tag.seconds - (has_before ? read[i - 1].seconds : 0);
      // The first tag of the few after it that stands where the stream goes on from before.
      std::size_t back = 0;
      for (std::size_t j = i + 1; has_after && back == 0 && j < sounds_.size() &&
                                  j <= i + kMostDamagedInARun && sounds_[j].stretch == tag.stretch;
           ++j) {
        const double across = sounds_[j].seconds - before;
        if (across >= 0 && across <= double(j - i + 1) * step + kGapSeconds) back = j;
      }
      const bool apart = has_before && back > 0 &&
                         (tag.seconds < before - kGapSeconds ||
                          tag.seconds - before > double(back - i) * step + kGapSeconds);
      const bool past = has_before && latest > 0 && tag.seconds > latest &&
                        (following || jump > step + kGapSeconds);
      following = past && !apart;
      if (!apart && !past) continue;
      tag.seconds =
          apart ? before + (sounds_[back].seconds - before) / double(back - i + 1) : before + step;
      const std::uint32_t ms = std::uint32_t(std::max(0.0, tag.seconds - shifts_[i]) * 1000 + 0.5);
      // The Timestamp's three bytes and TimestampExtended after them.
      mended_.push_back({tag.at + 4, {std::uint8_t(ms >> 16), std::uint8_t(ms >> 8),
                                      std::uint8_t(ms), std::uint8_t(ms >> 24)}});
      if (mended_.size() > kMostMended) {
        sounds_ = read;
        mended_.clear();
        return;
      }
    }
  }

  // Past each stretch, the sound tags go on as a stream does: the first two a step apart, at a
  // time inside the duration the file names. Tags found in what damage left may be none.
  bool FollowsOn(double step) const {
    const double latest = duration_ > 0 ? duration_ + 1 : 1e9;
    for (std::size_t i = 1; i < sounds_.size(); ++i) {
      if (sounds_[i].stretch == sounds_[i - 1].stretch) continue;
      // The duration a joined file's sound follows on past is the first's.
      const bool past = sounds_[i].seconds > latest && !IsJoin(sounds_[i].stretch);
      if (past || i + 1 >= sounds_.size() ||
          sounds_[i + 1].stretch != sounds_[i].stretch)
        return false;
      const double next_step = sounds_[i + 1].seconds - sounds_[i].seconds;
      if (next_step < 0 || next_step > 2 * step + 0.001) return false;
    }
    return true;
  }

  const ByteSource& file_;
  const std::uint64_t size_;
  std::uint64_t zeros_from_ = 0;
  std::vector<BlockTime> sounds_;
  Stretches damaged_;
  std::vector<BytesAt> mended_;
  std::vector<double> shifts_;  // of each sound tag, what its time was moved on by a join
  std::set<int> joins_;         // the stretches that begin with a file joined
  double join_from_ = -1;       // where the sound of a file just joined follows on
  double shift_ = 0;
  std::uint64_t written_after_cut_ = 0;  // where what was written after a cut begins
  bool tag_begun_ = false;  // the header last read was a tag's, its size not after it
  int stretch_ = 0;
  std::size_t tags_ = 0;
  bool pictures_ = false;
  bool cut_ = false;
  double duration_ = -1;
  std::uint64_t duration_at_ = 0;  // where the duration's double lies in the file
};

}  // namespace

bool IsFlvFile(const std::uint8_t* data, std::size_t size) {
  return size >= 9 && data[0] == 'F' && data[1] == 'L' && data[2] == 'V' && data[3] == 1 &&
         Big(data + 5, 4) >= 9;
}

ContainerLength FlvLength(const ByteSource& file) { return Walk(file).Run(); }

}  // namespace decodekit
