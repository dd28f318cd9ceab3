// Times the spectrogram step of a song: the preview and Q-map, then the main spectrogram
// (352 bins, 0.01 s frames, two resonator passes), on a given number of threads.
// Usage: bench_spectrogram [seconds=180] [threads=8]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "tools/common/Usage.h"

namespace {

// Processor time of all threads of the process, in seconds: on a machine shared with other
// work it shows what the step costs, whatever the wall clock says.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Piano-like test music: a new chord every half second, each note a decaying tone with a few
// harmonics, over a little noise, at 16-bit scale.
std::vector<float> MakeSong(double seconds) {
  const double fs = 44100.0;
  std::vector<float> x(static_cast<size_t>(seconds * fs), 0.0f);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> key(20, 70);
  std::normal_distribution<float> noise(0.0f, 50.0f);
  const size_t chord_length = static_cast<size_t>(0.5 * fs);
  for (size_t start = 0; start < x.size(); start += chord_length) {
    for (int note = 0; note < 3; ++note) {
      const double f = 27.5 * std::pow(2.0, key(random) / 12.0);
      for (size_t k = 0; k < chord_length && start + k < x.size(); ++k) {
        const double t = k / fs;
        const double envelope = 3000.0 * std::exp(-3.0 * t);
        double v = 0;
        for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * f * h * t) / h;
        x[start + k] += static_cast<float>(envelope * v);
      }
    }
  }
  for (float& v : x) v += noise(random);
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_spectrogram [seconds=180] [threads=8]\n"
        "Times the spectrogram step (preview and Q-map, then the main spectrogram) of a\n"
        "synthetic song of that length on that many threads.\n");
  }
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 180.0;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
  const std::vector<float> song = MakeSong(seconds);
  const MonoSignal signal{song.data(), song.size(), 44100.0};

  Spectrogram preview, q_map, main_spectrogram;
  AutoFocusSpectrogram step;
  QElapsedTimer timer;
  qint64 preview_ms = -1;
  QObject::connect(
      &step, &AutoFocusSpectrogram::SpectrogramReady, &step,
      [&](bool, bool, const Spectrogram* s) {
        if (s == &preview) preview_ms = timer.elapsed();
      },
      Qt::DirectConnection);
  const double cpu_start = ProcessCpuSeconds();
  timer.start();
  step.RunOnSignal(signal, 0.0, seconds, threads, preview, q_map, main_spectrogram);
  const qint64 total_ms = timer.elapsed();
  const double cpu_seconds = ProcessCpuSeconds() - cpu_start;

  const double main_ms = static_cast<double>(total_ms - preview_ms);
  const double main_steps = 2.0 * main_spectrogram.bin_count * static_cast<double>(song.size());
  std::printf("song: %.0f s, %zu samples; threads: %d\n", seconds, song.size(), threads);
  std::printf("preview + Q-map (%d bins): %lld ms\n", preview.bin_count,
              static_cast<long long>(preview_ms));
  std::printf("main spectrogram (%d bins x %d frames): %.0f ms, %.2f G filter steps/s\n",
              main_spectrogram.bin_count, main_spectrogram.frame_count, main_ms,
              main_steps / (main_ms * 1e6));
  std::printf("whole step: %lld ms wall, %.2f s processor time (%.2f s per thread if spread "
              "evenly)\n",
              static_cast<long long>(total_ms), cpu_seconds, cpu_seconds / threads);
  return 0;
}
