// Pvxd::Load: project files of the current layout (versions 8 and 9).
#include <algorithm>
#include <cmath>

#include <QFile>

#include "engine/audio/AudioClip.h"
#include "formats/project/ProjectFileLimits.h"
#include "formats/project/Pvxd.h"
#include "formats/project/PvxdRecordParser.h"
#include "model/settings/Preferences.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int32_t kLastOldLayoutVersion = 7;
constexpr int32_t kOggVorbisCodec = 0;
constexpr qint64 kMaxFileSize = 0x7fffffff;
constexpr uint16_t kLastCurrentTag = 52;  // MIDI settings, always written last

// The notes and candidates of the record, each list in file order. Arrays were checked to
// back the note count; tags 55 and 56 may be short (older files).
void BuildNotes(const PvxdRecord& r, std::vector<Note>& notes, std::vector<Note>& candidates) {
  for (size_t i = 0; i < r.note_keys.size(); ++i) {
    Note note;
    note.key = r.note_keys[i];
    note.start_time = r.note_start_times[i];
    note.stop_time = r.note_stop_times[i];
    note.probability = r.note_probabilities[i];
    note.volume = r.note_volumes[i];
    // Groups and locks are either absent or as long as note_keys; a shorter array must have been
    // refused before this point.
    if (!r.note_groups.empty()) note.group = r.note_groups[i];
    if (!r.note_locked.empty()) note.locked = r.note_locked[i] != 0;
    if (i < r.note_triplet_indices.size()) note.triplet_index = r.note_triplet_indices[i];
    // Without a stored flag, a note counts as absorbed unless its probability is exactly
    // user_probability_.
    note.absorbed_candidate = i < r.note_absorbed_candidate.size()
                                  ? r.note_absorbed_candidate[i] != 0
                                  : !(note.probability == NoteData::user_probability_);
    (r.note_is_candidate[i] != 0 ? candidates : notes).push_back(note);
  }
}

// Which third of the triplet a note starts in, from its start time.
int32_t TripletThird(const Note& note, const Triplet& triplet) {
  // A triplet from 1.0 to 2.5 s in 3 parts has thirds of 0.5 s. A note at 1.45 s gives 0.9 + 0.5 =
  // 1.4, so third 1; one at 2.4 s gives 3.3, which the upper limit holds at 2.
  const double third = (triplet.stop_time - triplet.start_time) / triplet.part_count;
  double x = (note.start_time - triplet.start_time) / third + 0.5;
  // Catches NaN as well as notes before the triplet; the 1e9 cap below keeps the int32_t cast
  // defined.
  if (!(x > 0.0)) x = 0.0;
  return std::min(int32_t(std::min(x, 1e9)), triplet.part_count - 1);
}

// Works on the list before it goes to the job and looks positions up in note_data, so Load sets
// the beats and the smallest note value first.
void RebuildTriplets(const PvxdRecord& r, const NoteData& note_data, std::vector<Note>& notes) {
  for (const PvxdTripletGroup& group : r.triplet_groups) {
    const NotePosition start = note_data.PositionAtTime(group.start_time, 0);
    const NotePosition stop = note_data.PositionAtTime(group.stop_time, 1);
    auto triplet = std::make_shared<Triplet>(start, stop, NoteData::fine_steps_per_step_);
    if (!triplet->valid) continue;
    for (int32_t index : group.note_indices) {
      if (index < 0 || size_t(index) >= notes.size()) continue;
      Note& note = notes[size_t(index)];
      // The notes share one object, which is how FillTripletGroups finds them as one group on the
      // next save.
      note.triplet = triplet;
      // Only an index of -1 is worked out from the times; any other stored one is kept.
      if (note.triplet_index == -1) note.triplet_index = TripletThird(note, *triplet);
    }
  }
}

void ApplyExportSettings(const PvxdRecord& r, bool current, TranscriptionJob& job) {
  if (!current) {
    // Other layouts take the export settings of the preferences; without preferences the job's own
    // stay as they are.
    if (job.preferences) job.export_settings = job.preferences->export_settings;
    return;
  }
  ExportSettings& e = job.export_settings;
  const PvxdSheetSettings& sheet = r.sheet_settings;
  e.octave_shift = sheet.octave_shift;
  e.semitone_shift = sheet.semitone_shift;
  e.lowest_note_idx = sheet.lowest_note_idx;
  e.highest_note_idx = sheet.highest_note_idx;
  e.remove_notes_outside_range = sheet.remove_notes_outside_range;
  e.instrument = sheet.instrument;
  e.midi_program = std::max(sheet.midi_program, 1);
  e.treble_clef_start_key_idx = sheet.treble_clef_start_key_idx;
  // Writes into the map already in the job: groups the file does not name keep their staff, and a
  // repeated group takes its last entry.
  for (const PvxdClefMapEntry& entry : sheet.clef_map) e.staff_by_group[entry.group] = entry.staff;
  e.smallest_notes_per_quarter = sheet.smallest_notes_per_quarter;
  e.assign_clef_by_track = sheet.assign_clef_by_track;
  e.tablature = sheet.tablature;
  e.frets = sheet.frets;
  e.string_keys = sheet.string_keys;
  const PvxdMidiSettings& midi = r.midi_settings;
  e.midi_octave_shift = midi.midi_octave_shift;
  e.midi_semitone_shift = midi.midi_semitone_shift;
  e.midi_lowest_note_idx = midi.midi_lowest_note_idx;
  e.midi_highest_note_idx = midi.midi_highest_note_idx;
  e.midi_remove_notes_outside_range = midi.midi_remove_notes_outside_range;
  e.midi_instrument = midi.midi_instrument;
  e.midi_tempo = midi.midi_tempo;
  e.midi_use_rounded_timing = midi.midi_use_rounded_timing;
  e.midi_use_constant_midi_volume = midi.midi_use_constant_midi_volume;
  e.midi_constant_volume = midi.midi_constant_volume;
  // Comes last so that it covers every value just taken from the file.
  e.ClampToRanges();
}

}  // namespace

