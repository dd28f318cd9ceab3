// Beat detection stages: the bar decoder on five minutes of activations (goal: within 2 s
// and 300 MB of extra peak memory), then the features and the trained ensemble on a
// synthetic song (goal for 60 s: ensemble within 1 s on 8 threads), beside a plain sgemm of
// the first layer's size. Usage: bench_beat_net [seconds] [threads]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include <fstream>
#include <string>

#include "engine/beats/BeatHMMSolver.h"
#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "engine/nn/DenseKernels.h"
#include "params/BeatNetWeights.h"
#include "tools/common/Usage.h"

namespace {
double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process (all worker threads): on a shared machine wall time
// also counts other programs.
double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Decaying tones on a 120 bpm grid over soft noise, in 16-bit sample units at 44100 Hz.
std::vector<float> SyntheticSong(double seconds) {
  const int rate = 44100;
  std::vector<float> mono(static_cast<size_t>(seconds * rate));
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.0f, 200.0f);
  const double freqs[] = {220.0, 277.2, 329.6, 440.0};
  for (size_t i = 0; i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const int beat = static_cast<int>(t / 0.5);
    const double since = t - beat * 0.5;
    const double f = freqs[beat % 4];
    const double level = (beat % 4 == 0 ? 12000.0 : 7000.0) * std::exp(-since * 6.0);
    mono[i] = static_cast<float>(level * std::sin(2 * M_PI * f * t) + noise(rng));
  }
  return mono;
}

// A memory figure of this process in MB from /proc/self/status ("VmRSS:" now, "VmHWM:" the
// peak since the last ResetPeakMemory).
double StatusMb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
  }
  return 0.0;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Ensemble-like activations of a 4/4 song at 120 bpm with a little noise.
std::vector<ActivationRow> SongActivations(int frames) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> noise(0.0f, 0.06f);
  std::vector<ActivationRow> rows(frames);
  for (int t = 0; t < frames; ++t) {
    rows[t] = {noise(rng), noise(rng) * 0.5f};
    if (t % 50 == 0) rows[t] = (t / 50) % 4 == 0 ? ActivationRow{0.2f, 0.6f} : ActivationRow{0.7f, 0.05f};
  }
  return rows;
}

double SgemmGflops(int m, int n, int k) {
  std::vector<float> a(static_cast<size_t>(m) * k, 0.5f), b(static_cast<size_t>(k) * n, 0.25f),
      c(static_cast<size_t>(m) * n);
  DenseSgemm(m, n, k, 1.0f, a.data(), k, b.data(), n, 0.0f, c.data(), n);
  const double s = Seconds([&] { DenseSgemm(m, n, k, 1.0f, a.data(), k, b.data(), n, 0.0f, c.data(), n); });
  return 2.0 * m * n * k / s / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_beat_net [seconds=60] [threads=8]\n"
        "Times the bar decoder on five minutes of activations, then the beat features and the\n"
        "trained ensemble on a synthetic song of that many seconds on that many threads,\n"
        "beside a plain sgemm of the first layer's size.\n");
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 8;

  {
    const std::vector<ActivationRow> rows = SongActivations(30000);
    auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
    job->thread_count = threads;
    job->stop_time = 300.0;
    const double before = StatusMb("VmRSS:");
    ResetPeakMemory();
    BeatHMMSolver solver;
    const double cpu_start = ProcessSeconds();
    const double decode_time = Seconds([&] { solver.DecodeDownbeats(rows, job); });
    const double decode_cpu = ProcessSeconds() - cpu_start;
    std::printf("decoder, 300 s of activations: %.3f s wall, %.3f s processor time (both meters), %.0f MB extra "
                "peak memory, %zu beats\n",
                decode_time, decode_cpu, StatusMb("VmHWM:") - before, job->beats.size());
  }

  const std::vector<float> mono = SyntheticSong(seconds);

  DownbeatDetector detector(BeatNetParameterSet());
  Tensor features;
  const double feature_cpu_start = ProcessSeconds();
  const double feature_time = Seconds([&] {
    features = detector.Features(DownbeatDetector::IntegerSignal(mono, 44100.0), threads);
  });
  const double feature_cpu = ProcessSeconds() - feature_cpu_start;
  const int frames = features.shape[1];

  BiBeatNetEnsemble ensemble(BeatNetParameterSet());
  Tensor activations;
  const double cpu_start = ProcessSeconds();
  const double ensemble_time = Seconds([&] { activations = ensemble.Run(features, threads); });
  const double ensemble_cpu = ProcessSeconds() - cpu_start;

  // Multiply-adds of one member per frame: 8 gates per layer, input and recurrent weights.
  const double macs_per_frame = 8.0 * 25 * (314 + 25) + 2 * 8.0 * 25 * (50 + 25) + 50 * 3;
  const double total_macs = macs_per_frame * frames * 8;
  std::printf("audio %.0f s, %d frames, %d threads\n", seconds, frames, threads);
  std::printf("features                  %8.3f s  (%.3f s processor time)\n", feature_time, feature_cpu);
  std::printf("ensemble (8 members)      %8.3f s  (goal for 60 s on 8 threads: 1 s)\n", ensemble_time);
  std::printf("ensemble processor time   %8.3f s  (%.3f s per member)\n", ensemble_cpu, ensemble_cpu / 8);
  std::printf("ensemble multiply-adds    %8.2f G  -> %.1f GFLOP/s of processor time\n", total_macs / 1e9,
              2.0 * total_macs / ensemble_cpu / 1e9);
  std::printf("plain sgemm %dx100x314 on one core: %.1f GFLOP/s\n", 256, SgemmGflops(256, 100, 314));
  return activations.shape[1] == frames ? 0 : 1;
}
