#include "engine/workers/OrderedHandOff.h"

#include <utility>

OrderedHandOff::OrderedHandOff(QObject* parent) : QObject(parent) {
  connect(this, &OrderedHandOff::Posted, this, &OrderedHandOff::RunNext, Qt::QueuedConnection);
}

OrderedHandOff::~OrderedHandOff() = default;

void OrderedHandOff::Post(std::function<void()> call) {
  // The event is queued under the lock too: with several senders, the n-th event then takes
  // the n-th call.
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(call));
  emit Posted();
}

void OrderedHandOff::RunNext() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (calls_.empty()) return;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  call();
}
