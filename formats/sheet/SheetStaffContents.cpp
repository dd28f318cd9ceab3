// Writing each staff's note events into the measures: tied note values, chords, pitch
// spelling in the key in force, triplet marks, tablature positions and the backups that
// return to the start of a measure for the next staff.
#include "formats/sheet/SheetMusic.h"
#include "formats/sheet/SheetStaves.h"
#include "formats/xml/Attributes.h"
#include "formats/xml/Measure.h"
#include "formats/xml/Part.h"
#include "formats/xml/XmlNote.h"
#include "model/job/TranscriptionJob.h"

namespace {

constexpr int kLowestFifths = -7;
constexpr int kHighestFifths = 7;

void Append(xml::Measure& measure, xml::ElementList& owned, xml::XmlBase* element) {
  owned.push_back(element);
  measure.children_.push_back(element);
}

// An event written as one triplet value: the type of its third fits its whole length.
bool WrittenAsTriplet(const NoteEvent& event) {
  return event.triplet_type != nullptr && event.triplet_type->duration == event.Length();
}

}  // namespace

std::vector<SheetMusic::TupletMark> SheetMusic::TupletMarks(const std::vector<NoteEvent>& events) {
  std::vector<TupletMark> marks(events.size(), TupletMark::kNone);
  for (size_t e = 0; e + 2 < events.size(); ++e) {
    const NoteEvent& first = events[e];
    bool whole = true;
    for (size_t k = 0; k < 3 && whole; ++k) {
      const NoteEvent& third = events[e + k];
      whole = WrittenAsTriplet(third) && third.triplet_index == int32_t(k) &&
              third.triplet_type == first.triplet_type &&
              third.start.measure == first.start.measure;
    }
    if (!whole) continue;
    marks[e] = TupletMark::kStart;
    marks[e + 2] = TupletMark::kStop;
    e += 2;
  }
  return marks;
}

void SheetMusic::WriteStaffContents(xml::Part& part) {
  int key_fifths = 0;
  for (size_t s = 0; s < staves_.size(); ++s) {
    const int staff_kind = staves_[s];
    const int staff = staff_numbers_.at(staff_kind);
    const bool last_staff = s + 1 == staves_.size();
    const std::vector<NoteEvent>& events = staff_events_.at(staff_kind);
    const std::vector<TupletMark> tuplets = TupletMarks(events);
    int64_t measure_sum = 0;
    int previous_measure = -1;
    bool first_written = true;

    for (size_t e = 0; e < events.size(); ++e) {
      const NoteEvent& event = events[e];
      const int m = event.start.measure;
      if (m < first_measure_ || m > last_measure_) continue;
      auto& measure =
          *static_cast<xml::Measure*>(part.owned_measures_.at(size_t(m - first_measure_)));
      const auto* attributes = measure.attributes_element_;
      if (attributes && !attributes->key_list_.empty()) key_fifths = attributes->key_.fifths_;

      if (first_written || m != previous_measure) measure_sum = 0;
      first_written = false;
      previous_measure = m;
      measure_sum +=
          WriteNoteEvent(event, staff, staff, key_fifths, staff_kind, tuplets[e], measure);

      const bool measure_ends =
          e + 1 == events.size() || events[e + 1].start.measure != m;
      // The next staff starts again at the measure's start.
      if (measure_ends && !last_staff && measure_sum > 0) {
        auto* backup = new xml::Backup;
        backup->duration_ = int(measure_sum);
        Append(measure, measure.owned_backups_, backup);
      }
    }
  }
  if (run_state_.current_run_ && !run_state_.current_run_->entries_.empty())
    run_state_.BuildBeams();
}

