#pragma once
// The window's file dialogs as its FileDialogs hooks: the open dialog, the bulk-processing
// dialog (with one output path per input that no other input of the batch shares) and the
// save dialog, each built on the window's language table and preferences.
#include "window/core/FileDialogs.h"

class JobManager;
class WindowCore;

FileDialogs FileDialogsFor(WindowCore* window, JobManager* manager);
