/*
 * Saves a job to its project file and holds the small steps that the loaders share. Saving runs in
 * two halves: PrepareSave copies the edited state, then WritePrepared adds audio and spectrogram,
 * checks the finished record and writes it through an OutputFile, which every way out after Open
 * either cancels or commits. On the reading side the fail methods send their message before they
 * cancel the job, so a caller only has to return.
 */
#include "formats/project/Pvxd.h"

#include <cmath>
#include <stdexcept>

#include <QDataStream>
#include <QFile>
#include <QStringList>

#include "formats/project/ProjectFileLimits.h"
#include "model/util/PathText.h"
#include "model/util/OutputFile.h"
#include "model/job/TranscriptionJob.h"

Pvxd::Pvxd() = default;
Pvxd::~Pvxd() = default;

std::string Pvxd::Text(const TranscriptionJob& job, std::string partivox_strings::Strings::*key) {
  return (*job.strings.Get()).*key;
}

void Pvxd::Emit(const TranscriptionJob& job, std::string partivox_strings::Strings::*key) {
  emit Message(Text(job, key), false);
}

void Pvxd::EmitNotice(const TranscriptionJob& job, std::string partivox_strings::Strings::*key) {
  emit Notice(Text(job, key));
}

bool Pvxd::Save(const std::shared_ptr<TranscriptionJob>& job) {
  const std::shared_ptr<PvxdPendingSave> pending = PrepareSave(job);
  return pending && WritePrepared(*pending);
}

std::shared_ptr<PvxdPendingSave> Pvxd::PrepareSave(const std::shared_ptr<TranscriptionJob>& job) const {
  const QString path = job->output_paths[TranscriptionJob::kSlotProject];
  // A job without a project path gives no pending save, which Save turns into false.
  if (path.isEmpty()) return nullptr;
  auto pending = std::make_shared<PvxdPendingSave>();
  pending->path = path;
  pending->job = job;
  FillEditedParts(*job, pending->record);
  return pending;
}

bool Pvxd::WritePrepared(PvxdPendingSave& pending) {
  MakeParentFolders(QStringList{pending.path});
  // The old file is replaced only by a complete new one: a full disk or a failure while the
  // record is built leaves it as it was.
  OutputFile file(pending.path);
  if (!file.Open()) return false;
  // Sets the record's channel count as well, so the checks below must come after it.
  if (!FillSoundParts(*pending.job, pending.record)) {
    // A project without its audio could not be opened again; keep the old file instead.
    Emit(*pending.job, &partivox_strings::Strings::PVXD_WRITE_AUDIO_FAILED);
    file.Cancel();
    return false;
  }
  // Never a file that opening would refuse in place of one that opens: the reader's own checks.
  if (!project_limits::CurrentRecordWithinLimits(pending.record) ||
      !project_limits::StreamDeclaresRecordShape(pending.record)) {
    file.Cancel();
    return false;
  }
  const TaggedBytes bytes = WritePvxdRecord(pending.record);
  const qint64 size = qint64(bytes.size());
  if (file.Device().write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
    file.Cancel();
    return false;
  }
  return file.Commit();
}

bool Pvxd::OpenAndReadVersion(QFile& file, const std::shared_ptr<TranscriptionJob>& job) {
  if (!file.open(QIODevice::ReadOnly)) {
    Emit(*job, &partivox_strings::Strings::FILE_READ_FAILED);
    job->Cancel(job);
    return false;
  }
  // QDataStream reads big-endian unless told otherwise, which is the byte order of the leading
  // value.
  QDataStream stream(&file);
  qint32 leading = 0;
  stream >> leading;
  // A file under four bytes becomes version 0, which Load sends to LoadOldFormat.
  file_version = stream.status() == QDataStream::Ok ? leading : 0;
  return true;
}

void Pvxd::FailInvalidFormat(const std::shared_ptr<TranscriptionJob>& job) {
  Emit(*job, &partivox_strings::Strings::PVXD_READ_INVALID_FORMAT);
  job->Cancel(job);
}

bool Pvxd::FailUnsupportedRate(int64_t sample_rate, const std::shared_ptr<TranscriptionJob>& job) {
  // False means that nothing was reported and the caller goes on.
  if (sample_rate <= project_limits::kHighestSampleRate) return false;
  Emit(*job, &partivox_strings::Strings::INVALID_SAMPLE_RATE);
  job->Cancel(job);
  return true;
}

void Pvxd::DecodeAmplitudes(int32_t rows, int32_t columns, const std::vector<uint8_t>& bytes,
                            float min, float max, std::vector<std::vector<float>>& out) const {
  float range = max - min;
  // Written as a negation so that a NaN range is replaced too, not just a flat or negative one.
  if (!(range >= 1e-10f)) range = 1e-10f;
  // Scales byte b so that exp gives 2^(b/255). With min 0 and max 10, byte 0 gives 0, byte 149
  // about 4.99 and byte 255 gives 10.
  const double factor = std::log(2.0) / byte_scale;
  // A negative count would become a huge size_t in the resize calls.
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  out.resize(size_t(rows));
  for (std::vector<float>& row : out) row.resize(size_t(columns));
  size_t index = 0;
  for (std::vector<float>& row : out) {
    for (float& value : row) {
      const uint8_t b = bytes.at(index++);  // too few bytes: out_of_range, nothing read beyond
      value = float((std::exp(b * factor) - 1.0) * double(range) + double(min));
    }
  }
}
