#include "engine/containers/TsWholeFrames.h"

#include <algorithm>

#include "engine/containers/RawFrameHeader.h"
#include "engine/containers/TsPackets.h"

namespace decodekit {

namespace {

constexpr std::uint8_t kSync = 0x47;
constexpr double kTicksPerSecond = 90000.0;
constexpr std::int64_t kWrap = std::int64_t(1) << 33;
constexpr std::size_t kPacket = 188;
constexpr std::size_t kPayload = 184;
constexpr std::size_t kPesHeader = 14;  // with a time and nothing else
constexpr std::size_t kMostPesBytes = 0xFFFF;

// The bytes of a stretch of one PES that came in unbroken packets, and where each lies in the file.
struct Stretch {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::size_t, std::uint64_t>> at;  // (offset in bytes, offset in the file)
  bool opens = false;                                     // it begins with the PES's opening
  bool closed = false;             // the PES's next opening follows its last packet unbroken
  std::uint64_t next_opening = 0;  // that packet, where closed
};

std::int64_t PtsTicks(const std::uint8_t* p) {
  return std::int64_t((p[0] >> 1) & 7) << 30 | std::int64_t(p[1]) << 22 |
         std::int64_t(p[2] >> 1) << 15 | std::int64_t(p[3]) << 7 | std::int64_t(p[4] >> 1);
}

// The PES header at p (of avail bytes): its stream, its time's ticks (-1 for none), its length
// with the header (0 for none given) and where its frames begin (0 for no header).
struct PesHeader {
  std::uint8_t stream = 0;
  std::int64_t ticks = -1;
  std::size_t announced = 0;
  std::size_t frames = 0;
};
PesHeader ReadPesHeader(const std::uint8_t* p, std::size_t avail) {
  PesHeader header;
  if (avail < 9 || p[0] != 0 || p[1] != 0 || p[2] != 1 || (p[6] & 0xC0) != 0x80) return header;
  header.stream = p[3];
  const std::size_t length = std::size_t(p[4]) << 8 | p[5];
  header.announced = length > 0 ? 6 + length : 0;
  header.frames = 9 + std::size_t(p[8]);
  if ((p[7] & 0x80) && p[8] >= 5 && avail >= 14) header.ticks = PtsTicks(p + 9);
  return header;
}

class RunWalk {
 public:
  RunWalk(const std::uint8_t* data, std::size_t size, const TsSound& sound)
      : data_(data), size_(size), sound_(sound) {}

  // The stretches of the sound's PES from..to, and, where to is a packet, whether it follows on.
  std::vector<Stretch> Stretches(std::uint64_t from, std::uint64_t to) {
    std::vector<Stretch> stretches;
    int last = -1;
    bool lost = false;
    std::vector<std::uint8_t> previous;  // the last payload, to pass over one sent twice
    bool appended = false;               // the last packet walked went into the last stretch
    for (std::uint64_t at = from; at + sound_.stride <= size_;) {
      const std::uint8_t* p = data_ + at + sound_.lead;
      if (*p != kSync) {
        // The damage may begin inside the packet before, which is kept of no stretch.
        if (appended && !stretches.empty()) {
          Stretch& stretch = stretches.back();
          stretch.bytes.resize(stretch.at.back().first);
          stretch.at.pop_back();
          if (stretch.at.empty()) stretches.pop_back();
        }
        appended = false;
        at = NextPlace(at + 1);
        lost = true;
        continue;
      }
      const std::uint64_t here = at;
      at += sound_.stride;
      appended = false;
      if (TsPidOf(p) != sound_.pid) continue;
      if (p[1] & 0x80) {  // the sender marks it damaged
        lost = true;
        continue;
      }
      const std::size_t payload = TsPayloadOf(p);
      if (payload == 0) continue;
      const int counter = p[3] & 0xF;
      const bool opens = p[1] & 0x40;
      const std::uint8_t* body = p + payload;
      const std::size_t bytes = kPacket - payload;
      if (counter == last && previous.size() == bytes &&
          std::equal(body, body + bytes, previous.begin()))
        continue;
      const bool follows = !lost && last >= 0 && counter == ((last + 1) & 0xF);
      previous.assign(body, body + bytes);
      last = counter;
      lost = false;
      if (opens && follows && !stretches.empty()) {
        stretches.back().closed = true;
        stretches.back().next_opening = here;
      }
      if (here >= to) break;
      if (opens || !follows || stretches.empty()) stretches.emplace_back();
      Stretch& stretch = stretches.back();
      if (stretch.bytes.empty()) stretch.opens = opens;
      stretch.at.emplace_back(stretch.bytes.size(), here + sound_.lead + payload);
      stretch.bytes.insert(stretch.bytes.end(), body, body + bytes);
      appended = true;
    }
    return stretches;
  }

