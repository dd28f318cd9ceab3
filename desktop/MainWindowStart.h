#pragma once
// The windowed road's start: builds the main window with the dialogs it reaches through its
// hooks (the sheet-music viewer's keeper, about, feedback, preferences, shortcuts) and the
// editor's note menu, applies
// the stored language, shows the window and submits the command-line job from the event
// loop. The AppRunner's WindowStarter.
#include <QObject>
#include <QString>
#include <memory>

#include "app/chores/UpdateToolRun.h"

class JobManager;
class TranscriptionJob;

std::unique_ptr<QObject> StartMainWindow(std::shared_ptr<JobManager> job_manager,
                                         std::shared_ptr<TranscriptionJob> startup_job);

// The updater window run to its end: the updated image to start again, or how it failed.
UpdateToolRun RunAppImageUpdater();
