// Project files in the pipeline: reading and writing through Pvxd.
#include <QObject>

#include "app/processor/JobProcessor.h"
#include "app/processor/PipelineDrivers.h"
#include "formats/project/ProjectFileLimits.h"
#include "formats/project/Pvxd.h"
#include "model/job/TranscriptionJob.h"

void UseProjectFiles(PipelineDrivers& drivers) {
  drivers.load_project = [](JobProcessor& processor, const QString& path,
                            std::shared_ptr<TranscriptionJob> job) {
    Pvxd pvxd;
    QObject::connect(&pvxd, &Pvxd::Message, &processor, &JobProcessor::Message);
    QObject::connect(&pvxd, &Pvxd::Notice, &processor, &JobProcessor::Notice);
    pvxd.Load(path, job);
    return static_cast<int>(pvxd.file_version);
  };
  drivers.project_current_version = Pvxd().current_version;
  drivers.save_project = [](std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
    // The preparation runs here, on the caller's thread; the Pvxd that did it is gone by the next
    // statement, and only the pending save lives on.
    std::shared_ptr<PvxdPendingSave> pending = Pvxd().PrepareSave(job);
    // A preparation that yields nothing still returns a callable, whose false reads as a failed
    // write; an empty function would mean no write was due.
    if (!pending) return [] { return false; };
    // What the job holds breaks the reader's rules: there is nothing to write.
    if (!project_limits::EditedPartsWithinLimits(pending->record)) return nullptr;
    // Holding the shared pointer by value keeps the pending save alive until the write has run, on
    // whichever thread.
    return [pending] { return Pvxd().WritePrepared(*pending); };
  };
  drivers.start_project_audio = [](std::shared_ptr<TranscriptionJob> job) { Pvxd::StartAudioEncoding(*job); };
}
