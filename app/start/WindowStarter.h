#pragma once
// The windowed road's one call into the main window, which lives above app/: the program's
// entry supplies a function that builds the window for the run's JobManager and the job
// named on the command line (may be empty), sets its language, shows it and has it submit
// that job from the event loop. The returned object is the window; the start-up deletes it
// when the event loop has ended, before the JobManager goes.
#include <QObject>
#include <functional>
#include <memory>

class JobManager;
class TranscriptionJob;

using WindowStarter = std::function<std::unique_ptr<QObject>(std::shared_ptr<JobManager> job_manager,
                                                             std::shared_ptr<TranscriptionJob> startup_job)>;
