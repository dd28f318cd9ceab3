/*
 * Encodes values as fields made of a two-byte tag, a four-byte payload length and the payload,
 * with numbers in big-endian order, and walks a buffer of such fields. The writers append to the
 * caller's buffer and must know the payload size before the first byte, because the header goes
 * out first. The readers take a position and return the one after what they read, which is how
 * ReadFieldStream and its handler pass control back and forth. The host's byte order is handed
 * down as a flag, so numbers are reversed only on a little-endian host.
 */
#include "formats/tagged/TaggedField.h"

#include <algorithm>

namespace {

// Copies the number's bytes from memory, last one first on a little-endian host: 0x0102 lies there
// as 02 01 and is written as 01 02. The pointer must lead to at least `width` readable bytes.
void AppendNumber(bool big_endian_host, const void* value, size_t width, TaggedBytes& out) {
  const auto* bytes = static_cast<const uint8_t*>(value);
  if (big_endian_host) {
    out.insert(out.end(), bytes, bytes + width);
  } else {
    for (size_t i = width; i > 0; --i) out.push_back(bytes[i - 1]);
  }
}

void AppendHeader(bool big_endian_host, uint16_t tag, uint64_t payload_length, TaggedBytes& out) {
  // Checked before anything is appended, so a payload that is too long throws with `out`
  // unchanged.
  const uint32_t length = CheckedPayloadLength(payload_length);
  AppendU16(big_endian_host, tag, out);
  AppendU32(big_endian_host, static_cast<int32_t>(length), out);
}

// Vectors of numbers: the header, then every element in its own big-endian bytes.
template <typename T>
void WriteNumberVectorField(bool big_endian_host, uint16_t tag, const std::vector<T>& value,
                            TaggedBytes& out) {
  // The length counts bytes, not elements: three int32_t values give 12. An empty vector still
  // writes its header, with length 0.
  AppendHeader(big_endian_host, tag, uint64_t(value.size()) * sizeof(T), out);
  out.reserve(out.size() + value.size() * sizeof(T));
  for (const T& element : value) AppendNumber(big_endian_host, &element, sizeof(T), out);
}

}  // namespace

bool HostIsBigEndian() {
  // The byte at the lowest address is 01 on a big-endian host and 02 on a little-endian one.
  const uint16_t probe = 0x0102;
  uint8_t first = 0;
  std::memcpy(&first, &probe, 1);
  return first == 0x01;
}

// Takes 64 bits so that an oversized count reaches the comparison whole instead of wrapping to a
// small, acceptable one.
uint32_t CheckedPayloadLength(uint64_t byte_count) {
  if (byte_count > tagged::kMaxPayloadLength) {
    throw std::length_error("tagged field: payload of 2 GiB or more cannot be stored");
  }
  return static_cast<uint32_t>(byte_count);
}

void AppendU16(bool big_endian_host, int value, TaggedBytes& out) {
  // Keeps the low 16 bits only: -1 is stored as 0xFFFF and 65537 as 1.
  const uint16_t low_bits = static_cast<uint16_t>(value);
  AppendNumber(big_endian_host, &low_bits, 2, out);
}

void AppendU32(bool big_endian_host, int32_t value, TaggedBytes& out) {
  AppendNumber(big_endian_host, &value, 4, out);
}

void AppendF32(bool big_endian_host, float value, TaggedBytes& out) {
  AppendNumber(big_endian_host, &value, 4, out);
}

void AppendF64(bool big_endian_host, double value, TaggedBytes& out) {
  AppendNumber(big_endian_host, &value, 8, out);
}

void AppendU64(bool big_endian_host, uint64_t value, TaggedBytes& out) {
  AppendNumber(big_endian_host, &value, 8, out);
}

void WriteStringField(bool big_endian_host, uint16_t tag, const std::string& value,
                      TaggedBytes& out) {
  // The length in the header is the only mark of where the text ends; no terminator is written.
  AppendHeader(big_endian_host, tag, value.size(), out);
  out.insert(out.end(), value.begin(), value.end());
}

void WriteBytesField(bool big_endian_host, uint16_t tag, const TaggedBytes& value,
                     TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, value.size(), out);
  out.insert(out.end(), value.begin(), value.end());
}

void WriteByteField(bool big_endian_host, uint16_t tag, uint8_t value, TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, 1, out);
  out.push_back(value);
}

void WriteU32Field(bool big_endian_host, uint16_t tag, int32_t value, TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, 4, out);
  AppendU32(big_endian_host, value, out);
}

void WriteF64Field(bool big_endian_host, uint16_t tag, double value, TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, 8, out);
  AppendF64(big_endian_host, value, out);
}

void WriteU64Field(bool big_endian_host, uint16_t tag, uint64_t value, TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, 8, out);
  AppendU64(big_endian_host, value, out);
}

void WriteByteVectorField(bool big_endian_host, uint16_t tag, const std::vector<uint8_t>& value,
                          TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, value.size(), out);
  out.insert(out.end(), value.begin(), value.end());
}

void WriteByteVectorField(bool big_endian_host, uint16_t tag, const std::vector<int8_t>& value,
                          TaggedBytes& out) {
  AppendHeader(big_endian_host, tag, value.size(), out);
  // The cast keeps the bit pattern, so -1 is stored as 255.
  for (int8_t element : value) out.push_back(static_cast<uint8_t>(element));
}

void WriteU16VectorField(bool big_endian_host, uint16_t tag, const std::vector<int16_t>& value,
                         TaggedBytes& out) {
  WriteNumberVectorField(big_endian_host, tag, value, out);
}

