/*
 * Builds lists of pieces, file ranges mixed with bytes held in memory, that read in order as one
 * stream, and writes such a list as text. The builders go once through rising ranges with a
 * cursor, at, taking the file's bytes up to each range and then the rest after the last. A range
 * out of order or out of bounds makes the whole result empty, never partly built.
 */
#include "engine/containers/ResumedStream.h"

#include <algorithm>
#include <cstdio>

namespace decodekit {

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

}  // namespace

ResumedStream Mp4WithStretchesFree(std::uint64_t file_size, const Stretches& stretches) {
  ResumedStream stream;
  std::uint64_t at = 0;
  for (const auto& [from, end] : stretches) {
    if (from < at || end > file_size || end < from) return {};
    // A size past 32 bits takes the large header.
    const std::uint64_t length = end - from;
    const std::uint64_t header = length >> 32 ? 16 : 8;
    if (length < header) return {};
    if (from > at) stream.push_back({at, from, {}});
    StreamPiece box;
    // A 32-bit size of 1 tells a reader that the real size follows the type in 64 bits. A stretch
    // 100..150 gives 00 00 00 32, then the type.
    PutBigEndian(box.bytes, header == 8 ? length : 1, 4);
    for (const char c : {'f', 'r', 'e', 'e'}) box.bytes.push_back(std::uint8_t(c));
    if (header == 16) PutBigEndian(box.bytes, length, 8);
    stream.push_back(std::move(box));
    // Only the header is replaced: the stretch's other bytes still come from the file as the box's
    // body, which keeps every later offset. For 100..150 the file resumes at 108.
    at = from + header;
  }
  if (at < file_size) stream.push_back({at, file_size, {}});
  return stream;
}

ResumedStream WithStretchesLeftOut(std::uint64_t file_size, const Stretches& stretches) {
  return WithStretchesInPlace(file_size, stretches, {});
}

ResumedStream WithStretchesInPlace(std::uint64_t file_size, const Stretches& stretches,
                                   const std::vector<ResumedStream>& in_place) {
  ResumedStream stream;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const auto& [from, end] = stretches[i];
    if (from < at || end > file_size || end < from) return {};
    if (from > at) stream.push_back({at, from, {}});
    // A stretch with no entry in in_place is left out, which WithStretchesLeftOut relies on.
    if (i < in_place.size()) {
      for (const StreamPiece& piece : in_place[i]) {
        if (piece.bytes.empty() && (piece.to > file_size || piece.to <= piece.from)) return {};
        stream.push_back(piece);
      }
    }
    at = end;
  }
  if (at < file_size) stream.push_back({at, file_size, {}});
  return stream;
}

ResumedStream WithBytesReplaced(const ResumedStream& stream, const std::vector<BytesAt>& replaced) {
  ResumedStream out;
  // Carried across pieces, so the file's pieces must rise as the replacements do.
  std::size_t next = 0;
  for (const StreamPiece& piece : stream) {
    if (!piece.bytes.empty()) {
      out.push_back(piece);
      continue;
    }
    std::uint64_t at = piece.from;
    for (; next < replaced.size() && replaced[next].at < piece.to; ++next) {
      const BytesAt& own = replaced[next];
      const std::uint64_t end = own.at + own.bytes.size();
      // Also refuses a replacement that begins in a gap before this piece.
      if (own.at < at || end > piece.to || own.bytes.empty()) return {};
      if (own.at > at) out.push_back({at, own.at, {}});
      out.push_back({own.at, end, own.bytes});
      at = end;
    }
    if (at < piece.to) out.push_back({at, piece.to, {}});
  }
  if (next < replaced.size()) return {};
  return out;
}

std::string PiecesText(const ResumedStream& stream) {
  std::string text;
  for (const StreamPiece& piece : stream) {
    if (!text.empty()) text += ',';
    if (piece.bytes.empty()) {
      text += std::to_string(piece.from) + '-' + std::to_string(piece.to);
      continue;
    }
    const std::uint8_t first = piece.bytes.front();
    // 16 zeros are still spelled out in hex, 17 become Z17, and 17 bytes of ff become Fff17.
    if (piece.bytes.size() > 16 &&
        std::all_of(piece.bytes.begin(), piece.bytes.end(), [first](std::uint8_t b) { return b == first; })) {
      if (first == 0) {
        text += 'Z' + std::to_string(piece.bytes.size());
      } else {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", first);
        text += 'F' + std::string(hex) + std::to_string(piece.bytes.size());
      }
      continue;
    }
    text += '=';
    for (const std::uint8_t byte : piece.bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      text += hex;
    }
  }
  return text;
}

}  // namespace decodekit
