// Digital silence after loud music against the music alone: the spectrogram step (preview,
// Q-map and main spectrogram) of a song, then of the same song followed by as many seconds of
// zeros, each timed in processor time per second of audio. A resonator that decays after
// loud input must cost no more in the silence than in the music (goal: ratio under 1.2).
// The music is generated (loud decaying chords over noise) or the first seconds of a recording.
// The two run in turn, repeats times each, and the medians count (the machine may be shared).
// Usage: bench_silence_tail [music seconds=25 | audio file] [silence seconds=25] [threads=1]
//                           [repeats=5]
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "engine/decodekit/DecoderTable.h"
#include "engine/spectrogram/AutoFocusSpectrogram.h"
#include "tools/common/Usage.h"

namespace {

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Loud piano-like music: a new chord every half second, decaying tones with harmonics over
// a little noise, near full 16-bit scale, so that every resonator rings high before the end.
std::vector<float> MakeMusic(double seconds) {
  const double fs = 44100.0;
  std::vector<float> x(static_cast<size_t>(seconds * fs), 0.0f);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> key(0, 87);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  const size_t chord_length = static_cast<size_t>(0.5 * fs);
  for (size_t start = 0; start < x.size(); start += chord_length) {
    for (int note = 0; note < 4; ++note) {
      const double f = 27.5 * std::pow(2.0, key(random) / 12.0);
      for (size_t k = 0; k < chord_length && start + k < x.size(); ++k) {
        const double t = k / fs;
        double v = 0;
        for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * f * h * t) / h;
        x[start + k] += static_cast<float>(5000.0 * std::exp(-2.0 * t) * v);
      }
    }
  }
  for (float& v : x) v = std::clamp(v + noise(random), -32767.0f, 32767.0f);
  return x;
}

// The first 25 s of a recording, its channels mixed, at the 16-bit scale the pipeline uses.
std::vector<float> ReadMusic(const char* path, double& seconds, double& rate) {
  decodekit::DecodedAudio audio;
  decodekit::DecoderTable().Load(&audio, path);
  if (audio.channel_count <= 0) return {};
  rate = audio.sample_rate;
  const size_t frames = std::min(audio.samples.size() / audio.channel_count,
                                 static_cast<size_t>(25.0 * rate));
  std::vector<float> x(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < audio.channel_count; ++c) sum += audio.samples[f * audio.channel_count + c];
    x[f] = std::round(sum / audio.channel_count * 32767.0f);
  }
  seconds = frames / rate;
  return x;
}

// Processor seconds of the spectrogram step on samples.
double SpectrogramCpuSeconds(const std::vector<float>& samples, double rate, int threads) {
  const double seconds = samples.size() / rate;
  const MonoSignal signal{samples.data(), samples.size(), rate};
  Spectrogram preview, q_map, main_spectrogram;
  AutoFocusSpectrogram step;
  const double start = ProcessCpuSeconds();
  step.RunOnSignal(signal, 0.0, seconds, threads, preview, q_map, main_spectrogram);
  return ProcessCpuSeconds() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_silence_tail [music seconds=25 | audio file] [silence seconds=25]\n"
        "                          [threads=1] [repeats=5]\n"
        "Times the spectrogram step, per second of audio, of music and of the same music\n"
        "followed by digital silence; prints the medians and their ratio.\n");
  }
  QCoreApplication app(argc, argv);
  double music_seconds = 25.0;
  double rate = 44100.0;
  std::vector<float> music;
  if (argc > 1 && std::strtod(argv[1], nullptr) <= 0.0) {
    music = ReadMusic(argv[1], music_seconds, rate);
    if (music.empty()) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
  } else {
    if (argc > 1) music_seconds = std::atof(argv[1]);
    music = MakeMusic(music_seconds);
  }
  const double silence_seconds = argc > 2 ? std::atof(argv[2]) : 25.0;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
  std::vector<float> with_silence = music;
  with_silence.resize(music.size() + static_cast<size_t>(silence_seconds * rate), 0.0f);

  const int repeats = std::max(1, argc > 4 ? std::atoi(argv[4]) : 5);
  std::vector<double> music_runs, tail_runs;
  for (int r = 0; r < repeats; ++r) {
    music_runs.push_back(SpectrogramCpuSeconds(music, rate, threads));
    tail_runs.push_back(SpectrogramCpuSeconds(with_silence, rate, threads));
  }
  const double music_cpu = Median(music_runs);
  const double tail_cpu = Median(tail_runs);
  const double music_rate = music_cpu / music_seconds;
  const double tail_rate = tail_cpu / (music_seconds + silence_seconds);
  std::printf("threads: %d, medians of %d runs each\n", threads, repeats);
  std::printf("music alone, %.0f s: %.2f s processor time (%.3f s per audio second)\n",
              music_seconds, music_cpu, music_rate);
  std::printf("music + %.0f s of zeros: %.2f s processor time (%.3f s per audio second)\n",
              silence_seconds, tail_cpu, tail_rate);
  std::printf("ratio per audio second: %.2f (goal: under 1.2)\n", tail_rate / music_rate);
  return 0;
}
