"""How long after a key the first sound reaches the test's null sink.

Usage: sound_onset.py SECONDS [--lead LEAD] [--clock] COMMAND...
Records the sink's monitor, runs COMMAND (the key press) LEAD seconds in (half a second
unless told), keeps recording
for SECONDS and prints the delay in seconds from the moment the command started to the first
sample above the noise, or "none" when nothing sounded; with --clock, after it, the time of
that sample on the system clock (seconds since 1970), to set against times the command took. The recording's clock is taken from
the arrival of its blocks: sample 0 is placed at the earliest time the blocks allow, so a late
block never makes the sound look earlier than it was.
"""
import array
import subprocess
import sys
import threading
import time

RATE = 44100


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
    recorder = subprocess.Popen(
        ["parec", "--device=null.monitor", "--raw", "--format=s16le", "--channels=1",
         "--rate=%d" % RATE, "--latency-msec=10"], stdout=subprocess.PIPE)
    data = bytearray()
    zero = [None]

    def read():
        while True:
            block = recorder.stdout.read1(4096)
            if not block:
                return
            now = time.monotonic()
            data.extend(block)
            start = now - (len(data) // 2) / RATE
            if zero[0] is None or start < zero[0]:
                zero[0] = start

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    time.sleep(lead)
    key = time.monotonic()
    wall_offset = time.time() - key
    subprocess.run(command, check=True)
    time.sleep(seconds)
    recorder.terminate()
    recorder.wait()
    reader.join(2)
    samples = array.array("h", bytes(data[: len(data) // 2 * 2]))
    if zero[0] is None:
        print("none")
        return
    key_index = max(0, int((key - zero[0]) * RATE))
    noise = max((abs(s) for s in samples[:key_index]), default=0)
    limit = max(300, 4 * noise)
    for i in range(key_index, len(samples)):
        if abs(samples[i]) > limit:
            heard = zero[0] + i / RATE
            if clock:
                print("%.3f %.3f" % (heard - key, heard + wall_offset))
            else:
                print("%.3f" % (heard - key))
            return
    print("none")


main()
