#include "net/exchange/LeftExchanges.h"

#include <QDeadlineTimer>
#include <QThread>
#include <mutex>
#include <vector>

namespace left_exchanges {
namespace {

std::mutex mutex;
std::vector<QThread*>& Threads() {
  // Never destroyed: a thread still running at the process's end is not ours to end.
  static auto* threads = new std::vector<QThread*>();
  return *threads;
}

// Under the lock.
void DeleteEnded() {
  std::vector<QThread*>& threads = Threads();
  for (auto it = threads.begin(); it != threads.end();) {
    if ((*it)->isFinished()) {
      delete *it;
      it = threads.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void Leave(QThread* thread) {
  std::lock_guard<std::mutex> lock(mutex);
  Threads().push_back(thread);
  DeleteEnded();
}

bool WaitForAll(int ms) {
  std::lock_guard<std::mutex> lock(mutex);
  const QDeadlineTimer deadline(ms);
  for (QThread* thread : Threads()) thread->wait(deadline);
  DeleteEnded();
  return Threads().empty();
}

}  // namespace left_exchanges
