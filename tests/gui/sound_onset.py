"""How long after a key the first sound reaches the test's null sink.

Usage: sound_onset.py SECONDS [--lead LEAD] [--clock] COMMAND...
Records the sink's monitor, runs COMMAND (the key press) LEAD seconds in (half a second
unless told), keeps recording
for SECONDS and prints the delay in seconds from the moment the command started to the first
sample above the noise, or "none" when nothing sounded; with --clock, after it, the time of
that sample on the system clock (seconds since 1970), to set against times the command took.
The recording's clock is sink_recorder.py's.
"""
import array
import subprocess
import sys
import time

from sink_recorder import RATE, SinkRecorder


def main():
    seconds = float(sys.argv[1])
    command = sys.argv[2:]
    lead = 0.5
    if command[:1] == ["--lead"]:
        lead = float(command[1])
        command = command[2:]
    clock = command[:1] == ["--clock"]
    if clock:
        command = command[1:]
    recorder = SinkRecorder(time.monotonic)
    time.sleep(lead)
    key = time.monotonic()
    wall_offset = time.time() - key
    subprocess.run(command, check=True)
    time.sleep(seconds)
    samples = array.array("h", recorder.stop())
    zero = recorder.zero
    if zero is None:
        print("none")
        return
    key_index = max(0, int((key - zero) * RATE))
    noise = max((abs(s) for s in samples[:key_index]), default=0)
    limit = max(300, 4 * noise)
    for i in range(key_index, len(samples)):
        if abs(samples[i]) > limit:
            heard = zero + i / RATE
            if clock:
                print("%.3f %.3f" % (heard - key, heard + wall_offset))
            else:
                print("%.3f" % (heard - key))
            return
    print("none")


main()
