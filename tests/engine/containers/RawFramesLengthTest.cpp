// Raw ADTS AAC, LATM, AC-3, E-AC-3 and MPEG audio streams as ffmpeg writes them: whole, or
// with tags or a writer's padding after their last frame, they are never called cut; cut inside
// a frame (its header among it), followed by a page of text or by zeros to the end, they are;
// pieces of zeros between frames are held as missing time; and no damaged byte makes the walk
// read past the file.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/containers/RawFramesLength.h"
#include "tests/engine/AudioFixtures.h"
#include "tests/engine/TagBytes.h"

namespace {

using audiofixtures::HaveProgram;
using audiofixtures::ReadBytes;
using audiofixtures::RunEncoder;
using Bytes = std::vector<std::uint8_t>;
using tagbytes::ExtendedId3v1;
using tagbytes::PaddedId3v2;

struct Writer {
  const char* name;
  QStringList arguments;  // ffmpeg's, between the sine source and the output
};

const Writer kWriters[] = {
    {"aac.aac", {"-ac", "2", "-c:a", "aac", "-f", "adts"}},
    {"aac 8 kHz mono.aac", {"-ac", "1", "-ar", "8000", "-c:a", "aac", "-f", "adts"}},
    {"latm.latm", {"-ac", "2", "-c:a", "aac", "-f", "latm"}},
    {"latm 16 kHz mono.latm", {"-ac", "1", "-ar", "16000", "-c:a", "aac", "-f", "latm"}},
    {"ac3 44.1 kHz.ac3", {"-ac", "2", "-c:a", "ac3"}},
    {"ac3 48 kHz.ac3", {"-ac", "2", "-ar", "48000", "-c:a", "ac3"}},
    {"eac3.eac3", {"-ac", "2", "-c:a", "eac3"}},
    {"mp2.mp2", {"-ac", "2", "-c:a", "mp2"}},
    {"mp2 22.05 kHz mono.mp2", {"-ac", "1", "-ar", "22050", "-c:a", "mp2"}},
};

class RawFramesLength : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(dir_.isValid());
  }
  Bytes Make(const Writer& w) {
    const QString path = dir_.filePath(w.name);
    EXPECT_TRUE(RunEncoder("ffmpeg",
                           QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=8"} +
                               w.arguments + QStringList{path}))
        << w.name;
    return ReadBytes(path);
  }
  QTemporaryDir dir_;
};

