/*
 * Reads a project's song range and audio shape from the first bytes of its file, without decoding
 * any audio. The path variant reads one block and hands it to the byte variant, which walks the
 * tagged fields into a scratch record and marks each number it gets in a bit mask. The result is
 * filled only when all six bits are set and the values pass the checks.
 */
#include "formats/project/ProjectSongHeader.h"

#include <QFile>

#include "formats/project/ProjectFileLimits.h"
#include "formats/project/QuietFieldWalk.h"

namespace {

// The tagged layouts whose file is one field stream from its first byte.
constexpr int32_t kFirstTaggedFileVersion = 8;
constexpr int32_t kLastTaggedFileVersion = 9;

}  // namespace

ProjectSongHeader ReadProjectSongHeader(const TaggedBytes& leading_bytes) {
  PvxdRecord record;
  unsigned seen = 0;
  constexpr unsigned kAll = (1u << 1) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8);
  QuietFieldWalk walk(leading_bytes);
  // A field cut off by the end of the bytes (the audio stream, as a rule) ends the walk.
  walk.Run([&](const TaggedFieldView& field) -> int32_t {
    // A number of another width leaves its bit clear, so the header stays unknown whatever the
    // walk makes of the field.
    const auto take = [&](auto& value) {
      if (field.length == sizeof(value)) seen |= 1u << field.tag;
      return walk.Scalar(field, value);
    };
    int32_t next = QuietFieldWalk::kStop;
    switch (field.tag) {
      case 1: next = take(record.version); break;
      case 4: next = take(record.start_time); break;
      case 5: next = take(record.stop_time); break;
      case 6: next = take(record.sample_rate); break;
      case 7: next = take(record.channel_count); break;
      case 8: next = take(record.frame_count); break;
      default: next = QuietFieldWalk::Skip(field);
    }
    // Stops at the sixth number, so the audio stream behind them is not walked.
    return seen == kAll ? QuietFieldWalk::kStop : next;
  });
  ProjectSongHeader header;
  if (seen != kAll || record.version < kFirstTaggedFileVersion ||
      record.version > kLastTaggedFileVersion || !project_limits::AudioHeaderSound(record))
    return header;
  header.known = true;
  header.start_time = record.start_time;
  header.stop_time = record.stop_time;
  header.sample_rate = record.sample_rate;
  header.channel_count = record.channel_count;
  header.frame_count = record.frame_count;
  return header;
}

ProjectSongHeader ReadProjectSongHeaderOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A shorter file simply gives fewer bytes; whether they are enough is decided by the walk.
  const QByteArray leading = file.read(kProjectSongHeaderBytes);
  return ReadProjectSongHeader(TaggedBytes(leading.begin(), leading.end()));
}