int64_t SheetMusic::WriteNoteEvent(const NoteEvent& event, int staff, int voice, int key_fifths,
                                   int staff_kind, TupletMark tuplet, xml::Measure& measure) {
  // The pieces: one triplet value, or the event's length cut greedily into note values. A
  // triplet third cut short by another boundary is written with plain values instead, so
  // that every measure keeps its length.
  const int64_t length = event.Length();
  const bool triplet = WrittenAsTriplet(event);
  std::vector<NoteType> pieces;
  if (triplet) {
    pieces.push_back(*event.triplet_type);
  } else {
    int64_t rest = length;
    for (const NoteType& type : note_types_) {
      if (rest <= 0) break;
      if (event.notes.empty() && type.dotted) continue;
      if (type.duration <= 0) continue;
      while (rest >= type.duration) {
        pieces.push_back(type);
        rest -= type.duration;
      }
    }
  }

  // The members of every piece: the event's notes, less tablature notes that reach no
  // string. A tablature chord none of whose notes reaches a string still takes its time, as
  // a rest, so the staff keeps its length.
  struct Member {
    const Note* note = nullptr;  // null for a rest
    TabPosition tab{-1, -1};
  };
  const bool tab = staff_kind == sheet::kTabStaff;
  std::vector<Member> members;
  std::vector<int32_t> keys;
  for (const Note* note : event.notes) keys.push_back(note->key);
  const std::vector<TabPosition> tab_positions =
      tab ? AssignTabStrings(sheet::TabSettingsOf(job_->export_settings), keys)
          : std::vector<TabPosition>(keys.size());
  for (size_t i = 0; i < event.notes.size(); ++i)
    if (!tab || tab_positions[i].second != -1) members.push_back({event.notes[i], tab_positions[i]});
  if (members.empty()) members.push_back(Member());

  // A key signature the spelling tables do not know is spelled as C major.
  const int spelling_key =
      key_fifths >= kLowestFifths && key_fifths <= kHighestFifths ? key_fifths : 0;

  int64_t offset = 0;
  const size_t count = pieces.size();
  for (size_t k = 0; k < count; ++k) {
    const NoteType& piece = pieces[k];
    for (size_t i = 0; i < members.size(); ++i) {
      Note* source = const_cast<Note*>(members[i].note);
      auto* note = new xml::XmlNote;
      note->duration_ = piece.duration;
      note->type_ = piece.type;
      note->dot_.present_ = piece.dotted;
      note->staff_number_ = staff;
      note->voice_ = voice;
      note->onset_ = event.start.fine_index + offset;
      note->chord_.present_ = i > 0;
      if (triplet) note->time_modification_.present_ = true;
      // The bracket belongs to the first note of a chord only: every member carrying it
      // would open or close it once per member.
      if (tuplet != TupletMark::kNone && i == 0) {
        note->notations_.present_ = note->notations_.tuplet_.present_ = true;
        note->notations_.tuplet_.type_ =
            tuplet == TupletMark::kStart ? QStringLiteral("start") : QStringLiteral("stop");
      }
      if (source == nullptr) {
        note->rest_.present_ = true;
        note->pitch_.present_ = false;
        Append(measure, measure.owned_notes_, note);
        continue;
      }

      const PitchSpelling spelling = note_names_.Spelling(source->key, spelling_key);
      note->pitch_.step_ = QString::fromStdString(spelling.name);
      note->pitch_.alter_.value_ = spelling.accidental;
      note->pitch_.alter_.present_ = true;
      note->pitch_.octave_ = (source->key + 9) / 12 + spelling.octave_offset;
      note->key_index_ = source->key;
      if (event.tie_start_notes.count(source) || k + 1 < count) {
        note->tie_start_.present_ = true;
        note->notations_.present_ = note->notations_.tied_start_.present_ = true;
      }
      if (event.tie_stop_notes.count(source) || k > 0) {
        note->tie_stop_.present_ = true;
        note->notations_.present_ = note->notations_.tied_stop_.present_ = true;
      }
      if (tab) {
        note->notations_.present_ = note->notations_.technical_.present_ = true;
        note->notations_.technical_.string_ = members[i].tab.first;
        note->notations_.technical_.fret_ = members[i].tab.second;
      }
      Append(measure, measure.owned_notes_, note);
      run_state_.MakeNoteRuns(staff_kind, *note, measure);
    }
    offset += piece.duration;
  }
  return offset;
}
