// What opens a file of another format joined after a song: each format's signature (behind
// the tags a song's writer puts after its audio), and two MPEG frames in a row; tags alone,
// zeros and a lone frame header are none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/decodekit/OtherAudioFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes Le(std::uint32_t value) {
  return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

// MPEG-1 layer III, 128 kbps at 44100 Hz: 417 bytes a frame.
Bytes MpegFrame() {
  Bytes frame(417, 0x55);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = 0x64;
  return frame;
}

// An ID3v2.3 tag of `body` bytes of padding.
Bytes Id3v2(std::uint8_t body) { return Cat({Text("ID3"), {3, 0, 0, 0, 0, 0, body}, Bytes(body, 0)}); }

Bytes Id3v1() { return Cat({Text("TAG"), Bytes(125, ' ')}); }

// An APEv2 tag of no items, its header and footer.
Bytes Ape() {
  const auto part = [](std::uint32_t flags) {
    return Cat({Text("APETAGEX"), Le(2000), Le(32), Le(0), Le(flags), Bytes(8, 0)});
  };
  return Cat({part(0xA0000000u), part(0x80000000u)});
}

TEST(OtherAudioFile, IsToldByItsSignatureBehindTheSongsTags) {
  const Bytes wav = Cat({Text("RIFF"), Le(1000), Text("WAVEfmt ")});
  const struct Case {
    const char* name;
    Bytes bytes;
    bool audio;
    bool mpeg;
  } cases[] = {
      {"WAV", wav, true, false},
      {"RF64 WAVE", Cat({Text("RF64"), Le(0xFFFFFFFFu), Text("WAVEds64")}), true, false},
      {"RIFF of another form", Cat({Text("RIFF"), Le(1000), Text("AVI LIST")}), false, false},
      {"AIFF", Cat({Text("FORM"), Le(1000), Text("AIFFCOMM")}), true, false},
      {"AIFF-C", Cat({Text("FORM"), Le(1000), Text("AIFCFVER")}), true, false},
      {"Ogg", Cat({Text("OggS"), Bytes(24, 0)}), true, false},
      {"OggS of another version", Cat({Text("OggS"), {1}, Bytes(23, 0)}), false, false},
      {"FLAC", Cat({Text("fLaC"), Bytes(38, 0)}), true, false},
      {"FLAC behind an ID3v2 tag", Cat({Id3v2(20), Text("fLaC"), Bytes(38, 0)}), true, false},
      {"WavPack", Cat({Text("wvpk"), Bytes(28, 0)}), true, false},
      {"Musepack SV8", Cat({Text("MPCK"), Bytes(28, 0)}), true, false},
      {"Musepack SV7", Cat({Text("MP+"), Bytes(28, 0)}), true, false},
      {"two MPEG frames", Cat({MpegFrame(), MpegFrame()}), true, true},
      {"two MPEG frames behind an ID3v2 tag", Cat({Id3v2(20), MpegFrame(), MpegFrame()}), true, true},
      {"a lone MPEG frame header", Cat({MpegFrame(), Bytes(417, 0)}), false, false},
      {"an ID3v2 tag to the end", Id3v2(40), false, false},
      {"an ID3v1 tag", Id3v1(), false, false},
      {"an APEv2 tag and an ID3v1 tag", Cat({Ape(), Id3v1()}), false, false},
      {"a WAV behind an APEv2 tag", Cat({Ape(), wav}), true, false},
      {"a FLAC file behind an ID3v1 tag", Cat({Id3v1(), Text("fLaC"), Bytes(38, 0)}), true, false},
      {"zeros", Bytes(4096, 0), false, false},
      {"nothing", Bytes(), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodekit::OpensAudioFile(c.bytes.data(), c.bytes.size()), c.audio) << c.name;
    EXPECT_EQ(decodekit::OpensMpegAudio(c.bytes.data(), c.bytes.size()), c.mpeg) << c.name;
  }
}

}  // namespace