void Pvxd::Load(const QString& path, const std::shared_ptr<TranscriptionJob>& job) {
  job->find_notes = false;
  QFile file(path);
  if (!OpenAndReadVersion(file, job)) return;
  if (file_version <= kLastOldLayoutVersion) {
    file.close();
    LoadOldFormat(path, job);
    // Only a file that was read is said to be old: a damaged one says only that.
    if (!job->cancelled) EmitNotice(*job, &partivox_strings::Strings::PVXD_READ_OLDER_VERSION);
    return;
  }
  // Back to the start, since reading the version consumed four bytes and the parser needs the
  // whole stream. The size is checked before a buffer of that size is made.
  if (file.size() > kMaxFileSize || !file.seek(0)) {
    FailInvalidFormat(job);
    return;
  }
  TaggedBytes bytes(size_t(file.size()));
  const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size()));
  file.close();
  if (read != qint64(bytes.size())) {
    Emit(*job, &partivox_strings::Strings::FILE_READ_FAILED);
    job->Cancel(job);
    return;
  }
  PvxdRecord record;
  // A failed parse does not return yet: the version is looked at first, so a newer file is called
  // newer rather than damaged.
  bool complete = ParsePvxdRecord(record, bytes);
  if (record.version == current_version) {
    // Shows that the end of the file is there: one cut between two fields could otherwise look
    // whole. Version 8 is not held to this.
    complete = complete && project_limits::StreamHasTag(bytes, kLastCurrentTag);
  }
  // Frees the file's bytes before the audio is decoded, so that both are not in memory together.
  bytes = TaggedBytes();
  file_version = record.version;
  if (file_version > current_version) {
    job->Cancel(job);
    Emit(*job, &partivox_strings::Strings::PVXD_READ_NEWER_VERSION);
    return;
  }
  // Everything is checked before the job changes: a damaged file leaves a clean job behind.
  if (complete && FailUnsupportedRate(record.sample_rate, job)) return;
  // Changes the record, so the limits are checked on the spread times and RecordBeats later reads
  // the same ones.
  project_limits::SpreadBeatsAtOneTime(record);
  if (!complete || !project_limits::CurrentRecordWithinLimits(record)) {
    FailInvalidFormat(job);
    return;
  }
  if (FailShortOfMemory(record, job)) return;

  ApplyHeader(record, *job);
  job->view_centre_x = record.view_centre_x;
  job->view_centre_y = record.view_centre_y;
  job->time_zoom_fraction = record.time_zoom;
  job->key_zoom_fraction = record.key_zoom;

  AudioClip clip;
  // Other decode failures go on to the checks below, which compare what was decoded with what the
  // record promises.
  if (!clip.LoadFromMemory(kOggVorbisCodec, record.audio_bytes) && clip.allocation_failed) {
    FailOutOfMemory(job);
    return;
  }
  // Stereo with 441000 frames must decode to exactly 882000 samples. The product is formed in 64
  // bits because it can exceed int32_t.
  const int64_t expected = int64_t(record.channel_count) * record.frame_count;
  // The writer stores the rate its stream was encoded at; read at another rate the audio
  // would be resampled from the wrong one.
  const bool shape_matches = clip.samples.empty() || (clip.channel_count == record.channel_count &&
                                                      clip.sample_rate == record.sample_rate);
  if (int64_t(clip.samples.size()) != expected || !shape_matches) {
    FailInvalidFormat(job);
    return;
  }
  job->samples = std::move(clip.samples);
  job->encoded_audio = std::move(record.audio_bytes);
  job->duration = record.stop_time - record.start_time;
  job->whole_song = record.whole_song;
  // Needs the samples in the job and may cancel it; beats, notes and export settings are then not
  // applied.
  if (!FinishAudio(job)) return;
  // Audio that the audio step resampled or folded is no longer the stream's: a save
  // encodes it afresh, so the file it writes describes the stream it holds.
  if (job->sample_rate != record.sample_rate || job->channel_count != record.channel_count ||
      job->frame_count != record.frame_count) {
    job->encoded_audio.clear();
  }

  job->beats = project_limits::RecordBeats(record, true);
  job->beat_drag_count = record.beat_drag_count;
  job->measure_display_offset = project_limits::ClampMeasureDisplayOffset(record.measure_display_offset);
  // Runs after the beats and the offset are set; beats_ready follows once the measures are up to
  // date.
  job->beats_analyzer.UpdateMeasures();
  job->beats_ready = true;

  ApplySpectrogram(record, *job);
  job->volume_scale = record.volume_scale;

  std::vector<Note> notes, candidates;
  BuildNotes(record, notes, candidates);
  job->SetSmallestNotesPerQuarter(record.smallest_notes_per_quarter);
  RebuildTriplets(record, job->note_data, notes);
  // Candidates come first: both lists have the same type, so swapped arguments would still
  // compile.
  job->note_data.SetNotes(candidates, notes);
  job->notes_ready = true;
  ApplyExportSettings(record, file_version == current_version, *job);
  // Sent only here, after the last step that can refuse the file.
  if (file_version < current_version) EmitNotice(*job, &partivox_strings::Strings::PVXD_READ_OLDER_VERSION);
}
