/*
 * Turns the untagged integer stream of an early project file into an EarlyProject, then applies
 * the shared project limits to it. Nothing in the stream names a field, so the order and width of
 * the reads are the format, and each helper must consume exactly its own item. A read that does
 * not fit marks the reader failed and the following ones give zeros, so failure is looked at
 * before a count sizes memory and once more after the last field. When the result is false, the
 * project may be partly filled.
 */
#include "formats/project/EarlyProjectFile.h"

#include <algorithm>

#include "formats/project/BigEndianReader.h"
#include "formats/project/ProjectFileLimits.h"

namespace {

constexpr double kMilli = 1000.0;
constexpr double kCenti = 100.0;
constexpr double kMicro = 1000000.0;
constexpr int32_t kLeastMeter = 3;

// An int32 byte count, then the bytes as UTF-8; a zero byte ends the text.
QString ReadText(BigEndianReader& in, int32_t& length) {
  length = in.Int32();
  // A zero or negative length gives empty text and does not fail the reader; a length beyond the
  // bytes left does fail it.
  if (length <= 0) return QString();
  std::vector<uint8_t> bytes;
  in.Bytes(length, bytes);
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), int(end - bytes.begin()));
}

double Seconds(BigEndianReader& in) { return in.Int32() / kMilli; }
float Millionths(BigEndianReader& in) { return float(double(in.UInt64()) / kMicro); }

bool ReadSpectrogram(BigEndianReader& in, EarlySpectrogram& s) {
  const int32_t expected_bins = in.Int32();
  const int32_t expected_frames = in.Int32();
  s.start_time = Seconds(in);
  s.stop_time = Seconds(in);
  s.time_step = Seconds(in);
  s.bins_per_key = in.Int32() / kMilli;
  int64_t bins = 0, frames = 0;
  // A range of 0 to 10 s stored with a step of 500 (0.5 s) and 3000 for bins_per_key (3.0) gives
  // 20 frames and 264 bins; the two stored counts must equal these.
  if (in.failed() || !project_limits::SpectrogramShape(s.start_time, s.stop_time, s.time_step,
                                                       s.bins_per_key, bins, frames)) {
    return false;
  }
  if (bins != expected_bins || frames != expected_frames) return false;
  in.Skip(bins, 4);
  s.min_level = Millionths(in);
  s.max_level = Millionths(in);
  // Both factors are below 2^31, so the 64-bit product cannot overflow, and Bytes compares it with
  // what remains before the vector grows.
  in.Bytes(bins * frames, s.bytes);
  s.low_percentile = float(in.Int32() / kMilli);
  s.high_percentile = float(in.Int32() / kMilli);
  s.low_level = Millionths(in);
  s.high_level = Millionths(in);
  return !in.failed();
}

bool ReadAudio(BigEndianReader& in, EarlyProject& p) {
  p.sample_rate = in.Int32();
  p.channel_count = in.Int32();
  p.frame_count = in.Int32();
  if (p.channel_count < 1 || p.channel_count > 2 || p.frame_count < 0) return false;
  if (p.sample_rate < project_limits::kLowestSampleRate ||
      p.sample_rate > project_limits::kHighestSampleRate ||
      !project_limits::ResampledAudioFits(p.frame_count, p.channel_count, p.sample_rate)) {
    return false;
  }
  // Must come before the planes are sized: otherwise a few header bytes could claim a frame count
  // that allocates far more than the file holds.
  if (!in.Holds(int64_t(p.channel_count) * p.frame_count, 2)) return false;
  p.planes.assign(size_t(p.channel_count), std::vector<float>(size_t(p.frame_count)));
  // Samples are stored channel after channel, not interleaved.
  for (std::vector<float>& plane : p.planes)
    for (float& value : plane) value = in.Int16();
  return true;
}

