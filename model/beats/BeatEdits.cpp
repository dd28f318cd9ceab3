// Structural edits of the beat list: each builds the new list apart and swaps it in only
// when it succeeds, so a refused edit leaves the song exactly as it was. Beats are
// addressed by index, never by pointers that a rebuild of the list would invalidate.
#include <iostream>
#include <stdexcept>

#include "model/beats/BeatsAnalyzer.h"
#include "model/job/TranscriptionJob.h"

namespace {

// The beat indices of every measure, from the measure model as last rebuilt.
std::vector<std::vector<size_t>> MeasureIndices(const BeatsAnalyzer& analyzer) {
  std::vector<std::vector<size_t>> measures;
  for (const auto& measure : analyzer.measures_) {
    std::vector<size_t> indices;
    for (const Beat* beat : measure) indices.push_back(analyzer.BeatIndex(beat));
    measures.push_back(indices);
  }
  return measures;
}

bool ChangesSignatureOrKey(const Beat& beat) {
  return beat.time_signature_top != Beat::kUnchanged ||
         beat.time_signature_bottom != Beat::kUnchanged ||
         beat.key_signature != Beat::kKeyUnchanged;
}

Beat PlainBeat(int32_t number, double time) { return Beat(number, time); }

// Beats that stand before the first downbeat belong to no measure and are kept as they are.
void CopyLeadingBeats(const std::vector<Beat>& beats, const std::vector<std::vector<size_t>>& measures,
                      std::vector<Beat>& out) {
  const size_t first = measures.empty() ? beats.size() - 1 : measures.front().front();
  for (size_t i = 0; i < first; ++i) out.push_back(beats[i]);
}

}  // namespace

