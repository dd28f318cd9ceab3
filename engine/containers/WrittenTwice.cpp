#include "engine/containers/WrittenTwice.h"

#include <algorithm>
#include <array>
#include <vector>

namespace decodekit {

namespace {

// The bytes compared: a compressed stream repeats so many only where it was copied.
constexpr std::size_t kProbe = 64;
// Fewer different values among them are too alike to tell a copy from the stream's own.
constexpr std::size_t kLeastDistinct = 16;
// The nearest places the bytes recur that are tried.
constexpr std::size_t kMostTried = 16;

}  // namespace

std::uint64_t RunWrittenTwice(const ByteSource& file, std::uint64_t at, std::uint64_t most,
                              const std::function<bool(std::uint64_t)>& follows) {
  const std::uint64_t size = file.Size();
  if (at < kProbe || at > size || size - at < kProbe) return 0;
  const std::vector<std::uint8_t> probe = file.ReadBytes(at, kProbe);
  if (probe.size() != kProbe) return 0;
  std::array<bool, 256> seen{};
  std::size_t distinct = 0;
  for (std::uint8_t b : probe) distinct += !seen[b] ? (seen[b] = true, 1) : 0;
  if (distinct < kLeastDistinct) return 0;
  // Runs at least as long as the bytes compared, which cannot then overlap their copy.
  const std::uint64_t from = at - std::min(most, at);
  const std::uint64_t last = at - kProbe;  // the latest a copied run may begin
  if (last < from) return 0;
  const std::vector<std::uint8_t> before = file.ReadBytes(from, std::size_t(last - from + kProbe));
  std::vector<std::uint64_t> found;
  for (auto it = before.begin();;) {
    it = std::search(it, before.end(), probe.begin(), probe.end());
    if (it == before.end()) break;
    found.push_back(from + std::uint64_t(it - before.begin()));
    ++it;
  }
  std::size_t tried = 0;
  for (auto it = found.rbegin(); it != found.rend() && tried < kMostTried; ++it, ++tried) {
    const std::uint64_t length = at - *it;
    if (length <= size - at && follows(at + length)) return length;
  }
  return 0;
}

}  // namespace decodekit
