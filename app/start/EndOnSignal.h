#pragma once
// Ctrl+C, SIGTERM and a closed terminal end the process as the signal itself would (the same
// exit status, at once, whatever the program is doing), but only after the temporary folders
// the run made are removed: the signal's own end runs no destructor, and every run it ended
// left them behind. A signal that the starting program ignores (nohup, a background job)
// stays ignored.
#include <QString>

namespace end_on_signal {

// Takes over the signals; call once, before the first folder is made. False when the system
// refused the thread that tidies up: the signals then keep their own effect.
bool Install();

// A folder of the run's own, removed with everything in it when a signal ends the run. Any
// thread; an empty path is left out.
void RemoveOnSignal(const QString& path);

}  // namespace end_on_signal
