#pragma once
// Runs a test's body in a child process whose address space may grow by headroom bytes past
// what it holds at its start: an allocation the body makes beyond that fails, as on a machine
// short of memory, and the test process is left as it was.
#include <QByteArray>
#include <QFile>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testchild {

// What body returned; "(no end)" when the child ended otherwise.
inline std::string InChildWithAddressLimit(std::size_t headroom,
                                           const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "(no pipe)";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::size_t size_kb = 0;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
          size_kb = line.mid(7).trimmed().split(' ').value(0).toULongLong();
    }
    const rlimit limit{rlim_t(size_kb * 1024 + headroom), rlim_t(size_kb * 1024 + headroom)};
    if (size_kb == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    const std::string result = body();
    if (write(fds[1], result.data(), result.size()) != ssize_t(result.size())) _exit(3);
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "(no end)";
}

}  // namespace testchild
