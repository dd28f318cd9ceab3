// Pvxd::FillRecord: what a project file holds, converted from the job.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <system_error>
#include <unordered_map>

#include "engine/audio/OggVorbisEncode.h"
#include "formats/project/Pvxd.h"
#include "model/tables/AppVersion.h"
#include "model/util/InterleaveToInt16.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr float kVorbisQuality = 3.0f;  // above 1.0: the encoder's highest VBR quality

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The rate a project record stores: out-of-range rates cannot come from decoding; clamped
// only to keep the conversion defined.
int32_t RecordRate(double sample_rate) {
  // The fraction is dropped: 44100.7 gives 44100. NaN, infinity and magnitudes from 2.1e9 up give
  // 0, because converting a double that does not fit int32_t is undefined.
  return std::isfinite(sample_rate) && std::fabs(sample_rate) < 2.1e9 ? int32_t(sample_rate) : 0;
}

// The job's audio as the project stores it: its channels, or their mono mix.
bool EncodeJobAudio(const TranscriptionJob& job, bool mono, const std::atomic<bool>* stop,
                    std::vector<uint8_t>& out) {
  const int32_t rate = RecordRate(job.sample_rate);
  // Negative counts become 0 before the cast, which would otherwise make them huge.
  const size_t frame_count = size_t(std::max(job.frame_count, 0));
  if (mono) {
    std::vector<int16_t> samples;
    ToInt16(job.mono, samples);
    return EncodeOggVorbis(samples.data(), std::min(frame_count, samples.size()), 1, rate,
                           kVorbisQuality, out, stop);
  }
  if (job.channel_count < 1) return false;
  // Never read past the samples, whatever frame_count claims.
  const size_t frames = std::min(frame_count, job.samples.size() / size_t(job.channel_count));
  return EncodeOggVorbis(job.samples.data(), frames, job.channel_count, rate, kVorbisQuality, out,
                         stop);
}

// The project keeps one compressed stream: a job opened from a project writes that stream
// back unchanged instead of compressing its samples again, and one encoded beside the
// analysis is taken as it is when it holds the channels asked for.
bool FillAudio(const TranscriptionJob& job, PvxdRecord& record) {
  // Load empties encoded_audio when the job's rate, channels or frames no longer match the stream,
  // so bytes it left here agree with the record's other audio fields. mono_audio is not consulted
  // for them.
  if (!job.encoded_audio.empty()) {
    record.audio_bytes = job.encoded_audio;
    record.channel_count = job.channel_count;
    return true;
  }
  // Must describe the stream that is stored: the mono mix of a stereo job is written as 1 channel.
  record.channel_count = job.mono_audio ? 1 : job.channel_count;
  if (job.early_audio.valid() && job.early_audio_mono == job.mono_audio) {
    // Waits here until the encoding thread is done. The future is a shared one, so a later save
    // can read the same bytes again.
    const std::vector<uint8_t>& early = job.early_audio.get();
    // Empty stands for an encoding that failed or was stopped; the audio is then encoded below,
    // without a stop flag.
    if (!early.empty()) {
      record.audio_bytes = early;
      return true;
    }
  }
  return EncodeJobAudio(job, job.mono_audio, nullptr, record.audio_bytes);
}

// One byte per magnitude, bin by bin: 255 * log2(1 + (x - min) / range), rounded half up.
void FillSpectrogram(const Spectrogram& s, int32_t byte_scale, PvxdRecord& record) {
  record.spectrogram_frames = s.frame_count;
  record.spectrogram_start = s.start_time;
  record.spectrogram_stop = s.stop_time;
  record.spectrogram_time_step = s.time_step;
  record.bins_per_key = s.bins_per_key;
  record.level_min = s.min_level;
  record.level_max = s.max_level;
  const float min = s.min_level;
  float range = s.max_level - s.min_level;
  // Must stay the same rule as in DecodeAmplitudes, which rebuilds the range from the stored
  // minimum and maximum. A flat spectrogram would otherwise divide by zero.
  if (!(range >= 1e-10f)) range = 1e-10f;
  const double ln2 = std::log(2.0);
  // The bytes hold no row ends, so the rows must all be as long as the first for DecodeAmplitudes
  // to put the values back in place.
  if (!s.data.empty()) record.spectrogram_bytes.resize(s.data.size() * s.data[0].size());
  size_t index = 0;
  for (const std::vector<float>& row : s.data) {
    for (float x : row) {
      if (index >= record.spectrogram_bytes.size()) break;  // rows longer than the first
      // With min 0 and max 10, the value 5 gives log2(1.5) = 0.585; times 255 that is 149.2, and
      // adding 0.5 and cutting the fraction makes 149. Values must lie between min_level and
      // max_level, where the maximum gives 255: a result that does not fit a byte has no defined
      // conversion.
      const float y = std::log((x - min) / range + 1.0f);
      const double v = double(y) / ln2 * double(byte_scale) + 0.5;
      record.spectrogram_bytes[index++] = uint8_t(v);
    }
  }
  record.low_percentile = s.low_percentile;
  record.high_percentile = s.high_percentile;
  record.low_level = s.low_level;
  record.high_level = s.high_level;
}

