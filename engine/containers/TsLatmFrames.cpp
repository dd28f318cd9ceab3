#include "engine/containers/TsLatmFrames.h"

#include <algorithm>

#include "engine/containers/LatmFrames.h"
#include "engine/containers/TsPackets.h"
#include "engine/containers/TsSoundTypes.h"

namespace decodekit {

namespace {

constexpr std::uint8_t kSync = 0x47;
constexpr std::size_t kPacket = 188;
constexpr std::size_t kPayloadBytes = 184;  // of a packet with no adaptation field
constexpr std::size_t kMostPesLength = 0xFFFF;

struct Layout {
  std::size_t stride = 0;  // 0: no transport stream
  std::size_t lead = 0;    // bytes before each packet's 0x47 (M2TS: a time of four)
};

Layout LayoutOf(const std::uint8_t* data, std::size_t size) {
  for (const Layout layout : {Layout{188, 0}, Layout{192, 4}}) {
    const std::size_t count = std::min<std::size_t>(size / layout.stride, 5);
    bool syncs = count >= 2;
    for (std::size_t i = 0; syncs && i < count; ++i)
      syncs = data[i * layout.stride + layout.lead] == kSync;
    if (syncs) return layout;
  }
  return {};
}

// The bytes a PES's header takes, where it is one of MPEG audio's with its optional header
// whole in bytes; 0 otherwise.
std::size_t PesHeaderOf(const std::uint8_t* pes, std::size_t bytes) {
  if (bytes < 9 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] < 0xC0 || pes[3] > 0xDF ||
      (pes[6] & 0xC0) != 0x80)
    return 0;
  const std::size_t header = 9 + std::size_t(pes[8]);
  return header <= bytes ? header : 0;
}

// The packet at p opens a PES of MPEG audio whose payload opens with a LOAS frame's sync.
bool OpensLoas(const std::uint8_t* p) {
  const std::size_t payload = TsPayloadOf(p);
  if (!(p[1] & 0x40) || payload == 0) return false;
  const std::size_t header = PesHeaderOf(p + payload, kPacket - payload);
  return header != 0 && payload + header + 2 <= kPacket && p[payload + header] == 0x56 &&
         (p[payload + header + 1] & 0xE0) == 0xE0;
}

class Rewrite {
 public:
  Rewrite(const std::uint8_t* data, std::size_t size, Layout layout)
      : data_(data), size_(size), layout_(layout) {
    out_.reserve(size + size / 8);
  }

  std::vector<std::uint8_t> Run() {
    std::size_t at = 0;
    for (; size_ - at >= layout_.stride; at += layout_.stride) {
      const std::uint8_t* p = data_ + at + layout_.lead;
      if (p[0] != kSync) break;  // damage the walk does not read past: kept as it is
      if (sound_pid_ < 0 && OpensLoas(p)) sound_pid_ = TsPidOf(p);
      if (TsPidOf(p) != sound_pid_) {
        Copy(at);
        continue;
      }
      Sound(at, p);
    }
    Flush();
    out_.insert(out_.end(), data_ + at, data_ + size_);
    if (!filler_.Changed()) return {};
    return std::move(out_);
  }

 private:
  void Copy(std::size_t at) {
    out_.insert(out_.end(), data_ + at, data_ + at + layout_.stride);
  }

  // A packet of the sound kept as it is, its counter moved on by the packets added before it.
  void CopySound(std::size_t at) {
    Copy(at);
    std::uint8_t& counter = out_[out_.size() - layout_.stride + layout_.lead + 3];
    counter = std::uint8_t((counter & 0xF0) | ((counter + shift_) & 0xF));
  }

  void Sound(std::size_t at, const std::uint8_t* p) {
    const std::size_t payload = TsPayloadOf(p);
    const bool error = p[1] & 0x80;
    if (payload == 0 && !error) {
      CopySound(at);  // an adaptation field alone, as a clock reference comes
      return;
    }
    const int counter = p[3] & 0xF;
    const bool follows = last_counter_ < 0 || counter == ((last_counter_ + 1) & 0xF);
    last_counter_ = counter;
    if ((p[1] & 0x40) && !error) {
      Flush();
      gathering_ = true;
    } else if (!gathering_) {
      CopySound(at);  // the stream opens inside a PES begun before it
      return;
    }
    packets_.push_back(at);
    broken_ |= error || !follows;
    if (payload != 0) pes_.insert(pes_.end(), p + payload, p + kPacket);
  }

  // The PES gathered, rewritten in its place, or kept as it is.
  void Flush() {
    if (!gathering_) return;
    std::vector<std::uint8_t> pes;
    const std::size_t header = PesHeaderOf(pes_.data(), pes_.size());
    const std::size_t length = pes_.size() >= 6 ? std::size_t(pes_[4]) << 8 | pes_[5] : 0;
    bool whole = !broken_ && header != 0 && length != 0 && 6 + length == pes_.size();
    if (whole) {
      pes.assign(pes_.begin(), pes_.begin() + std::ptrdiff_t(header));
      whole = filler_.Fill(pes_.data() + header, pes_.size() - header, pes) &&
              pes.size() - 6 <= kMostPesLength;
    }
    if (whole) {
      pes[4] = std::uint8_t((pes.size() - 6) >> 8);
      pes[5] = std::uint8_t((pes.size() - 6) & 0xFF);
      Lay(pes);
    } else {
      for (const std::size_t at : packets_) CopySound(at);
    }
    gathering_ = false;
    broken_ = false;
    packets_.clear();
    pes_.clear();
  }

