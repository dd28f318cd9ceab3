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
// The most probes of an element's body, and the least apart they stand: a copy shorter than
// their step may be missed.
constexpr std::uint64_t kMostProbes = 32;
constexpr std::uint64_t kLeastStep = 1024;
// The largest element whose body is searched for a copy.
constexpr std::uint64_t kMostSearched = 16 * 1024 * 1024;

// How far from at the bytes and those length after them go on alike: forwards, or backwards
// (the bytes before at).
std::uint64_t AlikeFor(const std::vector<std::uint8_t>& bytes, std::uint64_t at,
                       std::uint64_t length, bool backwards) {
  std::uint64_t count = 0;
  if (backwards) {
    while (count < at && at - count - 1 + length < bytes.size() &&
           bytes[at - count - 1] == bytes[at - count - 1 + length])
      ++count;
  } else {
    while (at + count + length < bytes.size() && bytes[at + count] == bytes[at + count + length])
      ++count;
  }
  return count;
}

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

RunInside RunWrittenTwiceInside(const ByteSource& file, std::uint64_t body, std::uint64_t at,
                                std::uint64_t most,
                                const std::function<bool(std::uint64_t)>& follows) {
  if (at <= body || at - body < 4 * kLeastStep || at - body > kMostSearched || at > file.Size())
    return {};
  const std::uint64_t step = std::max(kLeastStep, (at - body) / kMostProbes);
  for (std::uint64_t probe = body + 2 * kProbe; probe + kProbe <= at; probe += step) {
    // Both copies lie inside the body.
    const std::uint64_t length =
        RunWrittenTwice(file, probe, std::min(most, probe - body),
                        [&](std::uint64_t next) { return follows(at + (next - probe)); });
    if (length == 0) continue;
    // The whole run and the bytes either side: alike for exactly one copy's length.
    const std::uint64_t from = probe - std::min(probe - body, 2 * length);
    const std::vector<std::uint8_t> bytes =
        file.ReadBytes(from, std::size_t(std::min(at, probe + 2 * length) - from));
    const std::uint64_t start = probe - length - from;
    const std::uint64_t before = AlikeFor(bytes, start, length, true);
    const std::uint64_t alike = before + AlikeFor(bytes, start, length, false);
    if (alike < length || alike >= length + kProbe) continue;
    // The run's first writing begins where the bytes begin to repeat; its copy follows it.
    return {from + start - before + length, length};
  }
  return {};
}

}  // namespace decodekit
