#include "formats/timebase/ExportGridNotes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>

#include <QString>
#include <QStringList>

#include "model/job/TranscriptionJob.h"
#include "model/language/Strings.h"
#include "model/notes/NoteData.h"
#include "model/pitch/NoteNames.h"

namespace {

constexpr int64_t kFine = NoteData::fine_steps_per_step_;
// A notice names this many merged notes; a longer list ends in the count of the others.
constexpr size_t kNamedNotes = 10;

int64_t CeilSteps(int64_t fine_index) {
  return fine_index >= 0 ? (fine_index + kFine - 1) / kFine : -((-fine_index) / kFine);
}

int64_t FloorSteps(int64_t fine_index) {
  return fine_index >= 0 ? fine_index / kFine : -((-fine_index + kFine - 1) / kFine);
}

// Gives the notes of one key that share a stored start step (in list order) a start each:
// among those written at one position the earliest onset keeps it and each later one goes to
// the next step after the note before it, if that lies before `key_starts`' next start (the
// key's next written start) and the grid's end. A note that finds no step, or that starts at
// the same time as the one before it, is marked dropped and listed in `merged`.
void SeparateStep(const NoteData& data, std::vector<Note>& step, const std::vector<int64_t>& key_starts,
                  std::vector<bool>& dropped, std::vector<MergedNote>& merged) {
  const NotePosition end = data.EndPosition();
  std::vector<size_t> order(step.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The starts as rounded and the onsets, before any move.
  std::vector<int64_t> written(step.size());
  std::vector<double> onset(step.size());
  for (size_t i = 0; i < step.size(); ++i) {
    written[i] = step[i].StartPosition().fine_index;
    onset[i] = step[i].start_time;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return written[a] != written[b] ? written[a] < written[b] : onset[a] < onset[b];
  });
  size_t before = order.front();  // the last note placed at or after the current position
  for (size_t k = 1; k < order.size(); ++k) {
    Note& note = step[order[k]];
    const int64_t at = written[order[k]];
    if (at != written[order[k - 1]]) {
      // Another position of the step (a triplet third): it keeps its own start.
      before = order[k];
      continue;
    }
    if (onset[order[k]] == onset[order[k - 1]]) {
      // Struck together (a doubled note of a MIDI file): one key sounds once at a time, and
      // a later step would make a rhythm of a chord.
      dropped[order[k]] = true;
      merged.push_back({note.key, note.start_time});
      continue;
    }
    Note& earlier = step[before];
    const auto next = std::upper_bound(key_starts.begin(), key_starts.end(), at);
    const int64_t next_start = next != key_starts.end() ? *next : end.fine_index;
    // After the earlier note's start, and after the triplet third it plays, which is not cut.
    int64_t target = FloorSteps(earlier.StartPosition().fine_index) + 1;
    if (earlier.InTriplet()) target = std::max(target, CeilSteps(earlier.StopPosition().fine_index));
    const Beat* beat = data.BeatAtTime(earlier.StartPosition().time);
    const NotePosition position = data.PositionAtGrid(int(target), beat);
    const bool free = position.grid_index == target && position < end &&
                      position.fine_index < next_start;
    if (!free) {
      dropped[order[k]] = true;
      merged.push_back({note.key, note.start_time});
      continue;
    }
    if (note.InTriplet()) {
      note.triplet.reset();
      note.triplet_index = -1;
    }
    // The onset moves too, so that the MIDI file's recorded timing plays the note where the
    // score writes it. The stops are set here rather than recomputed as open stops: there the
    // new onset would end other keys' open notes as well.
    note.start = position;
    note.start_time = position.time;
    if (!(note.stop > position)) note.stop = data.PositionAtGrid(int(target) + 1, beat);
    if (earlier.StopPosition() > position) earlier.stop = position;
    before = order[k];
  }
}

}  // namespace

std::vector<MergedNote> PlaceOnExportGrid(NoteData& data, const std::vector<Note>& notes,
                                          int smallest_notes_per_quarter) {
  data.SetSmallestNotesPerQuarter(smallest_notes_per_quarter);
  data.SetNotes({}, notes);

  NoteData::NoteLock lock = data.Lock();
  const NoteData::KeyIndex& index = data.NoteIndex();
  // Keys in ascending order and each key's notes in index order, the order every export has
  // written its notes in.
  std::vector<int> keys;
  for (const auto& key : index) keys.push_back(key.first);
  std::sort(keys.begin(), keys.end());

  std::vector<Note> kept;
  kept.reserve(data.Notes().size());
  std::vector<MergedNote> merged;
  for (int key : keys) {
    const std::multimap<int, Note*>& key_notes = index.at(key);
    std::vector<int64_t> key_starts;
    for (const auto& entry : key_notes) key_starts.push_back(entry.second->StartPosition().fine_index);
    std::sort(key_starts.begin(), key_starts.end());
    for (auto it = key_notes.begin(); it != key_notes.end();) {
      const auto step_end = key_notes.upper_bound(it->first);
      std::vector<Note> step;
      for (; it != step_end; ++it) step.push_back(*it->second);
      std::vector<bool> dropped(step.size(), false);
      if (step.size() > 1) SeparateStep(data, step, key_starts, dropped, merged);
      for (size_t i = 0; i < step.size(); ++i)
        if (!dropped[i]) kept.push_back(step[i]);
    }
  }
  data.SetNoteList(kept);
  std::sort(merged.begin(), merged.end(), [](const MergedNote& a, const MergedNote& b) {
    return a.key != b.key ? a.key < b.key : a.start_time < b.start_time;
  });
  return merged;
}

