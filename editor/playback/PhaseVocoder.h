#pragma once
// Time stretching that keeps the pitch: a phase vocoder with identity phase locking over
// frames of 4096 with a synthesis hop of 2048. Each block reads one analysis frame per
// channel, turns every spectral peak (and the bins around it, by the same angle) so that it
// advances by the synthesis hop instead of the analysis hop, and overlap-adds the result
// into the channel's accumulator. The accumulators hold 16-bit sample units; their first
// hop of entries is the block's output. Not thread-safe: the playback thread owns it.
#include <atomic>
#include <cstdint>
#include <vector>

class PhaseVocoder {
 public:
  static constexpr int32_t kWindowSize = 4096;  // N: frame length and FFT size
  static constexpr int32_t kHopSize = 2048;     // Hs: output frames per block

  PhaseVocoder();

  // Zeroed accumulators and phases for `channels` channels; the next block passes through.
  void Reset(int channels);
  // The analysis hop for a playback rate: Hs x rate rounded, at least 1.
  static int32_t AnalysisHop(double rate);

  // Analyses the frame at read_frame of every channel of `samples` (interleaved, frame_count
  // frames) and adds its resynthesis into the accumulators. The frame's samples are
  // scaled by gain; with play_audio clear (read per channel) the frame is silent. first_block
  // passes the spectrum through unchanged and seeds the phases. False, with nothing changed,
  // when the FFT plans cannot be made.
  bool ProcessBlock(const std::vector<int16_t>& samples, int32_t frame_count, int32_t read_frame,
                    double gain, int32_t analysis_hop, bool first_block,
                    const std::atomic<bool>& play_audio);
  // The spectral peaks of bins 0..last_bin, ascending: a bin louder than every other bin of
  // max(0, k - 2) .. that + 4; the scan resumes 5 bins past that start after a peak.
  static std::vector<int32_t> FindPeaks(const std::vector<double>& magnitude, int32_t last_bin);
  // Moves every accumulator on by one hop: its first Hs entries are dropped.
  void Shift();

  int Channels() const { return static_cast<int>(overlap_.size()); }
  const std::vector<int32_t>& Accumulator(int channel) const { return overlap_[channel]; }
  const std::vector<float>& Window() const { return window_; }

 private:
  const double pi_ = 3.141592653589793;
  const double two_pi_ = 6.283185307179586;
  std::vector<float> window_;  // periodic Hann
  std::vector<std::vector<int32_t>> overlap_;
  std::vector<std::vector<double>> analysis_phases_;
  std::vector<std::vector<double>> synthesis_phases_;
};
