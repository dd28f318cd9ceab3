"""Runs measured by wait4, and the same damaged file run again: in the forms whose walks
resume after damage and place the sound by its times (FLV, AVI, ASF, Matroska, MP4, TS),
the same bytes must give the same exit, words and length at every run, within a bound of
memory."""
import os
import signal
import subprocess
import sys
import threading

REPEATED_FAMILIES = {"flv", "avi", "asf", "matroska", "m4a", "ts"}
RUNS = 5  # runs of each damaged file of those forms, the first among them
MEMORY_BOUND_MB = 320.0  # a run's peak: whole files of seconds peak near 120 MB


LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "measured_start.py")


def start_measured(argv, env, **popen_args):
    """The program started through measured_start.py, in a session of its own: (the process,
    the descriptor its wait status and peak memory come on)."""
    report_read, report_write = os.pipe()
    try:
        proc = subprocess.Popen([sys.executable, LAUNCHER, str(report_write)] + list(argv),
                                env=env, pass_fds=(report_write,), start_new_session=True,
                                **popen_args)
    finally:
        os.close(report_write)
    return proc, report_read


def finish_measured(proc, report_read):
    """(exit code as subprocess gives it, peak memory in MB) once the launcher has ended; a
    launcher killed before its report (a hang stopped) gives its own exit and no peak."""
    proc.wait()
    with os.fdopen(report_read, "rb") as report:
        fields = report.read().split()
    if len(fields) != 2:
        return proc.returncode, 0.0
    return os.waitstatus_to_exitcode(int(fields[0])), int(fields[1]) / 1024.0


def run_measured(env, argv, timeout):
    """(exit code or None for a hang, standard output, standard error, peak memory in MB of
    the program and the children it waited for), the program in a session of its own."""
    proc, report = start_measured(argv, env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
    chunks = {"out": [], "err": []}
    readers = [threading.Thread(target=lambda pipe=pipe, key=key: chunks[key].append(pipe.read()))
               for key, pipe in (("out", proc.stdout), ("err", proc.stderr))]
    for reader in readers:
        reader.start()
    hung = threading.Event()

    def stop():
        hung.set()
        kill_group(proc.pid)
    timer = threading.Timer(timeout, stop)
    timer.start()
    code, peak = finish_measured(proc, report)
    timer.cancel()
    for reader in readers:
        reader.join(timeout=10)
        if reader.is_alive():
            kill_group(proc.pid)  # a child left behind holds the pipe open
            reader.join()
    proc.stdout.close()
    proc.stderr.close()
    out = b"".join(chunks["out"]).decode("utf-8", "replace")
    err = b"".join(chunks["err"]).decode("utf-8", "replace")
    return (None if hung.is_set() else code), out, err, peak


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def outcome(facts):
    """What a run of the program told of a file: its exit, words and length."""
    return facts["code"], tuple(facts["said"]), facts["ms"]


def differing(outcomes):
    """The distinct outcomes of the runs of one file, in the order first met, where they are
    not all the same; [] where they are."""
    distinct = []
    for each in outcomes:
        if each not in distinct:
            distinct.append(each)
    return distinct if len(distinct) > 1 else []


def describe(outcomes):
    """The runs' outcomes as a line: each distinct one with how many runs gave it."""
    parts = []
    for each in differing(outcomes) or outcomes[:1]:
        code, said, ms = each
        parts.append("%d of %d: exit %s, %s ms, %s" % (
            outcomes.count(each), len(outcomes), code, "-" if ms is None else ms,
            " / ".join(said) or "nothing said"))
    return "; ".join(parts)
