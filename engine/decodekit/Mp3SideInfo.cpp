/*
 * Reads the side information of layer 3 frames and picks out the frames that do not fit their
 * stream. ReadMp3Granules judges one frame by itself, from its checksum and the sizes its fields
 * claim; OutOfStepFrames then compares gains across the whole sequence, so it needs the frames in
 * stream order.
 */
#include "engine/decodekit/Mp3SideInfo.h"

#include <cstdint>

#include "engine/audiodata/FrameChecksums.h"

namespace decodekit {
namespace {

// Takes bits from the highest of each byte down. It knows no end, so the caller must first check
// that the side information is all there.
class BitReader {
 public:
  explicit BitReader(const unsigned char* p) : p_(p) {}
  int Read(int count) {
    int value = 0;
    for (int k = 0; k < count; ++k, ++bit_)
      value = value << 1 | (p_[bit_ / 8] >> (7 - bit_ % 8) & 1);
    return value;
  }

 private:
  const unsigned char* p_;
  std::size_t bit_ = 0;
};

// The check of MPEG audio: CRC-16 (0x8005) from all ones over the header's last two bytes and
// the side information.
std::uint16_t FrameCheck(const unsigned char* frame, int side_bytes) {
  // Bytes 4 and 5 hold the stored check itself and are left out of the sum.
  return Crc16(Crc16(0xFFFF, frame + 2, 2), frame + 6, std::size_t(side_bytes));
}

constexpr int kValuesPerGranule = 576;

}  // namespace

Mp3Granules ReadMp3Granules(const unsigned char* frame, int bytes) {
  Mp3Granules out;
  if (frame == nullptr || bytes < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return out;
  if ((frame[1] >> 1 & 3) != 1) return out;  // not layer 3
  const bool mpeg1 = (frame[1] >> 3 & 3) == 3;
  const bool checked = (frame[1] & 1) == 0;
  const bool mono = frame[3] >> 6 == 3;
  const int channels = mono ? 1 : 2;
  const int side_bytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const int start = 4 + (checked ? 2 : 0);
  if (bytes < start + side_bytes) return out;
  out.read = true;
  out.channels = channels;
  out.granules = mpeg1 ? 2 : 1;
  if (checked && FrameCheck(frame, side_bytes) != (frame[4] << 8 | frame[5])) out.crc_failed = true;

  // The reads below must add up to side_bytes, or every later field shifts. For MPEG 1 stereo: 9 +
  // 3 + 8 + 4 * 59 = 256 bits, the 32 bytes.
  BitReader bits(frame + start);
  const int main_data_begin = bits.Read(mpeg1 ? 9 : 8);
  bits.Read(mpeg1 ? (mono ? 5 : 3) : (mono ? 1 : 2));  // private bits
  if (mpeg1) bits.Read(4 * channels);                  // scfsi
  long claimed = 0;
  for (int gr = 0; gr < out.granules; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      const int part2_3_length = bits.Read(12);
      const int big_values = bits.Read(9);
      const int global_gain = bits.Read(8);
      bits.Read(mpeg1 ? 4 : 9);  // scalefac_compress
      const bool switched = bits.Read(1) == 1;
      // The two bits of block type are read only when switched is set; the next read takes 20 or
      // 22 to match, so both ways use 22.
      const bool short_blocks = switched && bits.Read(2) == 2;
      bits.Read(switched ? 20 : 22);  // the rest of the fields window switching chooses
      bits.Read(mpeg1 ? 3 : 2);       // preflag (MPEG 1), scalefac_scale, count1table_select
      claimed += part2_3_length;
      if (2 * big_values > kValuesPerGranule) out.overruns = true;
      out.gain[gr][ch] = part2_3_length > 0 ? global_gain : -1;
      out.short_blocks[gr][ch] = short_blocks;
      out.values[gr][ch] = big_values;
    }
  }
  // A 417-byte MPEG 1 stereo frame without a check reaches 8 * (417 - 4 - 32) = 3048 bits, plus 8
  // for each byte main_data_begin points back.
  const long reachable = 8L * (main_data_begin + bytes - start - side_bytes);
  if (claimed > reachable) out.overruns = true;
  return out;
}

std::vector<std::size_t> OutOfStepFrames(const std::vector<Mp3Granules>& frames) {
  std::vector<bool> out_of_step(frames.size(), false);
  for (std::size_t i = 0; i < frames.size(); ++i)
    out_of_step[i] = frames[i].read && (frames[i].crc_failed || frames[i].overruns);
  for (int ch = 0; ch < 2; ++ch) {
    struct Coded {
      std::size_t frame;
      int gain;
      int values;
      bool short_blocks;
    };
    // Granules that code nothing are left out, so a granule's neighbours here may lie several
    // frames away.
    std::vector<Coded> coded;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Mp3Granules& f = frames[i];
      if (!f.read || ch >= f.channels) continue;
      for (int gr = 0; gr < f.granules; ++gr)
        if (f.gain[gr][ch] >= 0)
          coded.push_back({i, f.gain[gr][ch], f.values[gr][ch], f.short_blocks[gr][ch]});
    }
    // Above the granule beside it, coding as many values as it does.
    const auto above = [&coded](std::size_t k, std::size_t beside) {
      // Beside a gain of 170, a long-block granule must reach 182, and a short-block one beside
      // long blocks 198.
      const int leap =
          kGainLeapSteps +
          (coded[k].short_blocks && !coded[beside].short_blocks ? kShortBlockSteps : 0);
      return coded[k].gain - coded[beside].gain >= leap &&
             2 * coded[k].values >= coded[beside].values;
    };
    // The first and last granules have one neighbour to stand above; a lone granule has none and
    // is not judged.
    for (std::size_t k = 0; k < coded.size() && coded.size() > 1; ++k) {
      if ((k == 0 || above(k, k - 1)) && (k + 1 == coded.size() || above(k, k + 1)))
        out_of_step[coded[k].frame] = true;
    }
  }
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (out_of_step[i]) found.push_back(i);
  return found;
}

}  // namespace decodekit