Bytes Joined(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

decodekit::ContainerLength Measured(const Bytes& bytes, std::size_t size) {
  EXPECT_TRUE(decodekit::IsRawFrameStream(bytes.data(), size));
  return decodekit::RawFramesLength(bytes.data(), size);
}

bool Cut(const Bytes& bytes, std::size_t size) { return Measured(bytes, size).cut; }

// Only ADTS and LOAS frames vary in size: the time of the others' missing bytes is their own.
bool OfOneSize(const Writer& w) {
  const std::string name = w.name;
  return name.find("aac") == std::string::npos && name.find("latm") == std::string::npos;
}

constexpr std::size_t kPiece = 16384;  // as download managers and torrent clients fetch

// The 16 KiB pieces from the one that holds the byte at part of the file, to the end or every
// step'th, zeroed as a download left unfinished leaves them.
Bytes PiecesZeroed(Bytes bytes, double part, std::size_t step, std::size_t count) {
  std::size_t piece = std::size_t(double(bytes.size()) * part) / kPiece;
  for (std::size_t n = 0; n < count && piece * kPiece < bytes.size(); ++n, piece += step) {
    const std::size_t end = std::min(bytes.size(), (piece + 1) * kPiece);
    std::fill(bytes.begin() + std::ptrdiff_t(piece * kPiece), bytes.begin() + std::ptrdiff_t(end),
              0);
  }
  return bytes;
}

// A page a proxy sends in place of the rest when the connection it fetched from broke.
std::string ErrorPage() {
  std::string page =
      "<!DOCTYPE html>\r\n<html><head><title>502 Bad Gateway</title></head>\r\n<body>"
      "<h1>Bad Gateway</h1>\r\n";
  while (page.size() < 1400)
    page += "<p>The proxy server received an invalid response from an upstream server.</p>\r\n";
  return page + "</body></html>\r\n";
}

// Where a frame past from begins: the stream's opening bytes, and a cut there no cut.
std::size_t FrameStartFrom(const Bytes& whole, std::size_t from) {
  std::size_t at = from;
  while (at + 2 < whole.size() &&
         !(std::equal(whole.begin(), whole.begin() + 2, whole.begin() + std::ptrdiff_t(at)) &&
           !decodekit::RawFramesLength(whole.data(), at).cut))
    ++at;
  return at;
}

TEST_F(RawFramesLength, AWholeStreamWithTagsOrZerosAfterItIsNeverCalledCut) {
  const Bytes id3v1 = Joined(Text("TAG"), Bytes(125, ' '));
  const Bytes ape_footer =
      Joined(Joined(Text("APETAGEX"), Bytes{0xD0, 0x07, 0, 0, 32, 0, 0, 0}), Bytes(16, 0));
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    const Bytes tagged =
        Joined(Joined(Text(std::string("ID3\x03\0\0\0\0\0\x10", 10)), Bytes(16, 0)), whole);
    const std::pair<const char*, Bytes> forms[] = {
        {"whole", whole},
        {"an ID3v2 tag in front", tagged},
        {"an ID3v1 tag after", Joined(whole, id3v1)},
        {"an APE footer and an ID3v1 tag after", Joined(Joined(whole, ape_footer), id3v1)},
        {"5,000 zeros after", Joined(whole, Bytes(5000, 0))},
        {"512 zeros after", Joined(whole, Bytes(512, 0))},
        {"2,048 zeros after", Joined(whole, Bytes(2048, 0))},
        {"2,048 zeros and an ID3v1 tag after", Joined(Joined(whole, Bytes(2048, 0)), id3v1)},
        // A copy rounded up to its cluster (exFAT and FAT32 on large cards, disc images, a
        // recovery to the last cluster): zeros from the last frame's end, however many.
        {"12 KiB of zeros after", Joined(whole, Bytes(12 * 1024, 0))},
        {"32 KiB of zeros after", Joined(whole, Bytes(32 * 1024, 0))},
        {"zeros to its next 64 KiB after", Joined(whole, Bytes(65536 - whole.size() % 65536, 0))},
        {"12 KiB of zeros and an ID3v1 tag after",
         Joined(Joined(whole, Bytes(12 * 1024, 0)), id3v1)},
        {"an extended ID3v1 block and its ID3v1 tag after", Joined(whole, ExtendedId3v1())},
        {"a Lyrics3 tag and an ID3v1 tag after",
         Joined(Joined(whole, Text("LYRICSBEGIN[ar:A singer]\r\n[00:01.00]The first line of "
                                   "the song\r\nLYRICSEND")),
                id3v1)},
    };
    for (const auto& [form, bytes] : forms) {
      const decodekit::ContainerLength length = Measured(bytes, bytes.size());
      EXPECT_FALSE(length.cut) << w.name << ", " << form;
      EXPECT_EQ(length.held_seconds, -1) << w.name << ", " << form;
      EXPECT_EQ(length.whole_seconds, -1) << w.name << ", " << form;
      EXPECT_FALSE(length.estimated) << w.name << ", " << form;
    }
  }
}

TEST_F(RawFramesLength, ACutInsideAFrameOrItsHeaderIsCalledCut) {
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    // Fractions that fall between frames of none of the writers: a cut there leaves no trace.
    for (const double part : {0.13, 0.37, 0.61, 0.87, 0.99}) {
      EXPECT_TRUE(Cut(whole, std::size_t(double(whole.size()) * part)))
          << w.name << " cut at " << part;
    }
    // A header cut short: the stream's first bytes again after its last frame.
    for (const std::size_t kept : {1, 2, 3, 5}) {
      const Bytes bytes = Joined(whole, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(kept)));
      EXPECT_TRUE(Cut(bytes, bytes.size()))
          << w.name << ", " << kept << " bytes of a header after it";
    }
    // Damage in the middle is passed over to the frames after it, and the cut still found.
    Bytes holed = whole;
    std::fill(holed.begin() + std::ptrdiff_t(holed.size() / 3),
              holed.begin() + std::ptrdiff_t(holed.size() / 3 + 3000), 0);
    EXPECT_FALSE(Cut(holed, holed.size())) << w.name << ", holed";
    EXPECT_TRUE(Cut(holed, holed.size() * 69 / 100)) << w.name << ", holed and cut";
  }
}

