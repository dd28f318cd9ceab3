// Pvxd::LoadOldFormat: project files of versions 6 and 7 (a version integer, then tagged
// fields with planar audio), and the hand-over of older ones.
#include <algorithm>

#include <QFile>

#include "engine/beats/CompleteBeatList.h"
#include "formats/project/ProjectFileLimits.h"
#include "formats/project/Pvxd.h"
#include "formats/project/PvxdRecordParser.h"
#include "model/util/InterleaveToInt16.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int32_t kFirstTaggedVersion = 6;
constexpr int32_t kLastTaggedVersion = 7;
constexpr int32_t kLeastBeatsPerMeasure = 3;
constexpr qint64 kMaxRecordSize = 0x7fffffff;

// Plane c of the stored audio is elements c * frames .. c * frames + frames - 1 of tag 9.
std::vector<std::vector<float>> AudioPlanes(const PvxdRecord& r) {
  std::vector<std::vector<float>> planes(size_t(r.channel_count));
  for (size_t c = 0; c < planes.size(); ++c) {
    const auto first = r.planar_samples.begin() + std::ptrdiff_t(c * size_t(r.frame_count));
    planes[c].assign(first, first + r.frame_count);
  }
  return planes;
}

// Notes get open stops and no groups, locks, triplets or flags: the old layout has none.
void BuildOldNotes(const PvxdRecord& r, std::vector<Note>& notes, std::vector<Note>& candidates) {
  for (size_t i = 0; i < r.note_keys.size(); ++i) {
    Note note;
    note.key = r.note_keys[i];
    note.start_time = r.note_start_times[i];
    note.stop_time = 0.0;
    note.probability = r.note_probabilities[i];
    note.volume = r.note_volumes[i];
    (r.note_is_candidate[i] != 0 ? candidates : notes).push_back(note);
  }
}

}  // namespace

void Pvxd::LoadOldFormat(const QString& path, const std::shared_ptr<TranscriptionJob>& job) {
  job->find_notes = false;
  QFile file(path);
  if (!OpenAndReadVersion(file, job)) return;
  if (file_version > kLastTaggedVersion) {
    FailInvalidFormat(job);
    return;
  }
  if (file_version < kFirstTaggedVersion) {
    file.close();
    LoadEarlyFormat(path, job);
    return;
  }
  const qint64 size = file.size() - 4;
  if (size > kMaxRecordSize) {
    FailInvalidFormat(job);
    return;
  }
  TaggedBytes bytes(size_t(size), 0);
  const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), size);
  file.close();
  if (read != size) {
    Emit(*job, &partivox_strings::Strings::FILE_READ_FAILED);
    job->Cancel(job);
    return;
  }
  PvxdRecord record;
  const bool complete = ParsePvxdRecord(record, bytes);
  bytes = TaggedBytes();
  // Everything is checked before the job changes: counts, audio size and beat order.
  if (complete && FailUnsupportedRate(record.sample_rate, job)) return;
  if (!complete || !project_limits::OldRecordWithinLimits(record)) {
    FailInvalidFormat(job);
    return;
  }

  ApplyHeader(record, *job);
  InterleaveToInt16(AudioPlanes(record), job->samples);
  record.planar_samples = std::vector<int16_t>();
  job->duration = record.stop_time - record.start_time;
  job->whole_song = record.whole_song;
  if (!FinishAudio(job)) return;

  job->beats = project_limits::RecordBeats(record, false);
  int32_t meter = kLeastBeatsPerMeasure;
  for (const Beat& beat : job->beats) meter = std::max(meter, beat.number);
  // Counted on from the beat before, as today's files must be, so that a skipped count does
  // not widen the measure.
  project_limits::CountBeatsInOrder(job->beats, meter);
  meter = kLeastBeatsPerMeasure;
  for (const Beat& beat : job->beats) meter = std::max(meter, beat.number);
  CompleteBeatList(meter, job->beats, job->start_time, job->stop_time);
  job->beat_drag_count = record.beat_drag_count;
  job->beats_analyzer.UpdateMeasures();
  job->beats_ready = true;

  ApplySpectrogram(record, *job);
  job->volume_scale = record.volume_scale;

  std::vector<Note> notes, candidates;
  BuildOldNotes(record, notes, candidates);
  job->note_data.SetNotes(candidates, notes);
  job->note_data.RemoveDuplicates();
  job->notes_ready = true;
}