void BeatsAnalyzer::ReplaceBeats(std::vector<Beat> beats) {
  Beats() = std::move(beats);
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetBeats(const std::vector<Beat>& beats) { ReplaceBeats(beats); }

void BeatsAnalyzer::SetKeySignature(size_t beat_idx, int32_t key) {
  Beats().at(beat_idx).key_signature = key;
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetTempo(size_t beat_idx, int32_t tempo) {
  Beats().at(beat_idx).tempo = tempo;
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetTimeSignatureBottom(size_t beat_idx, int32_t bottom) {
  Beats().at(beat_idx).time_signature_bottom = bottom;
  UpdateMeasures();
  emit RedrawBeats();
}

void BeatsAnalyzer::SetTimeSignatureTop(size_t beat_idx, int32_t top) {
  const std::vector<Beat>& beats = Beats();
  const Beat& changed = beats.at(beat_idx);
  // A top of 0 would divide the measure by zero and never fill it; the window offers 1..30.
  if (top < 1) {
    std::cout << "Unable to change time signature. A measure needs at least one beat."
              << std::endl;
    return;
  }
  if (changed.number != 1 || beat_idx + 1 >= beats.size()) return;  // only a measure's downbeat
  const std::vector<std::vector<size_t>> measures = MeasureIndices(*this);
  const size_t closing = beats.size() - 1;
  const int measure = beat_measures_.at(beat_idx);

  bool later_change = false;
  for (size_t k = measure + 1; k < measures.size(); ++k) {
    later_change = later_change || ChangesSignatureOrKey(beats[measures[k].front()]);
  }

  std::vector<Beat> out;
  CopyLeadingBeats(beats, measures, out);
  if (later_change) {
    bool affected = false;
    for (size_t k = 0; k < measures.size(); ++k) {
      const size_t downbeat = measures[k].front();
      if (downbeat == beat_idx) {
        affected = true;
      } else if (affected && beats[downbeat].time_signature_top != Beat::kUnchanged) {
        affected = false;
      }
      if (!affected) {
        for (size_t i : measures[k]) out.push_back(beats[i]);
        continue;
      }
      const double a = beats[downbeat].time;
      const double e = beats[measures[k].back() + 1].time;
      if (min_beat_spacing_ > (e - a) / top) {
        std::cout << "Unable to change time signature. Beats too closely spaced." << std::endl;
        return;
      }
      Beat first = beats[downbeat];
      if (downbeat == beat_idx) first.time_signature_top = top;
      out.push_back(first);
      for (int j = 1; j < top; ++j) out.push_back(PlainBeat(j + 1, a + j * (e - a) / top));
    }
    out.push_back(beats[closing]);
  } else {
    for (size_t i = out.size(); i < beat_idx; ++i) out.push_back(beats[i]);
    Beat first = changed;
    first.time_signature_top = top;
    out.push_back(first);
    // Regrouped beats past the song's end would make measures of nothing: the first new
    // downbeat at or after the end closes the list, as the beat completion closes it. A
    // measure that starts after the end (from an older file) is regrouped as it stands.
    const double song_end = job_->stop_time;
    const bool ends_in_song = song_end > changed.time;
    for (size_t i = beat_idx + 1; i < closing; ++i) {
      Beat beat = beats[i];
      beat.number = out.back().number + 1 > top ? 1 : out.back().number + 1;
      beat.time_signature_top = Beat::kUnchanged;
      beat.time_signature_bottom = Beat::kUnchanged;
      beat.key_signature = Beat::kKeyUnchanged;
      if (beat.number != 1) beat.tempo = Beat::kUnchanged;
      out.push_back(beat);
      if (ends_in_song && beat.number == 1 && beat.time >= song_end) {
        ReplaceBeats(std::move(out));
        return;
      }
    }
    auto spacing = [&out] {
      return out.size() < 2 ? 1.0 : out.back().time - out[out.size() - 2].time;
    };
    const double t = spacing();
    while (out.back().number < top) out.push_back(PlainBeat(out.back().number + 1, out.back().time + t));
    Beat closing_beat = beats[closing];
    if (out.back().time + t >= closing_beat.time) closing_beat.time = out.back().time + t;
    out.push_back(closing_beat);
  }
  ReplaceBeats(std::move(out));
}

void BeatsAnalyzer::DoubleMeasures(int measure_idx, bool all_following) {
  const std::vector<Beat>& beats = Beats();
  const std::vector<std::vector<size_t>> measures = MeasureIndices(*this);
  const int count = static_cast<int>(measures.size());
  if (measure_idx < 0 || measure_idx > count - 1) return;
  int last = measure_idx;
  if (all_following) {
    while (last + 1 < count &&
           measure_time_signatures_[last + 1] == measure_time_signatures_[measure_idx]) {
      ++last;
    }
  }

  std::vector<Beat> out;
  CopyLeadingBeats(beats, measures, out);
  for (int k = 0; k < count; ++k) {
    const int beat_count = static_cast<int>(measures[k].size());
    int counter = 1;
    auto take = [&counter, beat_count] {
      const int number = counter;
      counter = counter + 1 > beat_count ? 1 : counter + 1;
      return number;
    };
    for (size_t i : measures[k]) {
      Beat beat = beats[i];
      beat.number = take();
      out.push_back(beat);
      if (k >= measure_idx && k <= last) {
        Beat midpoint = beats[i];
        midpoint.number = take();
        midpoint.time = i + 1 < beats.size() ? (beats[i].time + beats[i + 1].time) / 2 : beats[i].time;
        out.push_back(midpoint);
      }
    }
  }
  out.push_back(beats.back());
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i].time - out[i - 1].time < min_beat_spacing_) {
      std::cout << "Unable to double beats. Too closely spaced." << std::endl;
      return;
    }
  }
  ReplaceBeats(std::move(out));
}

int BeatsAnalyzer::HalvedRunEnd(int measure_idx) const {
  const int count = static_cast<int>(measures_.size());
  if (measure_idx < 0 || measure_idx >= count - 1) return -1;
  int last = measure_idx;
  while (last + 1 < count &&
         measure_time_signatures_[last + 1] == measure_time_signatures_[measure_idx]) {
    ++last;
  }
  // Measures are joined in pairs: an odd run leaves its last measure as it is.
  if ((last - measure_idx + 1) % 2 == 1) --last;
  return last > measure_idx ? last : -1;
}

bool BeatsAnalyzer::HalvesMeasures(int measure_idx) const { return HalvedRunEnd(measure_idx) >= 0; }

