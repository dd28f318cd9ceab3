#pragma once
// The thread a stand-in server of the tests runs on, so that it answers while the test's
// thread waits: an event loop and a server listening on 127.0.0.1, from Start to Stop.
#include <QTcpServer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QEventLoop;
class QTcpSocket;

namespace net_test {

class StandInThread {
 public:
  // Runs on the thread: sets the server up, calls serve(), which tells the test the port and
  // runs the thread's event loop until Stop (returns at once when the server could not
  // listen), then lets go of what it set up before the server goes.
  using Body = std::function<void(QTcpServer& server, const std::function<void()>& serve)>;

  StandInThread() = default;
  ~StandInThread() { Stop(); }
  StandInThread(const StandInThread&) = delete;
  StandInThread& operator=(const StandInThread&) = delete;

  // Returns once the server listens, or could not.
  void Start(Body body);
  // Ends the loop and waits for the thread; once stopped, does nothing.
  void Stop();
  quint16 port() const { return port_; }  // 0 when it could not listen

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable started_;
  bool running_ = false;
  QEventLoop* loop_ = nullptr;  // the thread's, while it runs
  quint16 port_ = 0;
};

// Hands every connection the server accepts to take, the socket a child of the server.
void OnEachConnection(QTcpServer& server, std::function<void(QTcpSocket*)> take);

}  // namespace net_test
