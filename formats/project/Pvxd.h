#pragma once
// The project file (".pvxd"): saving a job as one tagged PvxdRecord, filling a record for the
// contribution upload, and loading files of every format version into a freshly made job.
// Made on the caller's stack for one operation and destroyed right after it; it takes no lock
// and reads the job without one, so the job must not be edited meanwhile. Problems go out as
// non-fatal Message signals on the calling thread; a rejected file also cancels the job. The
// note that a file read well was made by an older version goes out as a Notice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "formats/project/PvxdRecord.h"
#include "model/language/Strings.h"

class QFile;
class TranscriptionJob;

// A project save whose edited parts were copied (Pvxd::PrepareSave) and whose file is still
// to be written.
struct PvxdPendingSave {
  QString path;
  std::shared_ptr<TranscriptionJob> job;  // kept alive for its samples and spectrogram
  PvxdRecord record;
};

class Pvxd : public QObject {
  Q_OBJECT

 public:
  Pvxd();
  ~Pvxd() override;

  // Writes the job's project file (its project output path) through a temporary file that
  // replaces the old one only when everything was written. False when the file could not be
  // written, the audio could not be compressed or the record would not pass the reader's
  // checks; the old file is then kept as it was. The caller reports FILE_WRITE_FAILED with
  // the path.
  bool Save(const std::shared_ptr<TranscriptionJob>& job);
  // Save in two halves, so that the slow half can leave the editing thread. PrepareSave, on
  // the thread that edits the job, copies into the record what editing changes (notes,
  // beats, settings, view state) and the output path; WritePrepared, on any thread, adds
  // the audio stream and the spectrogram bytes, which editing never changes, and writes the
  // file as Save does. Edits made after PrepareSave go into the next save.
  std::shared_ptr<PvxdPendingSave> PrepareSave(const std::shared_ptr<TranscriptionJob>& job) const;
  bool WritePrepared(PvxdPendingSave& pending);
  // Fills a freshly made record from the job. False when the audio could not be compressed
  // (the record then has no audio and must not be stored as a project).
  bool FillRecord(const std::shared_ptr<TranscriptionJob>& job, PvxdRecord& record);
  // The two halves of FillRecord: what editing changes, then the audio and spectrogram
  // (false when the audio could not be compressed).
  void FillEditedParts(const TranscriptionJob& job, PvxdRecord& record) const;
  bool FillSoundParts(const TranscriptionJob& job, PvxdRecord& record) const;
  // Starts encoding the job's decoded audio for its project file on a thread of its own
  // (TranscriptionJob::early_audio), which FillRecord then waits for instead of encoding. Does
  // nothing for a job that keeps a stream from its project file or has one started already.
  // The samples must not change until the encoding ends; it stops when the job is cancelled.
  static void StartAudioEncoding(TranscriptionJob& job);

  // Reads a project file of any version into a job that has not been processed yet. Failure
  // shows as a message and a cancelled job; what was stored before the failure stays.
  void Load(const QString& path, const std::shared_ptr<TranscriptionJob>& job);
  // Files whose leading value is 7 or less: versions 6 and 7 here, 1 to 5 passed on.
  void LoadOldFormat(const QString& path, const std::shared_ptr<TranscriptionJob>& job);
  // Versions 1 to 5 (and 0 or negative leading values): a plain stream of big-endian integers.
  void LoadEarlyFormat(const QString& path, const std::shared_ptr<TranscriptionJob>& job);

  // Emits PVXD_READ_INVALID_FORMAT, then cancels the job (once).
  void FailInvalidFormat(const std::shared_ptr<TranscriptionJob>& job);
  // For a stored rate above any decoder's: INVALID_SAMPLE_RATE, the job cancelled, true.
  bool FailUnsupportedRate(int64_t sample_rate, const std::shared_ptr<TranscriptionJob>& job);

  // out = rows x columns magnitudes from the logarithmic bytes (bin by bin): byte b gives
  // (2^(b/255) - 1) * max(1e-10, max - min) + min. Throws std::out_of_range when bytes holds
  // fewer than rows x columns values.
  void DecodeAmplitudes(int32_t rows, int32_t columns, const std::vector<uint8_t>& bytes, float min,
                        float max, std::vector<std::vector<float>>& out) const;

  const int32_t current_version = 9;
  int32_t file_version = 0;  // of the file last read
  const int32_t byte_scale = 255;
  // Counts of the version 1 to 5 file being read.
  int32_t spectrogram_count = 0;
  int32_t skipped_integer_count = 0;
  int32_t note_count = 0;
  int32_t candidate_count = 0;
  int32_t beat_count = 0;
  int32_t title_length = 0;
  int32_t skipped_pair_count = 0;
  int32_t source_path_length = 0;
  const double centi_divisor = 100.0;
  const double milli_divisor = 1000.0;
  const double micro_divisor = 1000000.0;

 signals:
  void Message(std::string message, bool is_fatal_error = false);
  void Notice(std::string message);

 private:
  // The job's text for a language key (empty without a table).
  static std::string Text(const TranscriptionJob& job, std::string partivox_strings::Strings::*key);
  void Emit(const TranscriptionJob& job, std::string partivox_strings::Strings::*key);
  void EmitNotice(const TranscriptionJob& job, std::string partivox_strings::Strings::*key);

  // Opens the file and reads its leading big-endian int32 (0 when shorter) into file_version.
  // False, after FILE_READ_FAILED and a cancel, when the file cannot be opened.
  bool OpenAndReadVersion(QFile& file, const std::shared_ptr<TranscriptionJob>& job);
  // Shared steps of the tagged loaders (versions 6 to 9).
  void ApplyHeader(const PvxdRecord& record, TranscriptionJob& job) const;
  // Before the record's audio stream is decoded: where the song it holds cannot fit in the
  // memory available (job_memory), NOT_ENOUGH_MEMORY with its need and the samples it will
  // hold, the job cancelled, true. A decode short of memory says nothing of the file.
  bool FailShortOfMemory(const PvxdRecord& record, const std::shared_ptr<TranscriptionJob>& job);
  // OUT_OF_MEMORY for a decode whose allocation failed all the same, the job cancelled.
  void FailOutOfMemory(const std::shared_ptr<TranscriptionJob>& job);
  // Resampling, channel folding and the mono mix of the job's samples. False when the job
  // was cancelled (audio too short, audio-length mode).
  bool FinishAudio(const std::shared_ptr<TranscriptionJob>& job);
  // Fills the combined spectrogram from a record whose sizes were checked; nothing when the
  // record has no spectrogram (the job is then marked compact).
  void ApplySpectrogram(const PvxdRecord& record, TranscriptionJob& job) const;
};