void BeatsAnalyzer::HalveMeasures(int measure_idx) {
  const std::vector<Beat>& beats = Beats();
  const std::vector<std::vector<size_t>> measures = MeasureIndices(*this);
  const int count = static_cast<int>(measures.size());
  const int last = HalvedRunEnd(measure_idx);
  if (last < 0) return;

  std::vector<Beat> out;
  CopyLeadingBeats(beats, measures, out);
  int number = 1;
  int top = measure_time_signatures_.front().first;
  bool skip = false;
  for (int k = 0; k < count; ++k) {
    for (size_t i : measures[k]) {
      const Beat& beat = beats[i];
      const bool in_run = k > measure_idx || (k == measure_idx && beat.number >= 2);
      if (in_run && k <= last && !skip) {
        skip = true;
        continue;
      }
      skip = false;
      if (number > top) number = 1;
      if (beat.time_signature_top != Beat::kUnchanged) top = beat.time_signature_top;
      Beat kept = beat;
      kept.number = number++;
      out.push_back(kept);
    }
  }
  out.push_back(beats.back());
  ReplaceBeats(std::move(out));
}

void BeatsAnalyzer::DeleteMeasure(int measure_idx) {
  std::vector<Beat> beats = Beats();
  const std::vector<std::vector<size_t>> measures = MeasureIndices(*this);
  const int count = static_cast<int>(measures.size());
  if (measure_idx < 0 || measure_idx > count - 1 || count < 2) return;
  const bool is_last = measure_idx == count - 1;
  const size_t q = measures[measure_idx].front();
  if (!is_last) {
    Beat& next = beats[measures[measure_idx + 1].front()];
    if (next.time_signature_top == Beat::kUnchanged) next.time_signature_top = beats[q].time_signature_top;
    if (next.time_signature_bottom == Beat::kUnchanged) next.time_signature_bottom = beats[q].time_signature_bottom;
    if (next.tempo == Beat::kUnchanged) next.tempo = beats[q].tempo;
    if (next.key_signature == Beat::kKeyUnchanged) next.key_signature = beats[q].key_signature;
  }
  if (q != 0) {
    // Close the gap: the neighbouring measure is spread over the deleted one's time.
    const std::vector<size_t>& spread = is_last ? measures[measure_idx - 1] : measures[measure_idx + 1];
    const double from = is_last ? beats[spread.front()].time : beats[q].time;
    const double to = is_last ? beats.back().time : beats[spread.back() + 1].time;
    const size_t k = spread.size();
    for (size_t j = 0; j < k; ++j) beats[spread[j]].time = from + j * (to - from) / k;
  }
  const std::vector<size_t>& removed = measures[measure_idx];
  beats.erase(beats.begin() + removed.front(), beats.begin() + removed.back() + 1);
  ReplaceBeats(std::move(beats));
}

bool BeatsAnalyzer::ShiftBeats(int direction) {
  std::vector<Beat>& beats = Beats();
  const size_t n = beats.size();
  if (n < 3) return false;
  // The spacing at the shifted end halves at every press: below this it would soon reach the
  // times' precision and put two beats at one time, which no project file holds.
  constexpr double kLeastHalvedSpacing = 1e-10;  // seconds
  if (direction < 0) {
    const double old_first = beats[1].time;
    const double middle = (beats[0].time + old_first) / 2;
    if (!(old_first - beats[0].time >= kLeastHalvedSpacing) || !(middle > beats[0].time))
      return false;
    for (size_t i = n - 2; i >= 2; --i) beats[i].time = beats[i - 1].time;
    beats[1].time = middle;
  } else {
    const double old_last = beats[n - 2].time;
    const double middle = (old_last + beats[n - 1].time) / 2;
    if (!(beats[n - 1].time - old_last >= kLeastHalvedSpacing) || !(middle < beats[n - 1].time))
      return false;
    for (size_t i = 1; i + 3 <= n; ++i) beats[i].time = beats[i + 1].time;
    beats[n - 2].time = middle;
  }
  job_->SetHasUnsavedChanges(true, true);
  UpdateMeasures();
  emit RedrawBeats();
  return true;
}