void WriteU32VectorField(bool big_endian_host, uint16_t tag, const std::vector<int32_t>& value,
                         TaggedBytes& out) {
  WriteNumberVectorField(big_endian_host, tag, value, out);
}

void WriteF32VectorField(bool big_endian_host, uint16_t tag, const std::vector<float>& value,
                         TaggedBytes& out) {
  WriteNumberVectorField(big_endian_host, tag, value, out);
}

void WriteF64VectorField(bool big_endian_host, uint16_t tag, const std::vector<double>& value,
                         TaggedBytes& out) {
  WriteNumberVectorField(big_endian_host, tag, value, out);
}

void WriteU64VectorField(bool big_endian_host, uint16_t tag, const std::vector<uint64_t>& value,
                         TaggedBytes& out) {
  WriteNumberVectorField(big_endian_host, tag, value, out);
}

void WriteListField(bool big_endian_host, uint16_t tag, const std::vector<TaggedBytes>& entries,
                    TaggedBytes& out) {
  // An empty list leaves no field at all, unlike an empty vector or string, so its tag is simply
  // absent from the stream.
  if (entries.empty()) return;
  // Entries are gathered apart because the field header needs their total size. Each has a
  // four-byte length in front but no tag: entries of 3 and 5 bytes make a payload of 7 + 9 = 16
  // bytes.
  TaggedBytes list;
  for (const TaggedBytes& entry : entries) {
    AppendU32(big_endian_host, static_cast<int32_t>(CheckedPayloadLength(entry.size())), list);
    list.insert(list.end(), entry.begin(), entry.end());
  }
  WriteBytesField(big_endian_host, tag, list, out);
}

void CheckReadRange(const TaggedBytes& buffer, uint64_t length, int32_t position) {
  // The order of the tests matters: once the position is known to lie within the buffer, the
  // subtraction cannot wrap. Comparing the length with the remaining bytes also avoids a sum that
  // could overflow. Reading zero bytes exactly at the end is allowed.
  if (position < 0 || uint64_t(position) > buffer.size() ||
      length > buffer.size() - uint64_t(position)) {
    throw std::out_of_range("tagged field: read past the end of the data");
  }
}

int32_t ReadFieldHeader(bool big_endian_host, const TaggedBytes& buffer, int32_t position,
                        uint16_t& tag, uint32_t& length) {
  // Covers the header alone; whether the payload fits is left to whoever reads it. The returned
  // position is the payload's first byte.
  CheckReadRange(buffer, tagged::kFieldHeaderSize, position);
  uint16_t read_tag = 0;
  uint32_t read_length = 0;
  tagged::CopyNumber(big_endian_host, buffer.data() + position, 2, &read_tag);
  tagged::CopyNumber(big_endian_host, buffer.data() + position + 2, 4, &read_length);
  tag = read_tag;
  length = read_length;
  return position + tagged::kFieldHeaderSize;
}

void ReadFieldStream(const TaggedBytes& buffer,
                     const std::function<int32_t(const TaggedFieldView&)>& handle_field) {
  const bool big_endian_host = HostIsBigEndian();
  // This limit lets every position inside the buffer fit the int32_t that the header reader takes.
  if (buffer.size() > tagged::kMaxPayloadLength) {
    throw std::out_of_range("tagged field: stream of 2 GiB or more");
  }
  int64_t position = 0;
  // Leftover bytes too few for a header make ReadFieldHeader throw instead of being ignored.
  while (position < int64_t(buffer.size())) {
    TaggedFieldView field;
    field.start = ReadFieldHeader(big_endian_host, buffer, static_cast<int32_t>(position),
                                  field.tag, field.length);
    // The handler either returns the position to go on from, which must lie beyond this field's
    // start for the walk to advance, or kSkipField to continue at the field's end.
    const int32_t next = handle_field(field);
    position = next == kSkipField ? field.End() : next;
  }
}

namespace {

// Appends what the buffer holds of the payload, then reports a payload that ran past the end.
template <typename Destination>
int32_t AppendPayload(const TaggedBytes& buffer, uint32_t length, int32_t position,
                      Destination& destination) {
  if (position < 0) throw std::out_of_range("tagged field: negative position");
  // A position at or past the end counts as zero bytes available. In a 10-byte buffer, a length of
  // 5 at position 8 appends two bytes and then throws, so the destination keeps the partial
  // payload.
  const uint64_t available =
      uint64_t(position) < buffer.size() ? buffer.size() - uint64_t(position) : 0;
  const uint64_t taken = std::min<uint64_t>(length, available);
  // Limited to the buffer's size because forming an iterator beyond the end is undefined, even if
  // nothing is read through it.
  const auto first =
      buffer.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(position, buffer.size()));
  destination.insert(destination.end(), first, first + static_cast<ptrdiff_t>(taken));
  if (taken < length) throw std::out_of_range("tagged field: payload runs past the end");
  return position + static_cast<int32_t>(length);
}

}  // namespace

// Adds to whatever `value` already holds, so pass an empty string to get this payload alone.
int32_t ReadStringValue(const TaggedBytes& buffer, uint32_t length, int32_t position,
                        std::string& value) {
  return AppendPayload(buffer, length, position, value);
}

int32_t ReadBytesValue(const TaggedBytes& buffer, uint32_t length, int32_t position,
                       TaggedBytes& value) {
  return AppendPayload(buffer, length, position, value);
}
