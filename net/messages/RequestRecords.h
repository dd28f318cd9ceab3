#pragma once
// The request records of the crash report ("px/c"), the feedback message ("px/f") and the
// usage log ("px/r"), and the reader of the feedback reply. Plain values filled by their one
// sender, encoded once as tagged fields before sealing and dropped with the exchange. Encode
// writes the members in declaration order (not always tag order): a text only when it is
// not empty, a byte block and a number always. A member of 2 GiB or more cannot travel and
// makes Encode throw std::length_error.
#include <cstdint>
#include <string>

#include "formats/tagged/TaggedField.h"

struct CrashReportRecord {
  std::string version;           // tag 1
  std::string os;                // tag 2
  std::string os_name;           // tag 3
  std::string cpu_architecture;  // tag 4
  std::string machine_uuid;      // tag 5
  TaggedBytes previous_log;      // tag 7: the previous run's log file as stored on disk
  TaggedBytes minidump;          // tag 8: the whole dump file
  std::string platform_tag;      // tag 9
  TaggedBytes reserved;          // tag 6: nothing fills it; always the last field

  TaggedBytes Encode() const;
};

struct FeedbackRecord {
  std::string feedback;      // tag 1: as typed, untrimmed
  std::string email;         // tag 2: as typed, may be empty
  int32_t reserved = 0;      // tag 3: always sent, 4 bytes big-endian
  std::string machine_uuid;  // tag 4
  std::string version;       // tag 5
  std::string os_name;       // tag 6
  std::string platform_tag;  // tag 7
  std::string language;      // tag 11

  TaggedBytes Encode() const;
};

struct SessionLogRecord {
  std::string log_base64;      // tag 1: the run's in-memory log as Base64 text
  std::string version;         // tag 2
  std::string csproduct_uuid;  // tag 3
  std::string os;              // tag 4
  std::string build_os;        // tag 6

  TaggedBytes Encode() const;
};

// Replaces text with the payloads of the reply's tag-1 fields, joined in order; other tags
// are passed over. A tag-1 field that runs past the end of the reply returns false with text
// empty; a field of another tag running past the end, or fewer than six bytes left, end the
// reading with the text so far. Never reads outside the reply and never throws for bad input.
bool ReadFeedbackReply(std::string& text, const TaggedBytes& plaintext);
