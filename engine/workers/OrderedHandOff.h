#pragma once
// Calls handed from any thread to the thread this object lives on, run there one by one in
// the order they were handed over, each in its place among the queued signals its thread sent
// at the same time. The call and what it holds pass through a std::mutex rather than inside
// Qt's event, so a race checker that cannot see Qt's own locks sees this hand-off whole.
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

class OrderedHandOff : public QObject {
  Q_OBJECT
 public:
  explicit OrderedHandOff(QObject* parent = nullptr);
  // Calls still waiting are dropped with what they hold.
  ~OrderedHandOff() override;

  // Any thread: runs `call` later on this object's thread.
  void Post(std::function<void()> call);

 signals:
  void Posted();  // one per call, queued to RunNext

 private:
  void RunNext();

  std::mutex mutex_;  // guards calls_, and keeps each call's place in the event queue
  std::deque<std::function<void()>> calls_;
};