  // The PES in packets of its own, laid out where its first stood: that one's header, its
  // adaptation field's flags and clock reference, each one's lead (an M2TS time).
  void Lay(const std::vector<std::uint8_t>& pes) {
    const std::uint8_t* first = data_ + packets_.front() + layout_.lead;
    std::vector<std::uint8_t> field;  // the first's adaptation field, its length and stuffing left out
    if ((first[3] & 0x20) && first[4] > 0) {
      const bool clock = (first[5] & 0x10) && first[4] >= 7;
      field.push_back(std::uint8_t(first[5] & (clock ? 0xD0 : 0xC0)));
      if (clock) field.insert(field.end(), first + 6, first + 12);
    }
    const int first_counter = (first[3] + shift_) & 0xF;
    std::size_t laid = 0;
    for (std::size_t at = 0; at < pes.size(); ++laid) {
      const std::size_t lead_at = packets_[std::min(laid, packets_.size() - 1)];
      out_.insert(out_.end(), data_ + lead_at, data_ + lead_at + layout_.lead);
      const std::vector<std::uint8_t> own = laid == 0 ? field : std::vector<std::uint8_t>();
      const std::size_t left = pes.size() - at;
      const std::size_t room = kPayloadBytes - (own.empty() ? 0 : 1 + own.size());
      const std::size_t take = std::min(left, room);
      std::vector<std::uint8_t> adaptation;
      if (take < room || !own.empty()) {
        // The field's length byte, then its flags and what they name, then stuffing.
        const std::size_t bytes = kPayloadBytes - take - 1;
        adaptation.push_back(std::uint8_t(bytes));
        if (bytes > 0) {
          adaptation.insert(adaptation.end(), own.begin(), own.end());
          if (own.empty()) adaptation.push_back(0);
          adaptation.resize(1 + bytes, 0xFF);
        }
      }
      out_.push_back(kSync);
      out_.push_back(std::uint8_t((laid == 0 ? first[1] | 0x40 : first[1] & ~0x40) & 0x7F));
      out_.push_back(first[2]);
      out_.push_back(std::uint8_t((adaptation.empty() ? 0x10 : 0x30) |
                                  ((first_counter + int(laid)) & 0xF)));
      out_.insert(out_.end(), adaptation.begin(), adaptation.end());
      out_.insert(out_.end(), pes.begin() + std::ptrdiff_t(at),
                  pes.begin() + std::ptrdiff_t(at + take));
      at += take;
    }
    shift_ = (shift_ + int(laid) - int(packets_.size())) & 0xF;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  Layout layout_;
  std::vector<std::uint8_t> out_;
  LatmFormatFiller filler_;
  int sound_pid_ = -1;
  int last_counter_ = -1;  // the sound's, as the file has it
  int shift_ = 0;          // the packets laid out more than the file had, by the sound's counter
  // The PES being gathered: the places of its packets, its bytes, and whether a packet of it
  // was damaged or missing.
  bool gathering_ = false;
  bool broken_ = false;
  std::vector<std::size_t> packets_;
  std::vector<std::uint8_t> pes_;
};

}  // namespace

bool IsTsOfLatm(const std::uint8_t* data, std::size_t size) {
  const Layout layout = LayoutOf(data, size);
  if (layout.stride == 0) return false;
  for (std::size_t at = 0; size - at >= layout.stride; at += layout.stride) {
    const std::uint8_t* p = data + at + layout.lead;
    if (p[0] != kSync) return false;
    if (OpensLoas(p)) return true;
  }
  return false;
}

std::vector<std::uint8_t> TsWithLatmFormatInEveryFrame(const std::uint8_t* data,
                                                       std::size_t size) {
  if (!IsTsOfLatm(data, size)) return {};
  std::vector<std::uint8_t> stream = Rewrite(data, size, LayoutOf(data, size)).Run();
  // An M2TS calls LATM private data: its tables name it, each in its place, none over another.
  constexpr std::size_t kHeadBytes = 1 << 20;
  const TsSoundTypes types = MisnamedSoundOf(stream.data(), std::min(stream.size(), kHeadBytes));
  std::size_t named_to = 0;
  for (const auto& [at, section] : SoundTypedTables(types, stream.data(), stream.size(), 0)) {
    if (at < named_to) continue;
    std::copy(section.begin(), section.end(), stream.begin() + std::ptrdiff_t(at));
    named_to = std::size_t(at) + section.size();
  }
  return stream;
}

}  // namespace decodekit
