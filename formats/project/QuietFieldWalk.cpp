/*
 * Moves through a byte buffer field by field: Run decodes a header, and the callback uses one of
 * the payload readers to store the value and learn the next position. A stop from List ends the
 * walk at once, while damage inside a nested stream only clears inner_complete_, so reading goes
 * on and Run returns false at the end. The callback must therefore use the readers of the walk
 * that is running.
 */
#include "formats/project/QuietFieldWalk.h"

// Keeps a reference to the data, so the buffer must outlive the walk.
QuietFieldWalk::QuietFieldWalk(const TaggedBytes& data)
    : data_(data), big_endian_host_(HostIsBigEndian()) {}

bool QuietFieldWalk::Run(const std::function<int32_t(const TaggedFieldView&)>& handle_field) {
  inner_complete_ = true;
  const uint64_t size = data_.size();
  // The casts of positions to int32_t rely on this limit.
  if (size > tagged::kMaxPayloadLength) return false;
  int64_t position = 0;
  while (uint64_t(position) < size) {
    if (size - uint64_t(position) < uint64_t(tagged::kFieldHeaderSize)) return false;
    TaggedFieldView field;
    field.start = ReadFieldHeader(big_endian_host_, data_, static_cast<int32_t>(position),
                                  field.tag, field.length);
    if (field.length > size - uint64_t(field.start)) return false;
    const int32_t next = handle_field(field);
    if (next == kStop) return false;
    position = next;
  }
  return inner_complete_;
}

int32_t QuietFieldWalk::Text(const TaggedFieldView& field, std::string& destination) const {
  return ReadStringValue(data_, field.length, field.start, destination);
}

int32_t QuietFieldWalk::Bytes(const TaggedFieldView& field, TaggedBytes& destination) const {
  return ReadBytesValue(data_, field.length, field.start, destination);
}

int32_t QuietFieldWalk::Nested(const TaggedFieldView& field,
                               const std::function<bool(const TaggedBytes&)>& read_nested) {
  TaggedBytes payload;
  ReadBytesValue(data_, field.length, field.start, payload);
  if (!read_nested(payload)) inner_complete_ = false;
  return Skip(field);
}

int32_t QuietFieldWalk::List(const TaggedFieldView& field,
                             const std::function<bool(const TaggedBytes&)>& read_entry) {
  const uint64_t size = data_.size();
  int32_t position = field.start;
  while (position < field.End()) {
    if (size - uint64_t(position) < 4) return kStop;
    uint32_t entry_length = 0;
    position = ReadScalarValue(big_endian_host_, data_, 4, position, entry_length);
    // An entry may reach past the list's end as long as it stays within the data.
    if (entry_length > size - uint64_t(position)) return kStop;
    TaggedBytes entry;
    position = ReadBytesValue(data_, entry_length, position, entry);
    if (!read_entry(entry)) inner_complete_ = false;
  }
  // This can lie past field.End(): if the list ends at 20 and its last entry has 6 bytes from 18,
  // the next field is read at 24.
  return position;
}