// The arrays run in parallel: index i means the same entry in each, so an entry must add one value
// to every array. BuildNotes reads them back by that index and splits notes from candidates by
// note_is_candidate.
void FillNotes(const std::vector<NoteEntry>& entries, PvxdRecord& record) {
  for (const NoteEntry& entry : entries) {
    const Note& note = entry.note;
    record.note_keys.push_back(int16_t(note.key));
    record.note_start_times.push_back(note.start_time);
    record.note_stop_times.push_back(note.stop_time);
    record.note_probabilities.push_back(note.probability);
    record.note_volumes.push_back(uint8_t(note.volume));
    record.note_is_candidate.push_back(entry.is_candidate ? 1 : 0);
    record.note_groups.push_back(int8_t(note.group));
    record.note_locked.push_back(note.locked ? 1 : 0);
    record.note_triplet_indices.push_back(int8_t(note.triplet_index));
    record.note_absorbed_candidate.push_back(note.absorbed_candidate ? 1 : 0);
  }
}

// One group per triplet held by notes of the note list, in the order of their first notes so
// that saving the same job twice gives the same bytes.
void FillTripletGroups(const std::vector<Note>& notes, PvxdRecord& record) {
  // Keyed by address: notes form one group when they share the same Triplet object, not when two
  // triplets have equal times. The map is only searched, so its order never reaches the file.
  std::unordered_map<const Triplet*, size_t> group_of;
  for (size_t i = 0; i < notes.size(); ++i) {
    const Triplet* triplet = notes[i].triplet.get();
    if (triplet == nullptr) continue;
    auto found = group_of.find(triplet);
    if (found == group_of.end()) {
      found = group_of.emplace(triplet, record.triplet_groups.size()).first;
      record.triplet_groups.emplace_back();
    }
    PvxdTripletGroup& group = record.triplet_groups[found->second];
    group.start_time = triplet->start_time;
    group.stop_time = triplet->stop_time;
    // A position in the note list, not in the note arrays of the record. RebuildTriplets applies
    // it to the notes left after candidates are split off, so AllNotes must give the notes in this
    // same order.
    group.note_indices.push_back(int32_t(i));
  }
}

void FillBeats(const std::vector<Beat>& beats, PvxdRecord& record) {
  for (const Beat& beat : beats) {
    record.beat_numbers.push_back(beat.number);
    record.beat_times_float.push_back(float(beat.time));
    record.beat_times.push_back(beat.time);
    record.beat_time_signature_tops.push_back(beat.time_signature_top);
    record.beat_time_signature_bottoms.push_back(beat.time_signature_bottom);
    record.beat_tempos.push_back(beat.tempo);
    record.beat_keys.push_back(beat.key_signature);
  }
}

