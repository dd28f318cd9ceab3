"""Starts a program as this small process's child and reports, on a file descriptor, its wait
status and peak memory (wait4's, with the children it waited for).

A program started straight from the loss tool would report the tool's own peak instead: Linux
carries a process's high-water mark across fork and exec, and the tool holds many files in
memory. A child forked from this fresh interpreter starts near nothing.

    python3 measured_start.py REPORT_FD PROGRAM [ARGUMENTS...]
"""
import os
import sys


USAGE = "usage: measured_start.py REPORT_FD PROGRAM [ARGUMENTS...]"


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(USAGE)
        return
    if len(sys.argv) < 3 or not sys.argv[1].isdigit():
        sys.exit(USAGE)
    report_fd, argv = int(sys.argv[1]), sys.argv[2:]
    pid = os.fork()
    if pid == 0:
        os.close(report_fd)
        try:
            os.execvp(argv[0], argv)
        except OSError as error:
            os.write(2, ("cannot start %s: %s\n" % (argv[0], error)).encode())
        os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    os.write(report_fd, b"%d %d" % (status, usage.ru_maxrss))
    os._exit(0)


if __name__ == "__main__":
    main()
