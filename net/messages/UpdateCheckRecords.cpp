/*
 * Encodes the update question as tagged fields and decodes the service's answer. Decode has
 * QuietFieldWalk call back per field and fills the reply as it goes, so members are set before the
 * walk is known to succeed. The walk's result then decides whether they stay.
 */
#include "net/messages/UpdateCheckRecords.h"

#include "formats/project/QuietFieldWalk.h"
#include "net/messages/RecordFields.h"

TaggedBytes UpdateCheckRequest::Encode() const {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteTextIfAny(big_endian_host, 1, version, out);
  WriteTextIfAny(big_endian_host, 2, os, out);
  WriteTextIfAny(big_endian_host, 3, os_name, out);
  WriteTextIfAny(big_endian_host, 4, cpu_architecture, out);
  WriteTextIfAny(big_endian_host, 5, csproduct_uuid, out);
  WriteTextIfAny(big_endian_host, 6, build_os, out);
  WriteTextIfAny(big_endian_host, 9, language, out);
  return out;
}

bool UpdateCheckReply::Decode(UpdateCheckReply& reply, const TaggedBytes& plaintext) {
  reply = UpdateCheckReply();
  QuietFieldWalk walk(plaintext);
  const bool whole = walk.Run([&](const TaggedFieldView& field) {
    switch (field.tag) {
      // A payload of 00 00 00 01 gives true, 01 00 gives false, and an empty one leaves the flag
      // as it stood.
      case 1:
        // Read as a big-endian number of any width: its least significant byte decides.
        if (field.length > 0) reply.update_available = plaintext[size_t(field.End()) - 1] != 0;
        return QuietFieldWalk::Skip(field);
      case 2:
        return walk.Text(field, reply.download_url);
      case 3:
        return walk.Text(field, reply.extra_text);
      case 4:
        return walk.Text(field, reply.message);
      default:
        return QuietFieldWalk::Skip(field);
    }
  });
  // Without this second reset, a cut late in the reply would leave the texts of earlier fields
  // behind.
  if (!whole) reply = UpdateCheckReply();
  return whole;
}