void ReadNotes(BigEndianReader& in, int32_t version, bool candidates, std::vector<Note>& out) {
  const int32_t count = in.Int32();
  // Bytes per entry, which must match the reads in the loop below. A note takes 12 up to version 3
  // (key, start, stop), 16 in version 4 (probability) and 20 from version 5 (volume); a candidate
  // takes 16, then 20.
  const int64_t width = candidates ? 16 + (version >= 5 ? 4 : 0)
                                   : 12 + (version >= 4 ? 4 : 0) + (version >= 5 ? 4 : 0);
  // Returns with out unchanged; the failure stays in the reader, and ReadEarlyProject meets it at
  // its next Holds.
  if (!in.Holds(count, width)) return;
  out.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    Note note;
    note.key = in.Int32();
    note.start_time = Seconds(in);
    if (candidates) {
      in.Int32();  // a stop that candidates never use
      note.probability = float(in.Int32() / kCenti);
    } else {
      note.stop_time = Seconds(in);
      if (version >= 4) note.probability = float(in.Int32() / kCenti);
    }
    if (version >= 5) note.volume = in.Int32();
    out.push_back(note);
  }
}

}  // namespace

int32_t EarlyMeter(const EarlyProject& project) {
  // A stored 0 with beats numbered up to 4 gives 4; numbers up to 2 give 3, the least meter that
  // BeatsCompletable takes.
  int32_t meter = std::max(project.meter, kLeastMeter);
  for (const Beat& beat : project.beats) meter = std::max(meter, beat.number);
  return meter;
}

bool ReadEarlyProject(const std::vector<uint8_t>& data, EarlyProject& p) {
  BigEndianReader in(data);
  p.version = in.Int32();
  p.title = ReadText(in, p.title_length);
  p.start_time = Seconds(in);
  p.stop_time = Seconds(in);
  if (!ReadAudio(in, p)) return false;

  p.spectrogram_count = in.Int32();
  if (p.spectrogram_count < 0) return false;
  // The count needs no check against the bytes left: the first spectrogram that does not fit ends
  // the loop.
  for (int32_t i = 0; i < p.spectrogram_count; ++i) {
    p.spectrograms.emplace_back();
    if (!ReadSpectrogram(in, p.spectrograms.back())) return false;
  }
  p.skipped_integer_count = in.Int32();
  in.Skip(p.skipped_integer_count, 4);
  p.has_volume_scale = p.version >= 5;
  if (p.has_volume_scale) p.volume_scale = in.Int32() / kMicro;
  ReadNotes(in, p.version, false, p.notes);
  ReadNotes(in, p.version, true, p.candidates);

  p.meter = in.Int32();
  const int32_t beat_count = in.Int32();
  if (!in.Holds(beat_count, 8)) return false;
  p.beats.reserve(size_t(beat_count));
  for (int32_t i = 0; i < beat_count; ++i) {
    // Read into a variable of its own because C++ leaves the evaluation order of function
    // arguments open, and the number precedes the time in the stream.
    const int32_t number = in.Int32();
    p.beats.emplace_back(number, Seconds(in));
  }
  if (p.version >= 3) {
    p.skipped_pair_count = in.Int32();
    in.Skip(p.skipped_pair_count, 8);
  }
  if (p.version >= 4) p.source_path = ReadText(in, p.source_path_length);
  if (in.failed()) return false;
  // What opens here must save as a file that opens again: the checks of today's files, and
  // beat numbers that count on from the beat before.
  if (!project_limits::RangeInOrder(p.start_time, p.stop_time)) return false;
  if (!project_limits::RangeOverTheAudio(p.start_time, p.stop_time, p.frame_count, p.sample_rate)) {
    return false;
  }
  if (!project_limits::BeatsCompletable(p.beats, EarlyMeter(p), p.start_time, p.stop_time)) return false;
  if (!project_limits::BeatsNearTheAudio(p.beats, p.start_time, p.stop_time)) return false;
  // Comes last because it rewrites numbers: BeatsCompletable has to see them as stored, to refuse
  // those outside 1 to the meter. The meter is worked out before the first number changes.
  project_limits::CountBeatsInOrder(p.beats, EarlyMeter(p));
  return true;
}
