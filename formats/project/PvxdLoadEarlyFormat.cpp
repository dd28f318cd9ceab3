// Pvxd::LoadEarlyFormat: project files of versions 1 to 5.
#include <cmath>

#include <QFile>

#include "engine/notes/MusicAnalysis.h"
#include "engine/beats/CompleteBeatList.h"
#include "formats/project/EarlyProjectFile.h"
#include "formats/project/Pvxd.h"
#include "model/util/InterleaveToInt16.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr qint64 kMaxFileSize = 0x7fffffff;
constexpr int32_t kFirstBeatBottom = 4;

// Byte b gives min + range * (2^(b/255) - 1); a range of 0 counts as 1, as these files had it.
void ApplyEarlySpectrogram(const EarlySpectrogram& stored, int32_t byte_scale, Spectrogram& s) {
  s.Clear();
  s.time_step = stored.time_step;
  s.Init(stored.start_time, stored.stop_time, stored.bins_per_key);
  s.min_level = stored.min_level;
  s.max_level = stored.max_level;
  float range = stored.max_level - stored.min_level;
  if (range == 0.0f) range = 1.0f;
  const double factor = std::log(2.0) / byte_scale;
  size_t index = 0;
  for (std::vector<float>& row : s.data)
    for (float& value : row)
      value = float(stored.min_level + range * (std::exp(stored.bytes[index++] * factor) - 1.0));
  s.low_percentile = stored.low_percentile;
  s.high_percentile = stored.high_percentile;
  s.low_level = stored.low_level;
  s.high_level = stored.high_level;
  s.levels_known = true;
}

}  // namespace

void Pvxd::LoadEarlyFormat(const QString& path, const std::shared_ptr<TranscriptionJob>& job) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Emit(*job, &partivox_strings::Strings::FILE_READ_FAILED);
    job->Cancel(job);
    return;
  }
  if (file.size() > kMaxFileSize) {
    FailInvalidFormat(job);
    return;
  }
  const QByteArray contents = file.readAll();
  file.close();
  const std::vector<uint8_t> bytes(contents.begin(), contents.end());
  EarlyProject p;
  // The whole file is read and checked before the job changes: these files carry counts
  // and beat lists that nothing else vouches for.
  const bool sound = ReadEarlyProject(bytes, p);
  file_version = p.version;
  spectrogram_count = p.spectrogram_count;
  skipped_integer_count = p.skipped_integer_count;
  note_count = int32_t(p.notes.size());
  candidate_count = int32_t(p.candidates.size());
  beat_count = int32_t(p.beats.size());
  title_length = p.title_length;
  skipped_pair_count = p.skipped_pair_count;
  source_path_length = p.source_path_length;
  if (!sound) {
    FailInvalidFormat(job);
    return;
  }

  TranscriptionJob& j = *job;
  j.title = p.title;
  j.sheet_title = p.title;
  j.start_time = p.start_time;
  j.stop_time = p.stop_time;
  j.sample_rate = p.sample_rate;
  j.channel_count = p.channel_count;
  j.frame_count = p.frame_count;
  j.duration = double(p.frame_count) / double(p.sample_rate);
  InterleaveToInt16(p.planes, j.samples);
  p.planes.clear();
  if (!FinishAudio(job)) return;

  // Of several stored spectrograms the last one counts; with none the caller computes one.
  if (!p.spectrograms.empty()) {
    ApplyEarlySpectrogram(p.spectrograms.back(), byte_scale, j.spectrogram);
    j.gui_spectrograms.push_back(&j.spectrogram);
    j.spectrogram_ready = true;
  }
  if (p.has_volume_scale) j.volume_scale = p.volume_scale;

  const int32_t meter = EarlyMeter(p);
  j.beats = std::move(p.beats);
  CompleteBeatList(meter, j.beats, j.start_time, j.stop_time);
  j.beats.front().time_signature_top = meter;
  j.beats.front().time_signature_bottom = kFirstBeatBottom;
  j.beats_analyzer.UpdateMeasures();
  j.note_data.SetNotes(p.candidates, p.notes);
  j.note_data.RemoveDuplicates();
  // These files store no key or tempo: estimated from the notes and the first beat interval.
  MusicAnalysis analysis;
  analysis.Run(job);
  j.notes_ready = true;
  if (p.version >= 4) j.source_path = p.source_path;
}
