/*
 * Turns filled request records into bytes for sealing and takes the text out of an opened feedback
 * reply. An Encode asks for the host's byte order once and passes it to writers that append to one
 * local buffer, so the order of the calls is the order on the wire. ReadFeedbackReply walks the
 * same layout from header to header and shares no state with the encoders.
 */
#include "net/messages/RequestRecords.h"

#include "net/messages/RecordFields.h"

TaggedBytes CrashReportRecord::Encode() const {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteTextIfAny(big_endian_host, 1, version, out);
  WriteTextIfAny(big_endian_host, 2, os, out);
  WriteTextIfAny(big_endian_host, 3, os_name, out);
  WriteTextIfAny(big_endian_host, 4, cpu_architecture, out);
  WriteTextIfAny(big_endian_host, 5, machine_uuid, out);
  WriteBytesField(big_endian_host, 7, previous_log, out);
  WriteBytesField(big_endian_host, 8, minidump, out);
  WriteTextIfAny(big_endian_host, 9, platform_tag, out);
  WriteBytesField(big_endian_host, 6, reserved, out);
  return out;
}

TaggedBytes FeedbackRecord::Encode() const {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteTextIfAny(big_endian_host, 1, feedback, out);
  WriteTextIfAny(big_endian_host, 2, email, out);
  WriteU32Field(big_endian_host, 3, reserved, out);
  WriteTextIfAny(big_endian_host, 4, machine_uuid, out);
  WriteTextIfAny(big_endian_host, 5, version, out);
  WriteTextIfAny(big_endian_host, 6, os_name, out);
  WriteTextIfAny(big_endian_host, 7, platform_tag, out);
  WriteTextIfAny(big_endian_host, 11, language, out);
  return out;
}

TaggedBytes SessionLogRecord::Encode() const {
  const bool big_endian_host = HostIsBigEndian();
  TaggedBytes out;
  WriteTextIfAny(big_endian_host, 1, log_base64, out);
  WriteTextIfAny(big_endian_host, 2, version, out);
  WriteTextIfAny(big_endian_host, 3, csproduct_uuid, out);
  WriteTextIfAny(big_endian_host, 4, os, out);
  WriteTextIfAny(big_endian_host, 6, build_os, out);
  return out;
}

bool ReadFeedbackReply(std::string& text, const TaggedBytes& plaintext) {
  text.clear();
  const uint64_t size = plaintext.size();
  // Positions are narrowed to int32_t for the field readers, so an over-long reply is turned away
  // before the first cast.
  if (size > tagged::kMaxPayloadLength) return false;
  const bool big_endian_host = HostIsBigEndian();
  uint64_t position = 0;
  // Only a cut text makes the reply unusable: the service took the feedback either way, and
  // refusing a reply for a stray field would have the user send it a second time.
  while (size - position >= uint64_t(tagged::kFieldHeaderSize)) {
    uint16_t tag = 0;
    uint32_t length = 0;
    const int32_t start = ReadFieldHeader(big_endian_host, plaintext, int32_t(position), tag, length);
    // start lies just past a header the loop condition has made sure of, so the subtraction cannot
    // wrap. With 20 bytes in all, start 6 and length 15, 15 > 14 marks the field as cut.
    if (length > size - uint64_t(start)) {
      if (tag != 1) return true;
      // Earlier tag-1 fields may already have added text, which must not outlive a false result.
      text.clear();
      return false;
    }
    if (tag == 1) ReadStringValue(plaintext, length, start, text);
    position = uint64_t(start) + length;
  }
  return true;
}
