#include "formats/timebase/LeadIn.h"

#include <cmath>

#include "model/job/TranscriptionJob.h"

namespace {

// About half an hour of beats at the slowest tempos: a damaged file's note far before its
// first beat is left on that beat rather than bought with an unbounded beat list.
constexpr int kMaxLeadInBeats = 4096;

}  // namespace

LeadIn LeadInFor(const TranscriptionJob& job, const std::vector<Note>& notes,
                 int smallest_notes_per_quarter) {
  LeadIn lead_in;
  const std::vector<Beat>& beats = job.beats;
  const BeatsAnalyzer& analyzer = job.beats_analyzer;
  // A measure model of another list (not yet rebuilt) gives no grid to extend, and a list
  // that does not open on a downbeat no measure to put the added beats before.
  if (beats.size() < 2 || beats[0].number != 1 || analyzer.measures_.empty() ||
      analyzer.beat_tempos_.size() != beats.size())
    return lead_in;
  const double first = beats[0].time;
  const double interval = beats[1].time - first;
  const std::pair<int32_t, int32_t> signature = analyzer.TimeSignatureOfBeat(&beats[0]);
  if (!(interval > 0.0) || signature.first <= 0 || signature.second <= 0) return lead_in;

  double earliest = first;
  for (const Note& note : notes)
    if (std::isfinite(note.start_time) && note.start_time < earliest) earliest = note.start_time;
  const double steps_per_beat = std::max(1, smallest_notes_per_quarter) * 4.0 / signature.second;
  const double beats_needed = (first - earliest) / interval - 0.5 / steps_per_beat;
  if (!(beats_needed > 0.0) || beats_needed > kMaxLeadInBeats) return lead_in;

  lead_in.beats = int(std::ceil(beats_needed));
  lead_in.pickup_beats = lead_in.beats % signature.first;
  return lead_in;
}

std::shared_ptr<TranscriptionJob> JobWithLeadIn(const TranscriptionJob& job, const LeadIn& lead_in) {
  if (lead_in.beats <= 0 || job.beats.size() < 2) return nullptr;
  const Beat& first = job.beats[0];
  const double interval = job.beats[1].time - first.time;
  const std::pair<int32_t, int32_t> signature = job.beats_analyzer.TimeSignatureOfBeat(&first);
  const int top = signature.first;

  auto copy = std::make_shared<TranscriptionJob>(job.strings.provider(), job.preferences);
  copy->start_time = job.start_time;
  copy->stop_time = job.stop_time;
  copy->export_settings = job.export_settings;
  copy->title = job.title;
  copy->sheet_title = job.sheet_title;
  copy->output_paths = job.output_paths;

  std::vector<Beat> beats;
  beats.reserve(job.beats.size() + size_t(lead_in.beats));
  for (int i = 0; i < lead_in.beats; ++i) {
    // Counted from the first added beat: the pickup's beats, then whole measures.
    const int from_pickup = i - lead_in.pickup_beats;
    const int number = from_pickup < 0 ? i + 1 : from_pickup % top + 1;
    Beat beat(number, first.time - (lead_in.beats - i) * interval);
    if (i == 0) {
      beat.time_signature_top = lead_in.pickup_beats > 0 ? lead_in.pickup_beats : top;
      beat.time_signature_bottom = signature.second;
      beat.tempo = job.beats_analyzer.TempoOfBeat(&first);
      beat.key_signature = job.beats_analyzer.KeySignatureOfBeat(&first);
    } else if (from_pickup == 0) {
      beat.time_signature_top = top;  // the whole measures after the pickup
    }
    beats.push_back(beat);
  }
  beats.insert(beats.end(), job.beats.begin(), job.beats.end());
  // The job's first beat may leave values unchanged that its list took from itself.
  Beat& old_first = beats[size_t(lead_in.beats)];
  old_first.time_signature_top = top;
  old_first.time_signature_bottom = signature.second;
  copy->beats = std::move(beats);
  copy->beats_analyzer.UpdateMeasures();
  return copy;
}
