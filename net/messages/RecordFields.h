#pragma once
// Field writing shared by the request records: an empty text is left out of the record, as
// the service reads a missing field as empty.
#include <cstdint>
#include <string>

#include "formats/tagged/TaggedField.h"

inline void WriteTextIfAny(bool big_endian_host, uint16_t tag, const std::string& text,
                           TaggedBytes& out) {
  if (!text.empty()) WriteStringField(big_endian_host, tag, text, out);
}