void FillSettings(const ExportSettings& e, PvxdRecord& record) {
  PvxdSheetSettings& sheet = record.sheet_settings;
  sheet.octave_shift = e.octave_shift;
  sheet.semitone_shift = e.semitone_shift;
  sheet.lowest_note_idx = e.lowest_note_idx;
  sheet.highest_note_idx = e.highest_note_idx;
  sheet.remove_notes_outside_range = e.remove_notes_outside_range;
  sheet.instrument = e.instrument;
  sheet.treble_clef_start_key_idx = e.treble_clef_start_key_idx;
  // Appends, as the note and beat lists do, so the record must be a fresh one: filling it twice
  // would double the entries.
  for (const auto& [group, staff] : e.staff_by_group) sheet.clef_map.push_back({group, staff});
  sheet.smallest_notes_per_quarter = e.smallest_notes_per_quarter;
  sheet.assign_clef_by_track = e.assign_clef_by_track;
  sheet.tablature = e.tablature;
  sheet.frets = e.frets;
  sheet.string_keys = e.string_keys;
  sheet.midi_program = e.midi_program;

  PvxdMidiSettings& midi = record.midi_settings;
  midi.midi_octave_shift = e.midi_octave_shift;
  midi.midi_semitone_shift = e.midi_semitone_shift;
  midi.midi_lowest_note_idx = e.midi_lowest_note_idx;
  midi.midi_highest_note_idx = e.midi_highest_note_idx;
  midi.midi_remove_notes_outside_range = e.midi_remove_notes_outside_range;
  midi.midi_instrument = e.midi_instrument;
  midi.midi_tempo = e.midi_tempo;
  midi.midi_use_rounded_timing = e.midi_use_rounded_timing;
  midi.midi_use_constant_midi_volume = e.midi_use_constant_midi_volume;
  midi.midi_constant_volume = e.midi_constant_volume;
}

}  // namespace

bool Pvxd::FillRecord(const std::shared_ptr<TranscriptionJob>& job_pointer, PvxdRecord& record) {
  // A reference of its own keeps the job alive through both halves, even if the caller's pointer
  // is reset meanwhile.
  const std::shared_ptr<TranscriptionJob> hold = job_pointer;
  FillEditedParts(*hold, record);
  return FillSoundParts(*hold, record);
}

// Leaves channel_count, the audio and the spectrogram to FillSoundParts, so a record with only
// this half is not ready to be written.
void Pvxd::FillEditedParts(const TranscriptionJob& job, PvxdRecord& record) const {
  record.version = current_version;
  record.created_version = job.creator_version;
  record.program_version = Utf8(VersionString());
  record.source_path = Utf8(job.source_path);
  record.title = Utf8(job.title);
  record.start_time = job.start_time;
  record.stop_time = job.stop_time;
  // The encoder's rate goes through the same conversion, because Load refuses a stream whose rate
  // differs from this field.
  record.sample_rate = RecordRate(job.sample_rate);
  record.frame_count = job.frame_count;
  record.whole_song = job.whole_song;
  record.view_centre_x = job.view_centre_x;
  record.view_centre_y = job.view_centre_y;
  record.time_zoom = job.time_zoom_fraction;
  record.key_zoom = job.key_zoom_fraction;
  record.volume_scale = job.volume_scale;
  FillNotes(job.AllNotes(), record);
  record.smallest_notes_per_quarter = job.note_data.SmallestNotesPerQuarter();
  FillTripletGroups(job.note_data.NotesCopy(), record);
  FillBeats(job.beats, record);
  record.beat_drag_count = job.beat_drag_count;
  record.measure_display_offset = job.measure_display_offset;
  FillSettings(job.export_settings, record);
}

bool Pvxd::FillSoundParts(const TranscriptionJob& job, PvxdRecord& record) const {
  // A failure is only passed on: the spectrogram is filled all the same, and the caller decides
  // what becomes of the record.
  const bool audio_encoded = FillAudio(job, record);
  if (!job.compact_project) FillSpectrogram(job.spectrogram, byte_scale, record);
  return audio_encoded;
}

void Pvxd::StartAudioEncoding(TranscriptionJob& job) {
  if (!job.encoded_audio.empty() || job.early_audio.valid()) return;
  // Must be set before the thread starts, which reads it. FillAudio compares it with mono_audio at
  // save time and passes over the early stream when the choice has changed.
  job.early_audio_mono = job.mono_audio;
  // The task borrows the job without owning it, so the job must outlive the task.
  const TranscriptionJob* source = &job;
  try {
    job.early_audio = std::async(std::launch::async, [source] {
                        std::vector<uint8_t> bytes;
                        // Drops partial output, since FillAudio takes any bytes it finds as a
                        // finished stream.
                        if (!EncodeJobAudio(*source, source->early_audio_mono, &source->cancelled, bytes))
                          bytes.clear();
                        return bytes;
                      }).share();
  } catch (const std::system_error&) {
    // No thread to be had: the project file encodes the audio itself when it is written.
  }
}
