#pragma once
// RF64 and BW64 files are WAVE forms that may pass 4 GiB: their 64-bit sizes stand in a ds64
// chunk, the first after the form type, and a chunk header too small for its size holds
// 0xFFFFFFFF in its place.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// What a chunk header holds where its size stands in the ds64 chunk.
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu;

// The four bytes open an RF64 or BW64 file ("RF64", "BW64").
bool IsRf64Form(const std::uint8_t* form);

// The bytes of a ds64 chunk that hold its sizes: three of 8 bytes and the table's length.
constexpr std::size_t kDs64Bytes = 28;

struct Ds64Sizes {
  std::uint64_t riff = 0;
  std::uint64_t data = 0;
  std::uint64_t frames = 0;  // the fact chunk's count
};

// The sizes of a ds64 chunk of size bytes; throws InvalidHeader when it is too short for them.
Ds64Sizes ReadDs64(const std::uint8_t* body, std::size_t size);

}  // namespace decodekit
