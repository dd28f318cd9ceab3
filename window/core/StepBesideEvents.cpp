/*
 * Runs the step on a worker thread while a local event loop spins on the caller, ended by the
 * worker's queued quit.
 */
#include "window/core/StepBesideEvents.h"

#include <QEventLoop>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace {

bool RunCaught(const std::function<bool()>& step) {
  try {
    return step();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool RunStepBesideEvents(const std::function<bool()>& step) {
  QEventLoop loop;
  std::atomic<bool> done{false};
  bool result = false;
  std::thread worker;
  try {
    worker = std::thread([&] {
      result = RunCaught(step);
      done = true;
      // Queued: delivered by the loop below even when the step ended before it started.
      QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    return RunCaught(step);
  }
  if (!done) loop.exec();
  // The worker holds this frame's locals by reference, and only the join makes the plain result
  // readable here.
  worker.join();
  return result;
}
