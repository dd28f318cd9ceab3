#pragma once
// The update check's request and reply, as tagged fields before sealing (path "px/u").
// Plain values that live for one check on the thread that runs it.
#include <string>

#include "formats/tagged/TaggedField.h"

struct UpdateCheckRequest {
  // UTF-8 texts; an empty one is left out of the message altogether.
  std::string version;           // tag 1: "major.minor.patch"
  std::string os;                // tag 2: the operating-system family word
  std::string os_name;           // tag 3: the operating system's name and family suffix
  std::string cpu_architecture;  // tag 4: what the program was built for
  std::string csproduct_uuid;    // tag 5: the machine's (hashed) identifier
  std::string build_os;          // tag 6: the build's platform tag
  std::string language;          // tag 9: the interface language's name

  // The non-empty members as string fields, by rising tag, with nothing around them.
  TaggedBytes Encode() const;
};

struct UpdateCheckReply {
  bool update_available = false;  // tag 1: the last byte of the payload, non-zero is true
  std::string download_url;       // tag 2
  std::string extra_text;         // tag 3: kept, read by nothing
  std::string message;            // tag 4: the service's words for the user

  // Resets the reply, then reads the opened reply's fields in any order: a repeated text tag
  // appends, a repeated tag 1 replaces, other tags are passed over. A reply whose fields do
  // not end exactly at its end (cut or damaged) returns false and leaves the reply reset, so
  // nothing of it is used. Never reads outside the bytes and never throws for bad input.
  static bool Decode(UpdateCheckReply& reply, const TaggedBytes& plaintext);
};