// Zeros from a piece of a download on to the end begin inside the last frame, and run on for
// longer than a writer pads: a cut, and the rest's length is the zeros' at the stream's rate.
TEST_F(RawFramesLength, ZerosFromAPieceToTheEndAreACutOfTheirOwnLength) {
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    for (const double part : {0.3, 0.7}) {
      const std::size_t piece = std::size_t(double(whole.size()) * part) / kPiece;
      if (piece == 0 || whole.size() - piece * kPiece < kPiece)
        continue;  // a stream too short for whole pieces before and after the part
      const Bytes zeroed = PiecesZeroed(whole, part, 1, SIZE_MAX);
      const decodekit::ContainerLength length = Measured(zeroed, zeroed.size());
      EXPECT_TRUE(length.cut) << w.name << " zeroed from " << part;
      // The 8 s tone, and the frames its writer adds at either end.
      EXPECT_NEAR(length.whole_seconds, 8.05, 0.3) << w.name << " zeroed from " << part;
      // Nothing in the stream names it: it is reckoned from the bytes.
      EXPECT_TRUE(length.estimated) << w.name << " zeroed from " << part;
    }
  }
}

// A download stopped one to three bytes into a frame's header, its file made at full size:
// writers end on a whole frame or a tag, never on a sync word. And zeros from a frame's end are
// a download's where that end is a piece boundary.
TEST_F(RawFramesLength, ADownloadStoppedInsideAHeaderOrAtAPieceBoundaryIsACut) {
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    const std::size_t start = FrameStartFrom(whole, whole.size() / 2);
    ASSERT_LT(start + 2, whole.size()) << w.name;
    const auto stopped = [&](const Bytes& front, std::size_t kept) {
      Bytes bytes = Joined(front, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(start + kept)));
      bytes.resize(front.size() + whole.size(), 0);
      return bytes;
    };
    for (const std::size_t kept : {1, 2, 3}) {
      const Bytes bytes = stopped({}, kept);
      const decodekit::ContainerLength length = Measured(bytes, bytes.size());
      EXPECT_TRUE(length.cut) << w.name << ", " << kept << " bytes into a header";
      EXPECT_NEAR(length.whole_seconds, 8.05, 0.3) << w.name << ", " << kept << " bytes in";
      // The platform decoder is given the whole frames alone.
      ASSERT_EQ(length.resumed.size(), 1u) << w.name << ", " << kept << " bytes in";
      EXPECT_EQ(length.resumed[0].from, 0u) << w.name;
      EXPECT_EQ(length.resumed[0].to, start) << w.name << ", " << kept << " bytes in";
    }
    // A tag in front puts that frame's end on a piece boundary.
    const std::size_t boundary = (start / kPiece + 2) * kPiece;
    const Bytes at_boundary = stopped(PaddedId3v2(boundary - start), 0);
    EXPECT_TRUE(Cut(at_boundary, at_boundary.size())) << w.name << ", zeros from a piece";
    // Past the zero bytes a frame may end in (up to 244 of MP2's).
    const Bytes off_boundary = stopped(PaddedId3v2(boundary - start + 1000), 0);
    EXPECT_FALSE(Cut(off_boundary, off_boundary.size())) << w.name << ", zeros from a frame's end";
  }
}

// A torrent's missing pieces between frames: held as the time of their bytes at the stream's
// rate, from where the first lay.
TEST_F(RawFramesLength, ZeroedPiecesBetweenFramesAreHeldAsMissingTime) {
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    const std::size_t pieces = (whole.size() + kPiece - 1) / kPiece;
    if (pieces < 5) continue;  // too short to keep frames after its pieces
    struct Holes {
      const char* name;
      double part;
      std::size_t step;
      std::size_t count;
    };
    const Holes holes[] = {{"one piece at 40 %", 0.4, 1, 1},
                           {"every third piece from 20 %", 0.2, 3, (pieces - 1) / 3}};
    for (const Holes& h : holes) {
      const Bytes holed = PiecesZeroed(whole, h.part, h.step, h.count);
      const decodekit::ContainerLength length = Measured(holed, holed.size());
      EXPECT_FALSE(length.cut) << w.name << ", " << h.name;
      EXPECT_NEAR(length.held_seconds, 8.05, 0.3) << w.name << ", " << h.name;
      const double first_piece = double(std::size_t(double(whole.size()) * h.part) / kPiece);
      EXPECT_NEAR(length.missing_from_seconds, 8.0 * first_piece * kPiece / double(whole.size()),
                  0.3)
          << w.name << ", " << h.name;
      EXPECT_EQ(length.whole_seconds, -1) << w.name << ", " << h.name;
      EXPECT_EQ(length.estimated, !OfOneSize(w)) << w.name << ", " << h.name;
    }
  }
}