  // The opening packet at at: its PES header.
  PesHeader OpeningAt(std::uint64_t at) const {
    if (at + sound_.stride > size_) return {};
    const std::uint8_t* p = data_ + at + sound_.lead;
    const std::size_t payload = TsPayloadOf(p);
    if (*p != kSync || !(p[1] & 0x40) || payload == 0) return {};
    return ReadPesHeader(p + payload, kPacket - payload);
  }

  // The stream's first frame, which each kept frame is held to.
  RawFrame FirstFrame() const {
    const std::uint64_t at = sound_.first_pes_at;
    if (at + sound_.stride > size_) return {};
    const std::uint8_t* p = data_ + at + sound_.lead;
    const std::size_t payload = TsPayloadOf(p);
    if (payload == 0) return {};
    const PesHeader header = ReadPesHeader(p + payload, kPacket - payload);
    if (header.frames == 0 || payload + header.frames >= kPacket) return {};
    return ParseRawFrame(p + payload + header.frames, kPacket - payload - header.frames);
  }

 private:
  std::uint64_t NextPlace(std::uint64_t from) const {
    for (std::uint64_t at = from; at + sound_.stride <= size_; ++at) {
      if (data_[at + sound_.lead] != kSync) continue;
      const std::uint64_t next = at + sound_.stride + sound_.lead;
      if (next >= size_ || data_[next] == kSync) return at;
    }
    return size_;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  TsSound sound_;
};

// The frames of first's stream from begin in bytes that run one after another to end exactly;
// how far they run from begin where they do not reach it, and their seconds.
struct Chain {
  std::size_t end = 0;
  double seconds = 0;
  bool reached = false;
};
Chain FramesFrom(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end,
                 const RawFrame& first) {
  Chain chain{begin, 0, false};
  while (chain.end < end) {
    const RawFrame frame = ParseRawFrame(bytes.data() + chain.end, end - chain.end);
    if (!SameRawStream(first, frame) || frame.bytes > end - chain.end || frame.seconds < 0) break;
    chain.end += frame.bytes;
    chain.seconds += frame.seconds;
  }
  chain.reached = chain.end == end;
  return chain;
}

// The frames in bytes begin..end as a PES of their own at ticks, packetised on the sound's pid,
// the counters from counter on.
ResumedStream Packetised(const Stretch& stretch, std::size_t begin, std::size_t end,
                         std::uint8_t stream, std::int64_t ticks, const TsSound& sound,
                         std::uint64_t lead_at, int& counter) {
  std::vector<std::uint8_t> head = {0, 0, 1, stream};
  const std::size_t length = kPesHeader - 6 + (end - begin);
  head.push_back(std::uint8_t(length >> 8));
  head.push_back(std::uint8_t(length));
  head.insert(head.end(), {0x80, 0x80, 5});
  const std::int64_t t = ((ticks % kWrap) + kWrap) % kWrap;
  head.push_back(std::uint8_t(0x21 | ((t >> 29) & 0x0E)));
  head.push_back(std::uint8_t(t >> 22));
  head.push_back(std::uint8_t(((t >> 14) & 0xFE) | 1));
  head.push_back(std::uint8_t(t >> 7));
  head.push_back(std::uint8_t(((t << 1) & 0xFE) | 1));
  // The file's bytes of the frames, by the packets they came in.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  for (std::size_t i = 0; i < stretch.at.size(); ++i) {
    const std::size_t piece_from = stretch.at[i].first;
    const std::size_t piece_to =
        i + 1 < stretch.at.size() ? stretch.at[i + 1].first : stretch.bytes.size();
    const std::size_t a = std::max(begin, piece_from), b = std::min(end, piece_to);
    if (a < b)
      ranges.emplace_back(stretch.at[i].second + (a - piece_from),
                          stretch.at[i].second + (b - piece_from));
  }
  ResumedStream packets;
  const auto own = [&packets](std::vector<std::uint8_t> bytes) {
    if (!bytes.empty()) packets.push_back({0, 0, std::move(bytes)});
  };
  std::size_t left = head.size() + (end - begin);
  std::size_t range = 0;
  bool first = true;
  while (left > 0) {
    const std::size_t carried = std::min(left, kPayload);
    if (sound.lead > 0) packets.push_back({lead_at, lead_at + sound.lead, {}});
    std::vector<std::uint8_t> bytes = {kSync, std::uint8_t((first ? 0x40 : 0) | (sound.pid >> 8)),
                                       std::uint8_t(sound.pid),
                                       std::uint8_t((carried < kPayload ? 0x30 : 0x10) | counter)};
    counter = (counter + 1) & 0xF;
    if (carried < kPayload) {
      // An adaptation field of stuffing fills the packet.
      const std::size_t field = kPayload - carried - 1;
      bytes.push_back(std::uint8_t(field));
      if (field > 0) bytes.push_back(0);
      std::vector<std::uint8_t> stuffing(field > 1 ? field - 1 : 0, 0xFF);
      if (stuffing.size() > 16) {
        own(std::move(bytes));
        bytes = std::move(stuffing);
        own(std::move(bytes));
        bytes.clear();
      } else {
        bytes.insert(bytes.end(), stuffing.begin(), stuffing.end());
      }
    }
    std::size_t room = carried;
    if (first) {
      bytes.insert(bytes.end(), head.begin(), head.end());
      room -= head.size();
    }
    own(std::move(bytes));
    while (room > 0 && range < ranges.size()) {
      auto& [a, b] = ranges[range];
      const std::uint64_t n = std::min<std::uint64_t>(room, b - a);
      packets.push_back({a, a + n, {}});
      a += n;
      room -= std::size_t(n);
      if (a == b) ++range;
    }
    left -= carried;
    first = false;
  }
  return packets;
}

// A packet's clock reference, in 90 kHz ticks; -1 where it carries none.
std::int64_t PcrOf(const std::uint8_t* p) {
  if (!(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10)) return -1;
  return std::int64_t(p[6]) << 25 | std::int64_t(p[7]) << 17 | std::int64_t(p[8]) << 9 |
         std::int64_t(p[9]) << 1 | p[10] >> 7;
}

// The clock reference nearest at in the packets before it (back) or from it on, and its pid.
struct Clock {
  std::int64_t ticks = -1;
  int pid = -1;
};
Clock ClockNear(const std::uint8_t* data, std::size_t size, const TsSound& sound, std::uint64_t at,
                bool back) {
  constexpr int kMostPackets = 4096;
  for (int i = 0; i < kMostPackets; ++i) {
    if (back && at < sound.stride) break;
    if (back) at -= sound.stride;
    if (at + sound.stride > size) break;
    const std::uint8_t* p = data + at + sound.lead;
    if (*p == kSync && PcrOf(p) >= 0) return {PcrOf(p), TsPidOf(p)};
    if (!back) at += sound.stride;
  }
  return {};
}

// The counter a packet of pid without payload takes, as the last of it before at had.
int LastCounter(const std::uint8_t* data, const TsSound& sound, std::uint64_t at, int pid) {
  constexpr int kMostPackets = 4096;
  for (int i = 0; i < kMostPackets && at >= sound.stride; ++i) {
    at -= sound.stride;
    const std::uint8_t* p = data + at + sound.lead;
    if (*p == kSync && TsPidOf(p) == pid && (p[3] & 0x10)) return p[3] & 0xF;
  }
  return 0;
}

// Packets of the clock alone, from one reference on to the next.
ResumedStream ClockPackets(const Clock& before, const Clock& after, int counter,
                           const TsSound& sound, std::uint64_t lead_at) {
  constexpr std::int64_t kStep = std::int64_t(0.1 * kTicksPerSecond);
  constexpr std::int64_t kLongest = std::int64_t(60 * kTicksPerSecond);
  ResumedStream packets;
  if (before.ticks < 0 || after.ticks < 0 || before.pid != after.pid) return packets;
  const std::int64_t span = ((after.ticks - before.ticks) % kWrap + kWrap) % kWrap;
  if (span > kLongest) return packets;
  for (std::int64_t step = kStep; step + kStep / 2 < span; step += kStep) {
    const std::int64_t t = (before.ticks + step) % kWrap;
    if (sound.lead > 0) packets.push_back({lead_at, lead_at + sound.lead, {}});
    packets.push_back(
        {0,
         0,
         {kSync, std::uint8_t(before.pid >> 8), std::uint8_t(before.pid),
          std::uint8_t(0x20 | counter), 183, 0x10, std::uint8_t(t >> 25), std::uint8_t(t >> 17),
          std::uint8_t(t >> 9), std::uint8_t(t >> 1), std::uint8_t((t & 1) << 7 | 0x7E), 0}});
    packets.push_back({0, 0, std::vector<std::uint8_t>(kPayload - 8, 0xFF)});
  }
  return packets;
}

// The frames whole in the run, the counters of their packets from counter on.
std::vector<TsKeptFrames> KeptFrames(const std::uint8_t* data, std::size_t size,
                                     const TsSound& sound, std::uint64_t from, std::uint64_t to,
                                     int& counter) {
  std::vector<TsKeptFrames> kept;
  RunWalk walk(data, size, sound);
  const RawFrame first = walk.FirstFrame();
  for (const Stretch& stretch : walk.Stretches(from, to)) {
    std::size_t begin = 0, end = 0;
    std::uint8_t stream = 0;
    std::int64_t ticks = -1;
    double seconds = 0;
    if (stretch.opens) {
      // From the opening on, as far as the frames run whole: up to the next frame's header,
      // or to the end the PES announces, where its bytes all came.
      const PesHeader header = ReadPesHeader(stretch.bytes.data(), stretch.bytes.size());
      if (header.frames == 0 || header.ticks < 0) continue;
      const bool all =
          header.announced > 0 ? stretch.bytes.size() >= header.announced : stretch.closed;
      const std::size_t pes_end = header.announced > 0
                                      ? std::min(header.announced, stretch.bytes.size())
                                      : stretch.bytes.size();
      if (header.frames >= pes_end) continue;
      const Chain chain = FramesFrom(stretch.bytes, header.frames, pes_end, first);
      end = chain.end;
      seconds = chain.seconds;
      if (!(chain.reached && all)) {
        // The last frame is whole only where another's header follows it.
        std::size_t last = header.frames, at = header.frames;
        double last_seconds = 0;
        while (at < end) {
          const RawFrame frame = ParseRawFrame(stretch.bytes.data() + at, end - at);
          last = at;
          last_seconds = frame.seconds;
          at += frame.bytes;
        }
        const bool followed =
            end < pes_end &&
            SameRawStream(first, ParseRawFrame(stretch.bytes.data() + end, pes_end - end));
        if (!followed) {
          end = last;
          seconds -= last_seconds;
        }
      }
      begin = header.frames;
      stream = header.stream;
      ticks = header.ticks;
    } else {
      // Up to the end of a PES whose opening was lost, timed back from the next one's.
      if (!stretch.closed || first.layer3) continue;
      const PesHeader next = walk.OpeningAt(stretch.next_opening);
      if (next.ticks < 0) continue;
      for (std::size_t at = 0; at < stretch.bytes.size(); ++at) {
        const Chain chain = FramesFrom(stretch.bytes, at, stretch.bytes.size(), first);
        if (chain.end == at || !chain.reached) continue;
        begin = at;
        end = chain.end;
        seconds = chain.seconds;
        break;
      }
      stream = next.stream;
      ticks = next.ticks - std::int64_t(seconds * kTicksPerSecond + 0.5);
    }
    if (end <= begin || seconds <= 0 || end - begin + kPesHeader - 6 > kMostPesBytes) continue;
    TsKeptFrames frames;
    frames.seconds = double(((ticks % kWrap) + kWrap) % kWrap) / kTicksPerSecond;
    frames.lasts = seconds;
    frames.packets = Packetised(stretch, begin, end, stream, ticks, sound, from, counter);
    kept.push_back(std::move(frames));
  }
  return kept;
}

}  // namespace

TsRunInPlace TsWholeFramesIn(const std::uint8_t* data, std::size_t size, const TsSound& sound,
                             std::uint64_t from, std::uint64_t to) {
  TsRunInPlace in_place;
  if (from + sound.stride > size) return in_place;
  // Of other sound (Opus, LOAS) the stream goes without its damaged runs, as it did.
  const RawFrame first = RunWalk(data, size, sound).FirstFrame();
  if (first.kind == RawFrameKind::kNone || first.kind == RawFrameKind::kLoas) return in_place;
  int counter = data[from + sound.lead + 3] & 0xF;
  in_place.frames = KeptFrames(data, size, sound, from, to, counter);
  const Clock before = ClockNear(data, size, sound, from, true);
  const Clock after = ClockNear(data, size, sound, to, false);
  const int clock_counter =
      before.pid == sound.pid ? (counter + 15) & 0xF : LastCounter(data, sound, from, before.pid);
  in_place.clock = ClockPackets(before, after, clock_counter, sound, from);
  return in_place;
}

}  // namespace decodekit
