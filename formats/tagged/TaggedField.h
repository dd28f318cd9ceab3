#pragma once
// The tagged binary field encoding of project files and web-service messages.
//
// A field is a big-endian u16 tag, a big-endian u32 payload length in bytes and the payload; a
// stream is a plain run of fields. Writers append to a caller-owned byte vector and fail only
// on allocation (or std::length_error for a payload too long to be read back). Readers take a
// whole buffer and a position, return the position after what they read, and throw
// std::out_of_range before any read that would pass the end of the buffer. Stateless and
// thread-safe.
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using TaggedBytes = std::vector<uint8_t>;

namespace tagged {

// Payloads and streams must stay below 2^31 bytes: readers keep positions as int32.
constexpr uint64_t kMaxPayloadLength = 0x7fffffffu;
constexpr int32_t kFieldHeaderSize = 6;

}  // namespace tagged

// True when the host stores multi-byte numbers most significant byte first. Every number
// writer and reader takes the result as its first argument and reverses bytes when false.
bool HostIsBigEndian();

// Raises std::length_error for a payload that a reader could not take back (2^31 bytes or
// more), so an oversized field never goes out with a wrapped length.
uint32_t CheckedPayloadLength(uint64_t byte_count);

// Appending numbers: only the value's bytes, big-endian in the stream.
void AppendU16(bool big_endian_host, int value, TaggedBytes& out);
void AppendU32(bool big_endian_host, int32_t value, TaggedBytes& out);
void AppendF32(bool big_endian_host, float value, TaggedBytes& out);
void AppendF64(bool big_endian_host, double value, TaggedBytes& out);
void AppendU64(bool big_endian_host, uint64_t value, TaggedBytes& out);

// Writing whole fields (header and payload). Each writes unconditionally: leaving out an
// empty value is the record writer's decision.
void WriteStringField(bool big_endian_host, uint16_t tag, const std::string& value,
                      TaggedBytes& out);
void WriteBytesField(bool big_endian_host, uint16_t tag, const TaggedBytes& value,
                     TaggedBytes& out);
void WriteByteField(bool big_endian_host, uint16_t tag, uint8_t value, TaggedBytes& out);
void WriteU32Field(bool big_endian_host, uint16_t tag, int32_t value, TaggedBytes& out);
void WriteF64Field(bool big_endian_host, uint16_t tag, double value, TaggedBytes& out);
void WriteU64Field(bool big_endian_host, uint16_t tag, uint64_t value, TaggedBytes& out);
void WriteByteVectorField(bool big_endian_host, uint16_t tag, const std::vector<uint8_t>& value,
                          TaggedBytes& out);
void WriteByteVectorField(bool big_endian_host, uint16_t tag, const std::vector<int8_t>& value,
                          TaggedBytes& out);
void WriteU16VectorField(bool big_endian_host, uint16_t tag, const std::vector<int16_t>& value,
                         TaggedBytes& out);
void WriteU32VectorField(bool big_endian_host, uint16_t tag, const std::vector<int32_t>& value,
                         TaggedBytes& out);
void WriteF32VectorField(bool big_endian_host, uint16_t tag, const std::vector<float>& value,
                         TaggedBytes& out);
void WriteF64VectorField(bool big_endian_host, uint16_t tag, const std::vector<double>& value,
                         TaggedBytes& out);
void WriteU64VectorField(bool big_endian_host, uint16_t tag, const std::vector<uint64_t>& value,
                         TaggedBytes& out);

// A list field: for each entry its u32 byte count, then its own field stream. An empty list
// writes nothing at all, not even a field of length 0.
void WriteListField(bool big_endian_host, uint16_t tag, const std::vector<TaggedBytes>& entries,
                    TaggedBytes& out);

// A field's header as read from a stream: its tag, payload length and payload position.
struct TaggedFieldView {
  uint16_t tag = 0;
  uint32_t length = 0;
  int32_t start = 0;

  int64_t End() const { return int64_t(start) + length; }
};

