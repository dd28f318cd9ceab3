// The words a cut or damaged container or raw stream is told in, and the edits that make such
// files from whole ones, for the tests of the files the platform decoder reads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "HostileFilesEncoders.h"
#include "common/AsfEdits.h"
#include "common/MatroskaEdits.h"

namespace hostilefiles_containers {

using namespace hostilefiles_encoders;

// A download's piece, the bytes fetched (and lost, or written twice) at a time.
inline constexpr std::size_t kPiece = 16 * 1024;

inline constexpr char kEndsEarly[] = "The file ends after *.* s of the *.* s it announces.";
inline constexpr char kNoneRead[] = "The file ends before any of its audio can be read: the rest is missing.";
inline constexpr char kStoredApart[] =
    "The file holds its music in more than one place: *.* s were read, without *.* s of its "
    "music stored elsewhere in the file.";
inline constexpr char kEndsMidStream[] = "The file ends after *.* s, in the middle of its stream: the rest is missing.";
inline constexpr char kEndsReckoned[] =
    "The file ends after *.* s, in the middle of its stream: about *.* s more are missing, "
    "reckoned from its size.";
// The same words, of the 12 s tone (kEndsReckoned's files hold 15 s).
inline constexpr char kEndsReckonedOf12[] =
    "The file ends after *.* s, in the middle of its stream: about *.* s more are missing, "
    "reckoned from its size.";
// Where the missing music begins is named: where the decode gave up (the FLAC), or where the
// decoder went on at a later time (the WMA).
inline constexpr char kDamagedFrom09[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at 0.9 s.";
inline constexpr char kDamagedFrom10[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at 1.0 s.";
// A transport stream's PES times, or an ALAC CAF's packet table, place its damage, at half of a
// 12 s tone.
inline constexpr char kDamagedFromHalf[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at [56].* s.";
// The second of three 4 s segments of the 12 s tone missed.
inline constexpr char kDamagedFrom4[] =
    "The file is damaged in the middle of its stream: *.* s were read, without 4.* s of its "
    "music that could not be decoded, beginning at [34].* s.";
// A range written twice, read twice, at half of the 12 s tone.
inline constexpr char kReadTwiceFromHalf[] =
    "The file is damaged in the middle of its stream: *.* s were read, *.* s of its music twice, "
    "beginning at [56].* s.";
// A frame whose checksums fail, in the middle of the 12 s tone.
inline constexpr char kDamagedFrom59[] =
    "The file is damaged in the middle of its stream: *.* s were read, without 0.1 s of its "
    "music that could not be decoded, beginning at 5.9 s.";
// A range written twice, read twice, somewhere in the file.
inline constexpr char kReadTwiceSomewhere[] =
    "The file is damaged in the middle of its stream: *.* s were read, *.* s of its music twice, "
    "beginning at *.* s.";
// A run written twice, left out: every block read once.
inline constexpr char kReadOnceSomewhere[] =
    "The file is damaged in the middle of its stream: *.* s were read, and *.* s of its music "
    "written twice, beginning at *.* s, were read once.";
// A live file names no length: the place is where the decoder went on, or gave up.
inline constexpr char kSomeMissing[] =
    "The file is damaged in the middle of its stream: *.* s were read, and some of its music is "
    "missing at *.* s.";
inline constexpr char kDamagedSomewhere[] =
    "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
    "music that could not be decoded, beginning at *.* s.";

inline std::vector<char> Cut(std::vector<char> bytes, double part) {
  bytes.resize(std::size_t(double(bytes.size()) * part));
  return bytes;
}

// Cut half a packet (94 bytes) past part of the bytes.
inline std::vector<char> CutInsideAPacket(std::vector<char> bytes, double part) {
  bytes.resize(std::size_t(double(bytes.size()) * part) + 94);
  return bytes;
}

// Every other bit flipped in count bytes from the middle of the file on.
inline std::vector<char> Flipped(std::vector<char> bytes, std::size_t count) {
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + count && i < bytes.size(); ++i)
    bytes[i] = char(bytes[i] ^ 0x55);
  return bytes;
}

inline std::vector<char> Tagged(std::vector<char> bytes, const std::string& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// count bytes at half taken out, written twice (a resumed download), or zeroed.
inline std::vector<char> Missing(std::vector<char> bytes, std::size_t count) {
  const auto half = bytes.begin() + std::ptrdiff_t(bytes.size() / 2);
  bytes.erase(half, half + std::ptrdiff_t(std::min(count, bytes.size() - bytes.size() / 2)));
  return bytes;
}
// About count bytes at half taken out of a raw stream of frames of one size, from a quarter into
// a frame (or from its start, kept_quarters 0) to half into another: what is left of that one
// ends inside the frame before (or after the whole frame before). A frame begins where the
// stream's first header_bytes do again, but for an MPEG header's padding bit.
inline std::vector<char> RangeGone(std::vector<char> bytes, std::size_t count,
                                   std::size_t header_bytes, std::size_t kept_quarters = 1) {
  const auto frame_at = [&bytes, header_bytes](std::size_t at) {
    const auto header = [&](std::size_t from) {
      for (std::size_t i = 0; i < header_bytes; ++i) {
        if ((bytes[from + i] ^ bytes[i]) & (i == 2 ? ~0x02 : ~0)) return false;
      }
      return true;
    };
    while (at + header_bytes < bytes.size() && !header(at)) ++at;
    return at;
  };
  const std::size_t from = frame_at(bytes.size() / 2);
  const std::size_t frame = frame_at(from + 1) - from;
  const std::size_t to = frame_at(from + count);
  bytes.erase(bytes.begin() + std::ptrdiff_t(from + frame * kept_quarters / 4),
              bytes.begin() + std::ptrdiff_t(to + frame / 2));
  return bytes;
}
inline std::vector<char> WrittenTwice(std::vector<char> bytes, std::size_t count) {
  const std::vector<char> range(bytes.begin() + std::ptrdiff_t(bytes.size() / 2 - count),
                                bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
  bytes.insert(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), range.begin(), range.end());
  return bytes;
}
// count bytes written twice inside the first block from a third of the file on that is three
// times as large (a video keyframe past the first): the copy ends at the block's middle.
inline std::vector<char> WrittenTwiceInsideABlock(std::vector<char> bytes, std::size_t count) {
  const auto [body, size] = testfiles::BlockOfAtLeast(bytes, bytes.size() / 3, 3 * count);
  if (size == 0) return {};
  const std::size_t at = body + size / 2;
  const std::vector<char> range(bytes.begin() + std::ptrdiff_t(at - count),
                                bytes.begin() + std::ptrdiff_t(at));
  bytes.insert(bytes.begin() + std::ptrdiff_t(at), range.begin(), range.end());
  return bytes;
}
inline std::vector<char> Zeroed(std::vector<char> bytes, std::size_t count) {
  std::fill_n(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), count, char(0));
  return bytes;
}

// Cut at half, its file properties' file size set to what is left: only the data object's
// size tells the cut.
inline std::vector<char> AsfCutWithFileSizeWritten(const std::vector<char>& whole) {
  std::vector<char> bytes = Cut(whole, 0.5);
  const char properties[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11";
  const auto at = std::search(bytes.begin(), bytes.end(), properties, properties + 8);
  if (bytes.end() - at < 48) return {};
  std::uint64_t size = bytes.size();
  for (int i = 0; i < 8; ++i, size >>= 8) at[40 + i] = char(size & 0xFF);
  return bytes;
}

inline std::vector<char> HugeMediaObjectAtHalf(std::vector<char> bytes) {
  return testfiles::ClaimAHugeMediaObject(bytes, 0.5) ? bytes : std::vector<char>{};
}

// The 16 KiB pieces from the one that holds the byte at part of the file, to the end or every
// step'th before the byte at until (0 steps: that one alone), zeroed as a download manager or
// torrent client leaves those it has not fetched.
// An E-AC-3 stream made at its full size and stopped kept bytes into the header of the frame
// past its middle: each header names its frame's size.
inline std::vector<char> StoppedInsideAHeader(std::vector<char> bytes, std::size_t kept) {
  const auto byte = [&](std::size_t at) { return std::size_t(std::uint8_t(bytes[at])); };
  std::size_t at = 0;
  while (at < bytes.size() / 2) at += ((byte(at + 2) & 7) << 8 | byte(at + 3)) * 2 + 2;
  std::fill(bytes.begin() + std::ptrdiff_t(at + kept), bytes.end(), '\0');
  return bytes;
}

inline std::vector<char> PiecesZeroed(std::vector<char> bytes, double part, std::size_t step,
                                      double until = 1) {
  const std::size_t end = std::size_t(double(bytes.size()) * until);
  for (std::size_t piece = std::size_t(double(bytes.size()) * part) / kPiece; piece * kPiece < end;
       piece += step) {
    std::fill(bytes.begin() + std::ptrdiff_t(piece * kPiece),
              bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), (piece + 1) * kPiece)), '\0');
    if (step == 0) break;
  }
  return bytes;
}

// The 16 KiB piece of that number zeroed; every third whole one from the third on.
inline std::vector<char> PieceZeroed(std::vector<char> bytes, std::size_t piece) {
  const std::size_t from = std::min(piece * kPiece, bytes.size());
  std::fill(bytes.begin() + std::ptrdiff_t(from),
            bytes.begin() + std::ptrdiff_t(std::min(from + kPiece, bytes.size())), char(0));
  return bytes;
}
inline std::vector<char> EveryThirdPieceZeroed(std::vector<char> bytes) {
  for (std::size_t piece = 2; (piece + 1) * kPiece <= bytes.size(); piece += 3)
    bytes = PieceZeroed(std::move(bytes), piece);
  return bytes;
}

// Cut at part, and a proxy's page after the cut in place of the rest.
inline std::vector<char> CutWithErrorPage(const std::vector<char>& bytes, double part) {
  std::string page =
      "<!DOCTYPE html>\r\n<html><head><title>502 Bad Gateway</title></head>\r\n<body>"
      "<h1>Bad Gateway</h1>\r\n";
  while (page.size() < 1400)
    page += "<p>The proxy server received an invalid response from an upstream server.</p>\r\n";
  return Tagged(Cut(bytes, part), page + "</body></html>\r\n");
}

inline std::uint64_t BigEndian(const std::vector<char>& b, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | std::uint8_t(b[at + std::size_t(i)]);
  return value;
}

// A CAF file's packet table, which ffmpeg writes after the data, moved ahead of it, as a
// writer that knows its packets first lays it out: a cut then leaves the table whole.
inline std::vector<char> CafTableAhead(const std::vector<char>& caf) {
  std::size_t data = 0, table = 0;
  for (std::size_t at = 8; at + 12 <= caf.size(); at += 12 + std::size_t(BigEndian(caf, at + 4, 8))) {
    const std::string name(caf.begin() + std::ptrdiff_t(at), caf.begin() + std::ptrdiff_t(at + 4));
    if (name == "data") data = at;
    if (name == "pakt") table = at;
  }
  if (data == 0 || table < data) return {};
  const std::size_t table_end = table + 12 + std::size_t(BigEndian(caf, table + 4, 8));
  std::vector<char> moved(caf.begin(), caf.begin() + std::ptrdiff_t(data));
  moved.insert(moved.end(), caf.begin() + std::ptrdiff_t(table), caf.begin() + std::ptrdiff_t(table_end));
  moved.insert(moved.end(), caf.begin() + std::ptrdiff_t(data), caf.begin() + std::ptrdiff_t(table));
  moved.insert(moved.end(), caf.begin() + std::ptrdiff_t(table_end), caf.end());
  return moved;
}

inline std::vector<char> ClusterSizesUnknown(std::vector<char> bytes) {
  testfiles::LeaveClusterSizesUnknown(bytes);
  return bytes;
}

}  // namespace hostilefiles_containers
