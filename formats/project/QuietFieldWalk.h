#pragma once
// Walks a field stream the way project files are read: a field or list entry that runs past
// the end of the data stops the walk quietly, keeping what was read before it, and a scalar
// of the wrong width is skipped. Run reports whether the walk, and every nested stream and list
// entry read on the way, reached its end, so a loader can tell the user a file is damaged.
// Never reads outside the data and never throws for malformed data; one walk per thread.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "formats/tagged/TaggedField.h"

class QuietFieldWalk {
 public:
  static constexpr int32_t kStop = -1;

  explicit QuietFieldWalk(const TaggedBytes& data);

  // Calls handle_field for each whole field in turn; it returns the position of the next field
  // or kStop. True when the walk and everything read through this walk reached their ends.
  bool Run(const std::function<int32_t(const TaggedFieldView&)>& handle_field);

  // Payload readers for handle_field; each returns the position of the next field. Fields
  // handed to handle_field lie wholly within the data.
  // Steps over a field; whole fields end within the data, so the position fits 32 bits.
  static int32_t Skip(const TaggedFieldView& field) { return static_cast<int32_t>(field.End()); }
  template <typename T>
  int32_t Scalar(const TaggedFieldView& field, T& destination) const {
    if (field.length == sizeof(T)) {
      ReadScalarValue(big_endian_host_, data_, field.length, field.start, destination);
    }
    return Skip(field);
  }
  template <typename T>
  int32_t Vector(const TaggedFieldView& field, std::vector<T>& destination) const {
    if constexpr (sizeof(T) == 8) {
      ReadU64VectorValue(big_endian_host_, data_, field.length, field.start, destination);
    } else {
      ReadVectorField(big_endian_host_, data_, field.length, field.start, destination);
    }
    return Skip(field);
  }
  int32_t Text(const TaggedFieldView& field, std::string& destination) const;
  int32_t Bytes(const TaggedFieldView& field, TaggedBytes& destination) const;

  // A nested record: read_nested gets a copy of the payload and returns whether its own walk
  // was complete. The walk goes on after the field whatever it found.
  int32_t Nested(const TaggedFieldView& field,
                 const std::function<bool(const TaggedBytes&)>& read_nested);

  // A list: for each entry (u32 length, then its own stream) read_entry gets a copy of the
  // entry's bytes and returns whether its walk was complete. Returns the position after the
  // last entry, or kStop when an entry's length or bytes run past the end of the data.
  int32_t List(const TaggedFieldView& field,
               const std::function<bool(const TaggedBytes&)>& read_entry);

 private:
  const TaggedBytes& data_;
  const bool big_endian_host_;
  bool inner_complete_ = true;
};
