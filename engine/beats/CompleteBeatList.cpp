#include "engine/beats/CompleteBeatList.h"

#include <cmath>

#include "model/job/TranscriptionJob.h"

namespace {

constexpr double kDefaultSpacing = 0.5;  // seconds between the beats of an empty list

Beat AddedBeat(int number, double time) { return Beat(number, time); }

// Spacing used to extend the list; a spacing that would not move forward (equal or
// reversed times, possible in project files) falls back to the default.
double Step(double earlier, double later) {
  const double step = later - earlier;
  return std::isfinite(step) && step > 0.0 ? step : kDefaultSpacing;
}

}  // namespace

void CompleteBeatList(int meter, std::vector<Beat>& beats, double start_time, double stop_time) {
  if (meter < 1) meter = 1;
  if (beats.empty()) beats.push_back(AddedBeat(1, start_time));
  if (beats.size() < 2) {
    const int number = beats[0].number + 1 > meter ? 1 : beats[0].number + 1;
    beats.push_back(AddedBeat(number, beats[0].time + kDefaultSpacing));
  }
  while (beats.front().number != 1) {
    const int number = beats[0].number - 1 < 1 ? meter : beats[0].number - 1;
    const double time = beats[0].time - Step(beats[0].time, beats[1].time);
    beats.insert(beats.begin(), AddedBeat(number, time));
  }
  if (!std::isfinite(stop_time) || !std::isfinite(beats.back().time)) return;
  while (!(beats.back().time > stop_time) || beats.back().number != 1) {
    const Beat& last = beats.back();
    const Beat& previous = beats[beats.size() - 2];
    const int number = last.number + 1 > meter ? 1 : last.number + 1;
    const double time = last.time + Step(previous.time, last.time);
    beats.push_back(AddedBeat(number, time));
  }
}

void CompleteBeatList(int meter, const std::shared_ptr<TranscriptionJob>& job) {
  CompleteBeatList(meter, job->beats, job->start_time, job->stop_time);
}