// Walks a whole stream from position 0, as the readers of web-service messages do:
// handle_field reads a field it knows and returns the position after it, or returns
// kSkipField to step over a tag it does not know. A header or a known field that passes the
// end throws std::out_of_range; an unknown field whose length runs past the end ends the stream.
constexpr int32_t kSkipField = -1;
void ReadFieldStream(const TaggedBytes& buffer,
                     const std::function<int32_t(const TaggedFieldView&)>& handle_field);

// Reading. The caller has read the field header and passes the payload's length and position.
// Throws std::out_of_range when position + length passes the end of the buffer.
void CheckReadRange(const TaggedBytes& buffer, uint64_t length, int32_t position);

// Reads a field header at position; returns the payload's position. Throws std::out_of_range
// when fewer than 6 bytes are left.
int32_t ReadFieldHeader(bool big_endian_host, const TaggedBytes& buffer, int32_t position,
                        uint16_t& tag, uint32_t& length);

// Append the payload's bytes to the destination. When the payload runs past the end, the
// bytes before the end are appended and then std::out_of_range is thrown.
int32_t ReadStringValue(const TaggedBytes& buffer, uint32_t length, int32_t position,
                        std::string& value);
int32_t ReadBytesValue(const TaggedBytes& buffer, uint32_t length, int32_t position,
                       TaggedBytes& value);

namespace tagged {

// Copies width bytes at position into dest, reversed unless the host is big-endian.
// The caller has checked the range.
inline void CopyNumber(bool big_endian_host, const uint8_t* source, size_t width, void* dest) {
  auto* out = static_cast<uint8_t*>(dest);
  if (big_endian_host) {
    std::memcpy(out, source, width);
  } else {
    for (size_t i = 0; i < width; ++i) out[i] = source[width - 1 - i];
  }
}

}  // namespace tagged

// Reads one number whose width equals length. A length that differs from the destination's
// width is rejected like a read past the end (std::out_of_range), so nothing is stored.
template <typename T>
int32_t ReadScalarValue(bool big_endian_host, const TaggedBytes& buffer, uint32_t length,
                        int32_t position, T& destination) {
  static_assert(std::is_arithmetic<T>::value, "numbers only");
  if (length != sizeof(T)) throw std::out_of_range("tagged field: scalar of the wrong width");
  CheckReadRange(buffer, length, position);
  if constexpr (std::is_same<T, bool>::value) {
    // Any byte other than 0 counts as true; copying it raw would make an invalid bool.
    destination = buffer[position] != 0;
  } else {
    T value;
    tagged::CopyNumber(big_endian_host, buffer.data() + position, sizeof(T), &value);
    destination = value;
  }
  return position + static_cast<int32_t>(length);
}

// Vectors: replace the destination with length / width whole elements and return the position
// after the last of them. The whole payload is checked before the vector is resized, so a
// declared length beyond the buffer never turns into an allocation.
template <typename T>
int32_t ReadVectorField(bool big_endian_host, const TaggedBytes& buffer, uint32_t length,
                        int32_t position, std::vector<T>& vector) {
  static_assert(std::is_arithmetic<T>::value && !std::is_same<T, bool>::value &&
                    (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4),
                "elements of 1, 2 or 4 bytes");
  CheckReadRange(buffer, length, position);
  const size_t count = length / sizeof(T);
  vector.resize(count);
  const uint8_t* source = buffer.data() + position;
  for (size_t i = 0; i < count; ++i) {
    tagged::CopyNumber(big_endian_host, source + i * sizeof(T), sizeof(T), &vector[i]);
  }
  return position + static_cast<int32_t>(count * sizeof(T));
}

// The same for 8-byte elements (doubles or 64-bit integers).
template <typename T>
int32_t ReadU64VectorValue(bool big_endian_host, const TaggedBytes& buffer, uint32_t length,
                           int32_t position, std::vector<T>& vector) {
  static_assert(std::is_arithmetic<T>::value && sizeof(T) == 8, "8-byte elements");
  CheckReadRange(buffer, length, position);
  const size_t count = length / 8;
  vector.resize(count);
  const uint8_t* source = buffer.data() + position;
  for (size_t i = 0; i < count; ++i) {
    tagged::CopyNumber(big_endian_host, source + i * 8, 8, &vector[i]);
  }
  return position + static_cast<int32_t>(count * 8);
}
