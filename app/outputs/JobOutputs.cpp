// The output writers of JobProcessor: spectrogram CSV, sheet music, project file, MIDI file
// and the PDF request, and the order in which a finished job writes them.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "app/language/LanguageStrings.h"
#include "app/outputs/SpectrogramCsv.h"
#include "app/processor/JobProcessor.h"
#include "engine/workers/CompletionFlag.h"
#include "formats/midi/MidiExport.h"
#include "formats/sheet/SheetMusic.h"
#include "formats/timebase/ExportGridNotes.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/util/PathText.h"
#include "model/util/OutputFile.h"

void JobProcessor::ReportWriteFailure(const QString& path) {
  emit Message(language_strings_->Snapshot()->FILE_WRITE_FAILED + path.toStdString(), false);
}

void JobProcessor::SaveOutputs(std::shared_ptr<TranscriptionJob> job) { WriteOutputs(job); }

bool JobProcessor::WriteOutputs(std::shared_ptr<TranscriptionJob> job) {
  const auto& paths = job->output_paths;
  if (!paths[TranscriptionJob::kSlotCsv].isEmpty()) WriteSpectrogramCsv(job);

  const bool open_sheet_music = scores_shown_ && preferences_.open_sheet_music_after_processing;
  const bool sheet_music_wanted =
      !paths[TranscriptionJob::kSlotMusicXml].isEmpty() ||
      (open_sheet_music && (job->input_type == INPUT_MIDI ||
                            (job->input_type == INPUT_AUDIO && job->find_notes)));
  if (sheet_music_wanted) {
    emit ProgressUpdate(job, JobTasks::SAVING_FILE, 0, 0, -1.0);
    SaveSheetMusic(job, open_sheet_music, false);
  }

  if (job->cancelled) return true;
  bool project_written = true;
  if (!paths[TranscriptionJob::kSlotProject].isEmpty()) {
    project_written = SaveProject(job);
    // A failed write keeps the unsaved mark: the user must not be led to think it is stored.
    if (project_written) job->SetHasUnsavedChanges(false, true);
  }
  if (!paths[TranscriptionJob::kSlotMidi].isEmpty()) SaveMidi(job);
  if (!paths[TranscriptionJob::kSlotPdf].isEmpty()) {
    if (!job->pdf_done) job->pdf_done = std::make_shared<CompletionFlag>();
    // Reset before asking: a render that ends before the wait begins must not be lost.
    job->pdf_done->Reset();
    emit SavePdf(job);
    WaitForPdf(job);
  }
  return project_written;
}

void JobProcessor::WaitForPdf(const std::shared_ptr<TranscriptionJob>& job) {
  // The render runs on the main thread: bound the wait, and let shutdown and a cancel end it,
  // so a page that never hands back its PDF cannot hold the processing thread for ever.
  constexpr int kSliceMs = 50;
  QElapsedTimer timer;
  timer.start();
  while (!job->pdf_done->WaitFor(kSliceMs)) {
    // A cancelled job wants no PDF: its render may still end, but nothing waits for it.
    if (abandon_pdf_waits_ || job->cancelled) return;
    if (timer.elapsed() >= pdf_timeout_ms_) {
      emit LogStep(QStringLiteral("PDF rendering timed out"));
      ReportWriteFailure(job->output_paths[TranscriptionJob::kSlotPdf]);
      return;
    }
  }
}

bool JobProcessor::SaveSheetMusic(std::shared_ptr<TranscriptionJob> job, bool open_when_done,
                                  bool print_when_done) {
  const ExportSettings& settings = job->export_settings;
  emit LogStep(QStringLiteral("Saving sheet music: instrument=%1, pitch_shift=%2, treble_start=%3, "
                              "remove_outside=%4")
                   .arg(QString::fromStdString(settings.instrument))
                   .arg(settings.octave_shift * 12 + settings.semitone_shift)
                   .arg(settings.treble_clef_start_key_idx)
                   .arg(settings.remove_notes_outside_range ? 1 : 0));
  SheetMusic writer(job);
  // Direct, so a failure of a save from the window is reported at once rather than after
  // whatever the processing thread is busy with.
  connect(&writer, &SheetMusic::Message, this, &JobProcessor::Message, Qt::DirectConnection);
  QString path = job->output_paths[TranscriptionJob::kSlotMusicXml];
  // Merged notes are told by the name of a score the user named; a temporary file's name
  // means nothing to the user, so a score only shown or printed from one is told as such
  // (printing shows no score: the viewer only hands it to the print dialog).
  const bool named = !path.isEmpty();
  if (named) connect(&writer, &SheetMusic::Notice, this, &JobProcessor::Notice, Qt::DirectConnection);
  if (!named) path = TempSheetMusicPath(job);
  if (path.isEmpty()) {
    ReportWriteFailure(temp_dir_.path());
    return false;
  }
  const bool written = writer.WriteMusicXml(path);
  if (job->cancelled) return written;
  if (written && !named && (open_when_done || print_when_done) && !writer.MergedNotes().empty())
    emit Notice(MergedNotesNotice(*job, writer.MergedNotes(), std::string(), print_when_done));
  emit SheetMusicReady(open_when_done, print_when_done, path, job);
  return written;
}

QString JobProcessor::TempSheetMusicPath(const std::shared_ptr<TranscriptionJob>& job) {
  if (!temp_dir_.isValid()) return QString();
  QString base = QFileInfo(job->input_filename).baseName();
  if (base.isEmpty()) base = QStringLiteral("score");
  const QString folder = temp_dir_.filePath(QString::number(++temp_score_count_));
  if (!QDir().mkpath(folder)) return QString();
  return folder + QLatin1Char('/') + base + QStringLiteral(".xml");
}

bool JobProcessor::SaveProject(std::shared_ptr<TranscriptionJob> job, const SlowStepRunner& run_slow) {
  const QString path = job->output_paths[TranscriptionJob::kSlotProject];
  const PipelineDrivers::ProjectWrite write = drivers_.save_project(job);
  if (!write) {
    // Refused for what the project holds, not for the disk: the message says so.
    const std::string refused = language_strings_->Snapshot()->PVXD_WRITE_CONTENT_REFUSED;
    emit Message(refused + path.toStdString(), false);
    return false;
  }
  const bool written = run_slow ? run_slow(write) : write();
  // Reported here, on the caller's thread, whichever thread wrote.
  if (!written) ReportWriteFailure(path);
  return written;
}

bool JobProcessor::SaveMidi(std::shared_ptr<TranscriptionJob> job) {
  // A file that cannot be written is reported, so no run looks successful without its file.
  return MidiExport(
      job, [this](const std::string& text, bool is_fatal_error) { emit Message(text, is_fatal_error); },
      [this](const std::string& text) { emit Notice(text); });
}

bool JobProcessor::WriteSpectrogramCsv(std::shared_ptr<TranscriptionJob> job) {
  const QString stored = job->output_paths[TranscriptionJob::kSlotCsv];
  if (job->cancelled || stored.isEmpty()) return false;
  MakeParentFolders({stored});
  const QString path = SpectrogramCsvPath(stored);
  // A write or close that fails leaves no short file behind.
  OutputFile file(path);
  if (!file.Open()) {
    ReportWriteFailure(path);
    emit LogStep(QStringLiteral("Failed to open spectrogram file"));
    return false;
  }
  if (!WriteSpectrogramCsvTo(job->spectrogram, file.Device()) || !file.Commit()) {
    ReportWriteFailure(path);
    emit LogStep(QStringLiteral("Failed to write spectrogram file"));
    return false;
  }
  return true;
}