// A page of text where the next frame should begin, or inside the last frame whose declared
// size runs on into it, is what a proxy sent in place of the rest.
TEST_F(RawFramesLength, APageOfTextAfterTheLastFrameIsACut) {
  const Bytes page = Text(ErrorPage());
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    EXPECT_TRUE(Cut(Joined(whole, page), whole.size() + page.size())) << w.name << ", whole";
    for (const double part : {0.31, 0.52, 0.77}) {
      const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(double(whole.size()) * part));
      const Bytes bytes = Joined(cut, page);
      EXPECT_TRUE(Cut(bytes, bytes.size())) << w.name << " cut at " << part;
    }
    // The connection broke one to three bytes into a frame's header, past the middle.
    std::size_t boundary = whole.size() / 2;
    while (boundary + 2 < whole.size() &&
           !(std::equal(whole.begin(), whole.begin() + 2, whole.begin() + std::ptrdiff_t(boundary)) &&
             !Cut(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(boundary)), boundary)))
      ++boundary;
    ASSERT_LT(boundary + 2, whole.size()) << w.name;
    for (const std::size_t into : {1, 2, 3}) {
      const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(boundary + into));
      const Bytes bytes = Joined(cut, page);
      EXPECT_TRUE(Cut(bytes, bytes.size())) << w.name << ", " << into << " bytes into a header";
    }
  }
}

// What follows a whole stream that a writer put there: a tag at its end, with the padding
// taggers leave, is no download's zeros.
TEST_F(RawFramesLength, ATagAfterTheStreamWithItsPaddingIsNoCut) {
  // An ID3v2 tag appended, without a footer, with 12 KiB of padding.
  const Bytes tag = Joined(Text(std::string("ID3\x03\0\0\0\0\x60\0TIT2\0\0\0\x07\0\0\0A song", 27)),
                           Bytes(12288 - 17, 0));
  for (const Writer& w : kWriters) {
    const Bytes bytes = Joined(Make(w), tag);
    const decodekit::ContainerLength length = Measured(bytes, bytes.size());
    EXPECT_FALSE(length.cut) << w.name;
    EXPECT_EQ(length.held_seconds, -1) << w.name;
    EXPECT_EQ(length.whole_seconds, -1) << w.name;
  }
}

TEST_F(RawFramesLength, OtherBytesAreNoRawStream) {
  std::mt19937 random(3);
  Bytes noise(20000);
  for (std::uint8_t& b : noise) b = std::uint8_t(random());
  const Bytes whole = Make(kWriters[0]);
  ASSERT_GT(whole.size(), 4000u);
  // The stream's opening bytes and then noise: a sync word alone is no stream.
  const Bytes lone = Joined(Bytes(whole.begin(), whole.begin() + 40), noise);
  // MP3 frames are our own decoder's, whatever the file is called.
  const Bytes mp3 = Make(
      {"untagged.mp3",
       {"-ac", "2", "-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0", "-f", "mp3"}});
  ASSERT_GT(mp3.size(), 4000u);
  for (const Bytes& bytes :
       {Bytes(20000, 0), noise, lone, Bytes(whole.begin() + 1, whole.end()), mp3}) {
    EXPECT_FALSE(decodekit::IsRawFrameStream(bytes.data(), bytes.size()));
    EXPECT_FALSE(decodekit::RawFramesLength(bytes.data(), bytes.size()).cut);
  }
}

