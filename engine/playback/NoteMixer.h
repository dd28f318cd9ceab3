#pragma once
// Adds the piano sound of a job's notes to blocks of 16-bit audio: each accepted note sounds
// its key's whole sample from the frame of its start position on, continuing across blocks
// through per-note play positions. Playback counts frames from the job's start time and only
// tries the note lock; the MIDI rendering counts from 0 s and waits for the lock. Not
// thread-safe: one owner thread (the playback manager's, or the import's temporary one).
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class PianoSampleBank;
class TranscriptionJob;

class NoteMixer {
 public:
  enum class LockMode { kTryLock, kWait };

  // The bank must outlive the mixer.
  explicit NoteMixer(PianoSampleBank* bank);

  // Mixes the notes into block (interleaved, the job's channel count per frame), whose first
  // frame is frame start_frame counted at the job's rate from the song time origin_seconds.
  // Sums are clamped to -32767..32767. With kTryLock a busy note lock leaves block and play
  // positions unchanged and returns false; otherwise returns true.
  // song_frames is how many song frames the block stands for (-1: as many as it has frames).
  // When playback is slowed, a block stands for fewer song frames than it holds, and a note's
  // offset into the block is scaled to match; its sample still plays at its own speed.
  bool MixNotes(int64_t start_frame, double gain, std::shared_ptr<TranscriptionJob> job,
                std::vector<int16_t>& block, double origin_seconds, LockMode lock_mode,
                int64_t song_frames = -1);

  // Forgets every play position, so every note sounds afresh.
  void ResetPositions() { played_notes_.clear(); }
  // Play positions for a song resumed at start_frame (counted as in MixNotes): a note begun
  // before it sounds on from where its sample had got, output_per_song_frame output frames
  // per song frame since its start; later notes sound afresh. With kTryLock a busy note
  // lock leaves every note to sound afresh and returns false.
  bool PlaceAt(int64_t start_frame, const std::shared_ptr<TranscriptionJob>& job, double origin_seconds,
               double output_per_song_frame, LockMode lock_mode);

 private:
  PianoSampleBank* bank_;
  // (key, start-position time) -> next sample frame to play; a note is known by these two.
  std::map<std::pair<int, double>, int32_t> played_notes_;
};
