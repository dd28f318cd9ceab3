#pragma once
// What a download left unfinished leaves of a file: a download manager or torrent client makes
// the file at its full size first and fills it a 16 KiB piece at a time, so one stopped early
// is the song up to a piece and zeros to the end; a proxy that lost the connection puts its
// error page where the rest should be.
#include <cstddef>
#include <string>

namespace testfiles {

constexpr std::size_t kPieceBytes = 16 * 1024;

// A proxy's error page of 1.5 KB, as it stands after the bytes it passed on.
inline std::string ProxyErrorPage() {
  std::string page =
      "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head><body>\n"
      "<h1>Bad Gateway</h1>\n<p>The proxy server received an invalid response from an upstream "
      "server while it fetched the file.</p>\n<p>";
  while (page.size() < 1500 - 20) page += "Reference #18.5f3c2017.1767100000.2a1b3c4d ";
  page.resize(1500 - 20);
  return page + "</p></body></html>\n";
}

// The zeros a copy ends a file of size bytes with, rounded up to a file system's cluster of
// block bytes (32 or 64 KiB on large cards). They begin where the file ended, wherever that is.
inline std::size_t ZerosToABlock(std::size_t size, std::size_t block) {
  return (block - size % block) % block;
}

// Whole pieces from part of the bytes on are zeros, to the end.
template <class Bytes>
Bytes ZeroedFrom(Bytes bytes, double part) {
  const std::size_t at = std::size_t(double(bytes.size()) * part) / kPieceBytes * kPieceBytes;
  for (std::size_t i = at; i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

// Cut at part of the bytes, the proxy's page after the cut.
template <class Bytes>
Bytes PageAfterCut(Bytes bytes, double part) {
  bytes.resize(std::size_t(double(bytes.size()) * part));
  const std::string page = ProxyErrorPage();
  bytes.insert(bytes.end(), page.begin(), page.end());
  return bytes;
}

}  // namespace testfiles