namespace {

// Where a merged note lies as the window numbers it: its measure, and its beat there.
struct NotePlace {
  int key = -1;
  int measure = 0;  // as shown
  int beat = 0;     // 0: before the first beat
  double time = 0.0;
};

NotePlace PlaceOf(const TranscriptionJob& job, const MergedNote& note) {
  NotePlace place;
  place.key = note.key;
  place.time = note.start_time;
  // The measure of the beat at or before the note; a note before the first beat lies in the
  // measure before the first.
  const std::vector<Beat>& beats = job.beats;
  int measure = -1;
  if (job.beats_analyzer.beat_measures_.size() == beats.size())
    for (size_t b = 0; b + 1 < beats.size() && beats[b].time <= note.start_time; ++b) {
      measure = job.beats_analyzer.MeasureIndexOfBeat(&beats[b]);
      place.beat = beats[b].number;
    }
  place.measure = measure + 1 + job.measure_display_offset;
  return place;
}

// The first notes named by key and measure; where two of one key share a measure, by their
// beat, and where they share the beat too, by their time. The count of those not named ends it.
QString NamedNotes(const TranscriptionJob& job, const std::vector<MergedNote>& by_time,
                   const partivox_strings::Strings& texts) {
  std::vector<NotePlace> places;
  for (size_t i = 0; i < by_time.size() && i < kNamedNotes; ++i) places.push_back(PlaceOf(job, by_time[i]));
  const auto shared = [&](const NotePlace& place, bool beat_too) {
    return std::count_if(places.begin(), places.end(), [&](const NotePlace& other) {
             return other.key == place.key && other.measure == place.measure &&
                    (!beat_too || other.beat == place.beat);
           }) > 1;
  };
  const NoteNames names;
  QStringList listed;
  for (const NotePlace& place : places) {
    const QString key = names.KeyName(place.key);
    const QString measure = QString::number(place.measure);
    if (!shared(place, false)) {
      listed << QString::fromStdString(texts.EXPORT_MERGED_NOTE).arg(key, measure);
    } else if (place.beat > 0 && !shared(place, true)) {
      listed << QString::fromStdString(texts.EXPORT_MERGED_NOTE_ON_BEAT).arg(key, measure, QString::number(place.beat));
    } else {
      listed << QString::fromStdString(texts.EXPORT_MERGED_NOTE_AT_TIME)
                    .arg(key, measure, QString::number(place.time, 'f', 2));
    }
  }
  if (by_time.size() > kNamedNotes)
    listed << QString::fromStdString(texts.EXPORT_MERGED_NOTES_LEFT).arg(by_time.size() - kNamedNotes);
  return listed.join(QStringLiteral(", "));
}

}  // namespace

std::string MergedNotesNotice(const TranscriptionJob& job, const std::vector<MergedNote>& merged,
                              const std::string& path, bool printed) {
  if (merged.empty()) return std::string();
  const auto texts = job.strings.Get();
  std::vector<MergedNote> by_time = merged;
  std::stable_sort(by_time.begin(), by_time.end(), [](const MergedNote& a, const MergedNote& b) {
    return a.start_time < b.start_time;
  });
  const QString count = QString::number(by_time.size());
  const QString list = NamedNotes(job, by_time, *texts);
  const bool one = by_time.size() == 1;
  // In one pass: a file's name may hold "%2".
  if (path.empty() && printed)
    return QString::fromStdString(one ? texts->EXPORT_PRINTED_ONE_NOTE_MERGED : texts->EXPORT_PRINTED_NOTES_MERGED)
        .arg(count, list)
        .toStdString();
  if (path.empty())
    return QString::fromStdString(one ? texts->EXPORT_SHOWN_ONE_NOTE_MERGED : texts->EXPORT_SHOWN_NOTES_MERGED)
        .arg(count, list)
        .toStdString();
  return QString::fromStdString(one ? texts->EXPORT_ONE_NOTE_MERGED : texts->EXPORT_NOTES_MERGED)
      .arg(QString::fromStdString(path), count, list)
      .toStdString();
}
