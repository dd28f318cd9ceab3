#include "engine/containers/Mp4MediaShift.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/containers/FileTail.h"
#include "engine/containers/Mp4Boxes.h"

namespace decodekit {
namespace mp4 {

namespace {

// The boxes a chain after the media data may be followed through, and how many at the most.
constexpr int kMostChainedBoxes = 1 << 16;
constexpr std::size_t kMostCandidates = 64;
// The earliest samples, an eighth of them up to this, give the look of every sample's start:
// the range lies after them.
constexpr std::size_t kLearnedSamples = 64;
constexpr std::size_t kMostStarts = 4;
// A second byte is held to only where it hardly varies (ALAC's), the first frame's aside: a
// frame's fields after its header vary with its sound.
constexpr std::size_t kMostSecondBytes = 2;
// Of samples in a row, how many must look right at a place for it to be theirs: a frame now
// and then opens otherwise than the earliest did.
constexpr std::size_t kRun = 8;
constexpr std::size_t kRunFitting = 6;
// Zeros stand in for a missing range (decoders make silence or nothing of them) up to this;
// past it, the range is no shift a download leaves.
constexpr std::uint64_t kMostZeroFill = 64u << 20;
constexpr std::size_t kScanBlock = 1 << 20;

// A box that a chain after the media data may open with: its first child is the one its
// writers put first.
bool OpensChain(const std::uint8_t* head) {
  if (Is(head + 4, "moov")) return Is(head + 12, "mvhd") || Is(head + 12, "udta");
  if (Is(head + 4, "moof")) return Is(head + 12, "mfhd");
  if (Is(head + 4, "mfra")) return Is(head + 12, "tfra") || Is(head + 12, "mfro");
  return false;
}

// From at, whole boxes of the types writers give, the first opening a chain, to the end of the
// file or to the tags and zeros from tail on.
bool ChainToEnd(const ByteSource& file, std::uint64_t at, std::uint64_t tail) {
  const std::uint64_t size = file.Size();
  for (int count = 0; at < size && (at != tail || count == 0) && count < kMostChainedBoxes; ++count) {
    std::uint8_t head[16] = {};
    if (size - at < 16 || file.Read(at, head, sizeof head) != sizeof head) return false;
    if (count == 0 && !OpensChain(head)) return false;
    std::uint64_t length = BigEndian(head, 4);
    std::uint64_t header = 8;
    if (length == 1) {
      length = BigEndian(head + 8, 8);
      header = 16;
    }
    if (!KnownTopType(head + 4) || length < header || length > size - at) return false;
    at += length;
  }
  return at == size || at == tail;
}

std::int64_t Signed(std::uint64_t value) { return std::int64_t(value); }

// The first stretch of count bytes that the next count bytes repeat, from from on and before
// end; not one of a single byte's value (digital silence repeats itself anywhere). end where
// none lies there.
std::uint64_t RepeatAt(const ByteSource& file, std::uint64_t from, std::uint64_t end, std::uint64_t count) {
  std::vector<std::uint8_t> block;
  std::uint64_t run_at = from;
  std::uint64_t run = 0;
  for (std::uint64_t at = from; at + count < end; at += kScanBlock) {
    const std::uint64_t step = std::min<std::uint64_t>(kScanBlock, end - count - at);
    block = file.ReadBytes(at, std::size_t(step + count));
    if (block.size() < step + count) return end;
    for (std::uint64_t i = 0; i < step; ++i) {
      if (block[i] != block[i + count]) {
        run = 0;
        continue;
      }
      if (run++ == 0) run_at = at + i;
      if (run < count) continue;
      const std::vector<std::uint8_t> stretch = file.ReadBytes(run_at, std::size_t(count));
      if (std::any_of(stretch.begin(), stretch.end(), [&](std::uint8_t b) { return b != stretch[0]; }))
        return run_at;
      run = 0;
    }
  }
  return end;
}

// What the starts of the earliest samples look like: the values of their first and second
// bytes, each kept only where few (a codec's frame header or framing).
struct SampleLook {
  std::set<std::uint8_t> first, second;
  bool usable = false;

