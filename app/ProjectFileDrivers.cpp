// Project files in the pipeline: reading and writing through Pvxd where this build has it.
#include <QObject>

#include "app/JobProcessor.h"
#include "app/PipelineDrivers.h"
#include "model/TranscriptionJob.h"

#if __has_include("formats/Pvxd.h")
#include "formats/Pvxd.h"

void UseProjectFiles(PipelineDrivers& drivers) {
  drivers.load_project = [](JobProcessor& processor, const QString& path,
                            std::shared_ptr<TranscriptionJob> job) {
    Pvxd pvxd;
    QObject::connect(&pvxd, &Pvxd::Message, &processor, &JobProcessor::Message);
    pvxd.Load(path, job);
    return static_cast<int>(pvxd.file_version);
  };
  drivers.project_current_version = Pvxd().current_version;
  drivers.save_project = [](std::shared_ptr<TranscriptionJob> job) {
    Pvxd pvxd;
    return pvxd.Save(job);
  };
}

#else

// Without the project-file code an input project cannot be read and none is written; both
// are reported like any file that cannot be read or written.
void UseProjectFiles(PipelineDrivers& drivers) {
  drivers.load_project = [](JobProcessor& processor, const QString&,
                            std::shared_ptr<TranscriptionJob> job) {
    emit processor.Message(job->strings->FILE_READ_FAILED + job->input_filename.toStdString(), false);
    job->Cancel(job);
    return 0;
  };
  drivers.save_project = [](std::shared_ptr<TranscriptionJob>) { return false; };
}

#endif