// A range gone from the middle leaves the frame before it cut short by the frames after it:
// frames are lost there, how many the bytes do not say. A cut inside the last frame, a file
// joined to itself, text added between two frames and a zeroed piece lose none so.
TEST_F(RawFramesLength, ARangeGoneLosesFramesWhereTheFrameBeforeIsCutShort) {
  for (const Writer& w : kWriters) {
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    // A quarter of the frame at 40 % kept, then the frames from a quarter of the file on, the
    // first of them from where what is left of it ends inside the frame kept.
    const std::size_t from = FrameStartFrom(whole, whole.size() * 2 / 5);
    const std::size_t from_bytes = FrameStartFrom(whole, from + 1) - from;
    const std::size_t to = FrameStartFrom(whole, from + whole.size() / 4);
    const std::size_t to_bytes = FrameStartFrom(whole, to + 1) - to;
    const std::size_t to_left = std::min(to_bytes, from_bytes / 2);
    Bytes gone(whole.begin(), whole.begin() + std::ptrdiff_t(from + from_bytes / 4));
    gone.insert(gone.end(), whole.begin() + std::ptrdiff_t(to + to_bytes - to_left), whole.end());
    Bytes text_added = whole;
    const Bytes text = Text(ErrorPage());
    text_added.insert(text_added.begin() + std::ptrdiff_t(from), text.begin(), text.end());
    struct Case {
      const char* name;
      Bytes bytes;
      double lost_at;  // seconds; -1 for none
    };
    std::vector<Case> cases = {
        {"a range gone", gone, 8.0 * double(from) / double(whole.size())},
        {"whole", whole, -1},
        {"joined to itself", Joined(whole, whole), -1},
        {"text added between two frames", text_added, -1},
        {"cut inside a frame", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(from + from_bytes / 4)), -1},
    };
    // Long enough to keep frames before and after the piece.
    if (whole.size() >= 5 * kPiece) cases.push_back({"a piece zeroed", PiecesZeroed(whole, 0.4, 1, 1), -1});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      const decodekit::ContainerLength length = Measured(c.bytes, c.bytes.size());
      if (c.lost_at < 0) {
        EXPECT_EQ(length.frames_lost_at_seconds, -1) << w.name << ", " << c.name;
      } else {
        EXPECT_NEAR(length.frames_lost_at_seconds, c.lost_at, 0.3) << w.name << ", " << c.name;
      }
    }
  }
}

// A range gone from the middle whose frame before ends whole, the rest of the frame the
// range ends in following it: the padding of MP2 frames, every 49 alike, shifts by the frames
// that went, and so does the period at which LOAS frames carry the stream's format again
// (every 20 of ffmpeg's). A frame's head zeroed in place keeps both, and a run written twice
// reads on with frames met before: nothing is lost there.
TEST_F(RawFramesLength, ARangeGoneAfterAWholeFrameLosesFramesWhereItsPaddingOrRepeatedFormatShifts) {
  for (const Writer& w : kWriters) {
    const std::string name = w.name;
    if (name.rfind("mp2", 0) != 0 && name.rfind("latm", 0) != 0) continue;
    const Bytes whole = Make(w);
    ASSERT_GT(whole.size(), 4000u) << w.name;
    const std::size_t from = FrameStartFrom(whole, whole.size() * 2 / 5);
    const auto gone = [&](std::size_t bytes_gone) {
      const std::size_t to = FrameStartFrom(whole, from + bytes_gone);
      const std::size_t to_bytes = FrameStartFrom(whole, to + 1) - to;
      Bytes bytes(whole.begin(), whole.begin() + std::ptrdiff_t(from));
      bytes.insert(bytes.end(), whole.begin() + std::ptrdiff_t(to + to_bytes / 3), whole.end());
      return bytes;
    };
    // The frames from bytes_back before `from` again, from a third into the first of them.
    const auto twice = [&](std::size_t bytes_back) {
      const std::size_t back = FrameStartFrom(whole, from - bytes_back);
      const std::size_t back_bytes = FrameStartFrom(whole, back + 1) - back;
      Bytes bytes(whole.begin(), whole.begin() + std::ptrdiff_t(from));
      bytes.insert(bytes.end(), whole.begin() + std::ptrdiff_t(back + back_bytes / 3), whole.end());
      return bytes;
    };
    Bytes head_zeroed = whole;
    std::fill(head_zeroed.begin() + std::ptrdiff_t(from), head_zeroed.begin() + std::ptrdiff_t(from + 4), 0);
    struct Case {
      const char* name;
      Bytes bytes;
      double lost_at;  // seconds; -1 for none
    };
    const double from_seconds = 8.0 * double(from) / double(whole.size());
    std::vector<Case> cases = {
        {"a quarter gone", gone(whole.size() / 4), from_seconds},
        {"a tenth gone", gone(whole.size() / 10), from_seconds},
        {"a frame's head zeroed", head_zeroed, -1},
        {"a tenth written twice", twice(whole.size() / 10), -1},
    };
    if (name.rfind("latm", 0) == 0) {
      // The next LOAS frame that carries the format (its first bit clear) zeroed in place.
      std::size_t carrier = from;
      while (carrier + 4 < whole.size() && (whole[carrier + 3] & 0x80) != 0)
        carrier = FrameStartFrom(whole, carrier + 1);
      Bytes carrier_zeroed = whole;
      std::fill(carrier_zeroed.begin() + std::ptrdiff_t(carrier),
                carrier_zeroed.begin() + std::ptrdiff_t(carrier + 4), 0);
      cases.push_back({"the head of a frame carrying the format zeroed", carrier_zeroed, -1});
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ", " + c.name);
      const decodekit::ContainerLength length = Measured(c.bytes, c.bytes.size());
      if (c.lost_at < 0) {
        EXPECT_EQ(length.frames_lost_at_seconds, -1);
      } else {
        EXPECT_NEAR(length.frames_lost_at_seconds, c.lost_at, 0.3);
      }
    }
  }
}

