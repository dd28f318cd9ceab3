#include "net/exchange/LeftExchanges.h"

#include <QDeadlineTimer>
#include <mutex>
#include <vector>

#include "net/exchange/ExchangeThread.h"

namespace left_exchanges {
namespace {

std::mutex mutex;
std::vector<ExchangeThread*>& Threads() {
  // Never destroyed: a thread still running at the process's end is not ours to end.
  static auto* threads = new std::vector<ExchangeThread*>();
  return *threads;
}

// Under the lock.
void DeleteEnded() {
  std::vector<ExchangeThread*>& threads = Threads();
  for (auto it = threads.begin(); it != threads.end();) {
    if ((*it)->HasEnded()) {
      delete *it;
      it = threads.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void Leave(ExchangeThread* thread) {
  std::lock_guard<std::mutex> lock(mutex);
  Threads().push_back(thread);
  DeleteEnded();
}

bool WaitForAll(int ms) {
  std::lock_guard<std::mutex> lock(mutex);
  const QDeadlineTimer deadline(ms);
  for (ExchangeThread* thread : Threads()) thread->wait(deadline);
  DeleteEnded();
  return Threads().empty();
}

}  // namespace left_exchanges
