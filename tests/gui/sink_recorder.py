"""The test's null sink as heard: records its monitor on a thread of its own.

The recording's clock is taken from the arrival of its blocks: sample 0 is placed at the
earliest time the blocks allow, so a late block never makes a sound look earlier than it was.
"""
import subprocess
import threading

RATE = 44100


class SinkRecorder:
    def __init__(self, clock):
        self.clock = clock  # the clock that `zero` is told on
        self.zero = None
        self._data = bytearray()
        self._recorder = subprocess.Popen(
            ["parec", "--device=null.monitor", "--raw", "--format=s16le", "--channels=1",
             "--rate=%d" % RATE, "--latency-msec=10"], stdout=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            block = self._recorder.stdout.read1(4096)
            if not block:
                return
            now = self.clock()
            self._data.extend(block)
            start = now - (len(self._data) // 2) / RATE
            if self.zero is None or start < self.zero:
                self.zero = start

    def stop(self):
        """Ends the recording; returns its 16-bit samples as bytes."""
        self._recorder.terminate()
        self._recorder.wait()
        self._reader.join(2)
        return bytes(self._data[: len(self._data) // 2 * 2])
