#pragma once
// A slow step run on a thread of its own while the calling (GUI) thread goes on handling its
// events, so the window keeps painting, scrolling and playing; returns the step's result.
#include <functional>

// True when the step returned true. A step that throws counts as false. When no thread can
// be had the step runs on the calling thread. An application quit ends the event handling
// early; the step is still waited for, so a file it writes is finished.
bool RunStepBesideEvents(const std::function<bool()>& step);