// Flipped bits and cuts anywhere: every read stays inside the bytes (the sanitizer builds
// check it).
TEST_F(RawFramesLength, DamageAnywhereKeepsEveryReadInsideTheFile) {
  std::mt19937 random(11);
  for (const Writer& w : kWriters) {
    const Bytes bytes = Make(w);
    ASSERT_GT(bytes.size(), 4000u) << w.name;
    for (int round = 0; round < 100; ++round) {
      Bytes damaged = bytes;
      const std::size_t span = round % 2 ? std::size_t(600) : damaged.size();
      for (int flip = 0; flip < 1 + round % 20; ++flip)
        damaged[random() % span] ^= std::uint8_t(1u << (random() % 8));
      const std::size_t size = round % 3 ? damaged.size() : random() % damaged.size();
      // Held in a buffer of its own size, for the sanitizer to see a read past it.
      const Bytes held(damaged.begin(), damaged.begin() + std::ptrdiff_t(size));
      const decodekit::ContainerLength length =
          decodekit::RawFramesLength(held.data(), held.size());
      // Damaged frames are missing time: never more than the stream and the bytes lost hold.
      EXPECT_TRUE(length.held_seconds == -1 ||
                  (length.held_seconds >= 0 && length.held_seconds < 30))
          << w.name << " round " << round << ": " << length.held_seconds;
    }
  }
}

}  // namespace

// What the frames that fill a PES exactly play, by their own headers, however few bytes each
// takes: the bytes short of a frame, or other bytes after the frames, or frames of another
// stream, name no length; nor do LOAS frames, which may take their format from one before.
TEST_F(RawFramesLength, FramesThatFillTheBytesPlayWhatTheirHeadersName) {
  const Bytes ac3 = Make(kWriters[4]);
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const Bytes bytes = Make(w);
    const bool loas = std::string(w.name).find("latm") != std::string::npos;
    const double seconds = decodekit::FramesSeconds(bytes.data(), bytes.size());
    if (loas) {
      EXPECT_EQ(seconds, -1);
      continue;
    }
    // The 8 s, and an encoder's delay and last frame's padding (at 8 kHz, AAC's 128 ms each).
    EXPECT_GE(seconds, 8.0 - 1e-6);
    EXPECT_LE(seconds, 8.3);
    EXPECT_EQ(decodekit::FramesSeconds(bytes.data(), bytes.size() - 1), -1);
    EXPECT_EQ(decodekit::FramesSeconds(bytes.data(), 0), -1);
    const Bytes junk = Joined(bytes, Text("TAG"));
    EXPECT_EQ(decodekit::FramesSeconds(junk.data(), junk.size()), -1);
    if (w.name != kWriters[4].name) {
      const Bytes mixed = Joined(bytes, ac3);
      EXPECT_EQ(decodekit::FramesSeconds(mixed.data(), mixed.size()), -1);
    }
  }
}
