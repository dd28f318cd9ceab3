/*
 * Sets a stem on each note as it comes and collects short notes in current_run_. A note that does
 * not fit the open run, or one of a quarter or longer on a treble or bass staff, makes BuildBeams
 * close it, which may replace the stems set earlier. The last run has no later note to close it,
 * so BuildBeams must also be called after the last note. divisions_ has to be set before the first
 * one.
 */
#include "formats/sheet/NoteRunState.h"

#include <cmath>

#include "formats/xml/Beam.h"
#include "formats/xml/Measure.h"
#include "formats/xml/XmlNote.h"

namespace {
constexpr int kTabStaff = 2;

enum class Neighbour { kAbsent, kWith, kWithout };

Neighbour Classify(const std::vector<NoteRunEntry>& entries, size_t k, bool left, int level) {
  if (left ? k == 0 : k + 1 == entries.size()) return Neighbour::kAbsent;
  const NoteRunEntry& other = entries[left ? k - 1 : k + 1];
  return other.beam_count_ >= level ? Neighbour::kWith : Neighbour::kWithout;
}

// A level shared with no neighbour becomes a hook, which points backward only on the last entry of
// a run. With beam counts 1 and 2, level 1 gives begin and end, and level 2 gives the second entry
// a backward hook.
const QString& BeamValue(const xml::Beam& beam, Neighbour left, Neighbour right) {
  if (left == Neighbour::kWith) return right == Neighbour::kWith ? beam.continue_text_ : beam.end_text_;
  if (right == Neighbour::kWith) return beam.begin_text_;
  return left == Neighbour::kAbsent || right != Neighbour::kAbsent ? beam.forward_hook_text_
                                                                   : beam.backward_hook_text_;
}
}  // namespace

void NoteRunState::MakeNoteRuns(int staff_kind, xml::XmlNote& note, xml::Measure& measure) {
  note.stem_.present_ = true;
  // Leaves before the lookup below, since staff_middle_keys_ has no tablature entry and at() would
  // throw.
  if (staff_kind == kTabStaff) {
    note.stem_value_ = note.stem_none_;
    return;
  }
  const int middle = staff_middle_keys_.at(staff_kind);
  if (note.duration_ >= 4 * divisions_)
    note.stem_value_ = note.stem_none_;
  else
    note.stem_value_ = note.key_index_ - middle < 0 ? note.stem_up_ : note.stem_down_;

  if (note.duration_ >= divisions_) {
    if (current_run_ && !current_run_->entries_.empty()) BuildBeams();
    return;
  }

  // The first note element of a measure starts at the measure's start.
  const auto* first = static_cast<const xml::XmlNote*>(measure.owned_notes_.front());
  // Needs at least one note in owned_notes_. With 24 divisions, an onset 36 after the first gives
  // 36 / 24 + 1, cut to beat 2.
  const int32_t beat = int32_t((note.onset_ - first->onset_) / divisions_ + 1);
  const bool joins = current_run_ && current_run_->measure_ == &measure &&
                     current_run_->beat_ == beat && current_run_->staff_kind_ == staff_kind;
  if (!joins) {
    if (current_run_) BuildBeams();
    current_run_ = std::make_shared<NoteRun>();
    current_run_->measure_ = &measure;
    current_run_->beat_ = beat;
    current_run_->staff_kind_ = staff_kind;
    current_run_->divisions_ = divisions_;
  }
  std::vector<NoteRunEntry>& entries = current_run_->entries_;
  // Chord members join the entry of the note before them and share its beam count.
  if (entries.empty() || !note.chord_.present_) {
    NoteRunEntry entry;
    entry.beam_count_ = int32_t(
        std::ceil(std::log2(double(current_run_->divisions_) / double(note.duration_))) + 0.5);
    entries.push_back(entry);
  }
  entries.back().notes_.push_back(&note);
}

void NoteRunState::BuildBeams() {
  if (!current_run_) return;
  // The move leaves current_run_ empty, so a run too short for beams is dropped as well.
  const std::shared_ptr<NoteRun> run = std::move(current_run_);
  std::vector<NoteRunEntry>& entries = run->entries_;
  // A single onset keeps the stem its own pitch gave it.
  if (entries.size() < 2) return;

  const int middle = staff_middle_keys_.at(run->staff_kind_);
  int64_t sum = 0;
  int64_t count = 0;
  for (const NoteRunEntry& entry : entries)
    for (const xml::XmlNote* note : entry.notes_) {
      sum += note->key_index_ - middle;
      ++count;
    }
  // Every chord member counts in the mean. The cast cuts toward zero, so stems turn up from a mean
  // of -1.5 downward, while -1 gives int(-0.5) = 0 and stems down.
  const bool up = int(double(sum) / double(count) + 0.5) < 0;

  for (size_t k = 0; k < entries.size(); ++k) {
    NoteRunEntry& entry = entries[k];
    for (xml::XmlNote* note : entry.notes_) note->stem_value_ = up ? note->stem_up_ : note->stem_down_;
    xml::XmlNote* first = entry.notes_.front();
    for (int level = 1; level <= entry.beam_count_; ++level) {
      auto* beam = new xml::Beam;
      first->beams_.push_back(beam);
      beam->number_ = level;
      beam->value_ = BeamValue(*beam, Classify(entries, k, true, level),
                               Classify(entries, k, false, level));
    }
  }
}
