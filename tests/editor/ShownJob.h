#pragma once
// The job content the editor and window tests show: steady beats and a plain spectrogram.
class TranscriptionJob;

namespace editor_test {

// Fills `job` for `seconds`: beats every 0.5 s in 4/4 at 120 beats per minute, closed by a
// downbeat, and a combined spectrogram of 4 bins per key at 10 ms frames whose magnitudes
// rise with time; beats and spectrogram ready.
void FillShownJob(TranscriptionJob& job, double seconds);

}  // namespace editor_test
