// One note-network forward pass of a full chunk on one thread, per block and in total, beside
// what a plain sgemm of similar size reaches on this machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "engine/nn/Conv.h"
#include "engine/nn/DenseKernels.h"
#include "engine/nn/FFTConv.h"
#include "engine/nn/NoteNet.h"
#include "params/NoteNetWeights.h"
#include "tools/common/Usage.h"

namespace {
// Processor time of this thread: on a shared machine wall time also counts other programs.
double ThreadSeconds() {
  // Counts only the calling thread, so work handed to other threads would not show up in the
  // figures. Only differences between two readings are used.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Both in seconds. Each field is a median of its own, so the two may come from different runs.
struct Timing {
  double cpu;
  double wall;
};

// Needs repeats of at least 1, since the middle element is read without a check. Five runs give
// the third smallest; an even count would give the upper of the two middle ones.
Timing Median(int repeats, const std::function<void()>& work) {
  std::vector<double> cpu, wall;
  for (int r = 0; r < repeats; ++r) {
    const double cpu_start = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(ThreadSeconds() - cpu_start);
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

// Uniform values from 0 up to 1. The same seed and shape give the same tensor, so runs of the
// bench work on equal input.
Tensor RandomInput(int channels, int rows, int columns, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  Tensor t({channels, rows, columns});
  for (auto& c : t.data)
    for (auto& r : c)
      for (float& x : r) x = value(rng);
  return t;
}

double SgemmGflops(int m, int n, int k) {
  std::vector<float> a(static_cast<size_t>(m) * k, 0.5f), b(static_cast<size_t>(k) * n, 0.25f), c(static_cast<size_t>(m) * n);
  // An untimed first call, so that first-use costs stay out of the median. Beta is 0, so no call
  // builds on the result of the one before.
  DenseSgemm(m, n, k, 1.0f, a.data(), k, b.data(), n, 0.0f, c.data(), n);
  const double seconds = Median(5, [&] { DenseSgemm(m, n, k, 1.0f, a.data(), k, b.data(), n, 0.0f, c.data(), n); }).cpu;
  // Two operations per multiply-add. The leading 2.0 keeps the product in double: 2 x 1024^3 is
  // 2147483648, one more than a 32-bit int holds.
  return 2.0 * m * n * k / seconds / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_note_net\n"
        "Times one note-network forward pass of a full chunk on one thread, per block and in\n"
        "total, beside what a plain sgemm of similar size reaches on this machine.\n");
  }
  InitNoteNetWeights();
  const NoteNetParameters parameters = NoteNetParameterSet();

  // Block n: group n's kernel over the block's input size, in the kind the network uses; the
  // residual blocks' kernels (5 to 12) timed both ways, which is how each block's kind is chosen.
  struct Block {
    // The group counts from 1, while parameters.groups is indexed from 0.
    int group, height, width;
    // Picks which timing the GFLOP/s column uses. Set it only for groups 5 to 12: elsewhere the
    // FFT is not timed, and its 0 seconds would become the divisor.
    bool fft;
  };
  const Block blocks[] = {{1, 352, 720, false}, {2, 352, 720, false}, {3, 176, 360, false}, {4, 176, 360, false},
                          {5, 88, 180, false},  {6, 88, 180, false},  {7, 88, 180, true},   {8, 88, 180, false},
                          {9, 88, 180, true},   {10, 88, 180, false}, {11, 88, 180, true},  {12, 88, 180, false},
                          {13, 88, 180, false}};
  double total_macs = 0.0;
  std::printf("%-6s %-16s %-6s %10s %10s %12s %10s\n", "block", "kernel", "kind", "direct ms", "fft ms", "G mult-add",
              "GFLOP/s*");
  for (const Block& b : blocks) {
    const NoteNetGroup& g = parameters.groups[b.group - 1];
    const std::vector<int> dims = KernelDims(*g.kernel);
    Tensor input = RandomInput(dims[1], b.height, b.width, b.group);
    Conv conv(*g.kernel, *g.bias, 0, true, {1, 1});
    FFTConv fft(*g.kernel, *g.bias, 0, true);
    auto time_layer = [&](Layer& layer) {
      // Untimed, so that work done once per layer, such as the FFT spectra, is not counted.
      layer.Run({&input}, 1);
      return Median(3, [&] { layer.Run({&input}, 1); }).cpu;
    };
    const double direct_seconds = time_layer(conv);
    const bool both = b.group >= 5 && b.group <= 12;
    const double fft_seconds = both ? time_layer(fft) : 0.0;
    const double seconds = b.fft ? fft_seconds : direct_seconds;
    // Every kernel weight is used once per input position. For block 5 that is 50 x 450 x 15840,
    // printed as 0.356 G. The cast comes first so that the product cannot overflow an int.
    const double macs = static_cast<double>(dims[0]) * dims[1] * dims[2] * dims[3] * b.height * b.width;
    total_macs += macs;
    char kernel[32], fft_ms[32];
    std::snprintf(kernel, sizeof kernel, "%dx%dx%dx%d", dims[0], dims[1], dims[2], dims[3]);
    // With "-" as the format the number is an unused argument, which printf allows.
    std::snprintf(fft_ms, sizeof fft_ms, both ? "%.1f" : "-", fft_seconds * 1e3);
    std::printf("%-6d %-16s %-6s %10.1f %10s %12.3f %10.1f\n", b.group, kernel, b.fft ? "fft" : "direct",
                direct_seconds * 1e3, fft_ms, macs / 1e9, 2.0 * macs / seconds / 1e9);
  }
  std::printf("(* direct-convolution multiply-adds per second, for the FFT blocks too)\n\n");

  NoteNet net(parameters, 720, 12, 7, 7);
  Tensor chunk = RandomInput(1, 352, 720, 99);
  net.ForwardOneThread(&chunk);  // makes the FFT spectra, as the first chunk of a song does
  const Timing pass = Median(5, [&] { net.ForwardOneThread(&chunk); });
  const double seconds = pass.cpu;
  std::printf("NoteNet forward pass [1][352][720] -> [1][88][138], one thread: %.3f s processor time (%.3f s wall)\n",
              seconds, pass.wall);
  // The time covers the whole pass, but the count only the convolutions of the blocks above.
  std::printf("  %.2f G multiply-adds as direct convolutions: %.1f GFLOP/s equivalent\n", total_macs / 1e9,
              2.0 * total_macs / seconds / 1e9);
  // 15840 is the 88 x 180 positions of block 5.
  std::printf("Plain sgemm on this core: 50x15840x450 (block 5's shape) %.1f GFLOP/s, 1024^3 %.1f GFLOP/s\n",
              SgemmGflops(50, 15840, 450), SgemmGflops(1024, 1024, 1024));
  return 0;
}