  bool Fits(const ByteSource& file, std::int64_t at) const {
    std::uint8_t head[2];
    if (at < 0 || file.Read(std::uint64_t(at), head, 2) != 2) return false;
    return first.count(head[0]) && (second.empty() || second.count(head[1]));
  }
};

SampleLook Learn(const ByteSource& file, const std::vector<PlacedSample>& samples) {
  SampleLook look;
  if (samples.size() < 4 * kRun) return look;
  const std::size_t count = std::min(kLearnedSamples, std::max(2 * kRun, samples.size() / 8));
  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t head[2];
    if (samples[k].size < 2 || file.Read(samples[k].offset, head, 2) != 2) return look;
    look.first.insert(head[0]);
    look.second.insert(head[1]);
  }
  if (look.second.size() > kMostSecondBytes) look.second.clear();
  look.usable = look.first.size() <= kMostStarts;
  return look;
}


}  // namespace

std::vector<PlacedSample> SamplesOfTable(const Track& track) {
  std::vector<PlacedSample> samples;
  if (!track.valid || !track.chunks || !track.sizes || track.constant_size > 0 ||
      track.sample_count > kMostPlacedSamples || track.stsc_entries == 0)
    return samples;
  // Each sample's start, from the time table.
  std::vector<double> times;
  times.reserve(std::size_t(track.sample_count));
  double time = 0;
  for (std::uint64_t i = 0; i < track.stts_entries && times.size() < track.sample_count; ++i) {
    const std::uint64_t count = BigEndian(track.stts + i * 8, 4);
    const double delta = double(BigEndian(track.stts + i * 8 + 4, 4));
    for (std::uint64_t j = 0; j < count && times.size() < track.sample_count; ++j, time += delta)
      times.push_back(time);
  }
  std::uint64_t sample = 0;
  std::uint64_t entry = 0;
  for (std::uint64_t chunk = 0; chunk < track.chunk_count && sample < times.size(); ++chunk) {
    while (entry + 1 < track.stsc_entries && BigEndian(track.stsc + (entry + 1) * 12, 4) <= chunk + 1) ++entry;
    const std::uint64_t in_chunk = BigEndian(track.stsc + entry * 12 + 4, 4);
    std::uint64_t offset = BigEndian(track.chunks + chunk * std::uint64_t(track.chunk_width), track.chunk_width);
    for (std::uint64_t i = 0; i < in_chunk && sample < times.size(); ++i, ++sample) {
      const std::uint64_t bytes = BigEndian(track.sizes + sample * 4, 4);
      samples.push_back({offset, bytes, times[std::size_t(sample)]});
      offset += bytes;
    }
  }
  std::stable_sort(samples.begin(), samples.end(),
                   [](const PlacedSample& a, const PlacedSample& b) { return a.offset < b.offset; });
  return samples;
}

MediaShift FindMediaShift(const ByteSource& file, const TopBox& mdat) {
  MediaShift shift;
  const std::uint64_t size = file.Size();
  const std::uint64_t end = mdat.at + mdat.size;
  const std::uint64_t body = mdat.at + mdat.header;
  // Media data to the very end is whole, as far as its size tells; where a range is missing,
  // its size may run past the end of the file.
  if (size < 32 || end == size) return shift;
  const std::uint64_t near = std::min(end, size);
  const std::uint64_t lo = std::max(body, near > kMostShiftBytes ? near - kMostShiftBytes : 0);
  // Tags after the boxes: looked for after the media data, which a file whose size runs past
  // its end is missing bytes of.
  const std::uint64_t tail = TailStart(file, end < size ? end : lo);
  // Only tags after it, or the boxes its size says follow it.
  if (end == tail || (end < size && ChainToEnd(file, end, tail))) return shift;
  const std::uint64_t hi = std::min(size - 16, end + kMostShiftBytes);
  if (hi <= lo) return shift;
  const std::vector<std::uint8_t> window = file.ReadBytes(lo, std::size_t(hi - lo + 16));
  std::vector<std::uint64_t> candidates;
  for (std::size_t i = 0; i + 16 <= window.size(); ++i)
    if (lo + i != end && OpensChain(window.data() + i)) candidates.push_back(lo + i);
  std::sort(candidates.begin(), candidates.end(), [end](std::uint64_t a, std::uint64_t b) {
    return std::llabs(Signed(a) - Signed(end)) < std::llabs(Signed(b) - Signed(end));
  });
  if (candidates.size() > kMostCandidates) candidates.resize(kMostCandidates);
  for (const std::uint64_t at : candidates) {
    if (!ChainToEnd(file, at, tail)) continue;
    shift.bytes = Signed(at) - Signed(end);
    shift.body_at = body;
    shift.body_end = end;
    return shift;
  }
  return shift;
}

MediaRepair RepairMediaShift(const ByteSource& file, const MediaShift& shift,
                             const std::vector<PlacedSample>& samples) {
  MediaRepair repair;
  const std::uint64_t size = file.Size();
  const std::int64_t n = shift.bytes;
  const double body_bytes = double(shift.body_end - shift.body_at);
  if (n == 0 || body_bytes <= 0) return repair;
  // The samples that lie at least partly in [from, end) of the tables' places.
  const auto tally = [&](std::uint64_t from, std::uint64_t end) {
    bool any = false;
    for (const PlacedSample& s : samples) {
      if (s.offset >= end || s.offset + s.size <= from) continue;
      if (!any) repair.from_ticks = s.time;
      any = true;
    }
    double last = repair.from_ticks;
    for (const PlacedSample& s : samples)
      if (s.offset < end && s.offset + s.size > from) last = std::max(last, s.time);
    // The duration of the last sample touched: the next sample's start.
    double next = last;
    for (const PlacedSample& s : samples)
      if (s.time > last && (next == last || s.time < next)) next = s.time;
    repair.ticks = any ? next - repair.from_ticks : 0;
  };
  if (n > 0) {
    const std::uint64_t count = std::uint64_t(n);
    const std::uint64_t at = RepeatAt(file, shift.body_at, shift.body_end + count, count);
    if (at < shift.body_end + count) {
      // The first of the two copies is left out: the second stands where the first did.
      repair.stream = WithStretchesLeftOut(size, {{at, at + count}});
      repair.written_twice = true;
      if (samples.empty()) {
        repair.from_share = double(at - shift.body_at) / body_bytes;
        repair.share = double(count) / body_bytes;
      } else {
        tally(at, at + count);
      }
      return repair;
    }
  }
  // Placed by the samples: the first of a run that looks right only at the shifted place.
  const SampleLook look = Learn(file, samples);
  if (!look.usable) return repair;
  const auto moved_run = [&](std::size_t k) {
    const std::size_t from = std::min(k, samples.size() - kRun);
    std::size_t fitting = 0;
    for (std::size_t i = from; i < from + kRun; ++i)
      fitting += look.Fits(file, Signed(samples[i].offset) + n) ? 1 : 0;
    return fitting >= kRunFitting;
  };
  std::size_t lo = 0;
  std::size_t hi = samples.size() - 1;
  if (moved_run(lo) || !moved_run(hi)) return repair;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (moved_run(mid) ? hi : lo) = mid;
  }
  // The first run that fits may open with samples before the range: the first sample that
  // fits, with the two after it, in it.
  const auto fits_moved = [&](std::size_t k) {
    return k < samples.size() && look.Fits(file, Signed(samples[k].offset) + n);
  };
  const std::size_t run_end = std::min(samples.size(), hi + kRun);
  std::size_t first = hi;
  while (first < run_end && !(fits_moved(first) && fits_moved(first + 1) && fits_moved(first + 2))) ++first;
  if (first < run_end) hi = first;
  const PlacedSample& first_moved = samples[hi];
  if (n > 0) {
    // Written twice, but not at once after itself: what lies between is lost with it.
    const std::uint64_t at = first_moved.offset;
    if (at + std::uint64_t(n) > size) return repair;
    repair.stream = WithStretchesLeftOut(size, {{at, at + std::uint64_t(n)}});
    tally(samples[hi - 1].offset, at);
    return repair;
  }
  const std::uint64_t missing = std::uint64_t(-n);
  if (missing > kMostZeroFill || first_moved.offset < missing || first_moved.offset - missing < shift.body_at)
    return repair;
  const std::uint64_t at = first_moved.offset - missing;  // where the range was, in the file
  repair.stream.push_back({0, at, {}});
  repair.stream.push_back({0, 0, std::vector<std::uint8_t>(std::size_t(missing), 0)});
  repair.stream.push_back({at, size, {}});
  tally(at, first_moved.offset);
  return repair;
}

PiecedSource::PiecedSource(const ByteSource& file, const ResumedStream& stream)
    : file_(file), stream_(stream) {
  for (const StreamPiece& piece : stream_)
    size_ += piece.bytes.empty() ? piece.to - piece.from : piece.bytes.size();
}

std::size_t PiecedSource::Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const {
  std::size_t done = 0;
  std::uint64_t start = 0;
  for (const StreamPiece& piece : stream_) {
    const std::uint64_t length = piece.bytes.empty() ? piece.to - piece.from : piece.bytes.size();
    const std::uint64_t at = offset + done;
    if (done < count && at >= start && at < start + length) {
      const std::size_t take = std::size_t(std::min<std::uint64_t>(count - done, start + length - at));
      const std::uint64_t within = at - start;
      if (piece.bytes.empty()) {
        const std::size_t got = file_.Read(piece.from + within, out + done, take);
        done += got;
        if (got < take) return done;
      } else {
        std::copy_n(piece.bytes.begin() + std::ptrdiff_t(within), take, out + done);
        done += take;
      }
    }
    start += length;
  }
  return done;
}

}  // namespace mp4
}  // namespace decodekit
