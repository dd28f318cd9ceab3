// The measures of the score's part and their headers: attributes where the key or time
// signature starts or changes, the print layout of the first measure and a metronome mark
// where the tempo starts or changes.
#include <algorithm>
#include <tuple>

#include "formats/sheet/SheetMusic.h"
#include "formats/sheet/SheetStaves.h"
#include "formats/xml/Attributes.h"
#include "formats/xml/Direction.h"
#include "formats/xml/Measure.h"
#include "formats/xml/Part.h"
#include "formats/xml/Print.h"
#include "formats/xml/StaffDetails.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Files one pointer in both lists and returns it with its own type, so the caller can go on
// filling in the element afterwards.
template <typename Element>
Element* AddOwned(xml::ElementList& listed, xml::ElementList& owned, Element* element) {
  owned.push_back(element);
  listed.push_back(element);
  return element;
}

xml::Print* MakeFirstPrint() {
  auto* print = new xml::Print;
  auto* layout = AddOwned(print->staff_layouts_, print->owned_staff_layouts_, new xml::StaffLayout);
  // MusicXML measures this distance from the staff above, so it belongs to staff 2; staff 1 has
  // none above it.
  layout->number_ = 2;
  layout->staff_distance_ = 70;
  return print;
}

// Lines and tuning of the tablature staff; line 1 (the bottom line) is the last string.
xml::StaffDetails* MakeTabDetails(const std::vector<int32_t>& string_keys) {
  auto* details = new xml::StaffDetails;
  auto* lines =
      AddOwned(details->staff_lines_list_, details->owned_staff_lines_, new xml::StaffLines);
  lines->value_ = int(string_keys.size());
  int line = 1;
  for (auto key = string_keys.rbegin(); key != string_keys.rend(); ++key, ++line) {
    // Keeps the index within key_letter_names: a string key out of range becomes the nearest piano
    // key.
    const int k = std::clamp(int(*key), 0, kKeyCount - 1);
    // Key 0 is A, so the classes tested below are A, C, D, F and G sharp. Octave numbers change at
    // C, which is key 3, hence the 9 added further down: key 3 gives 12 / 12 = 1, and key 50 gives
    // 59 / 12 = 4, the B4 of the middle treble line.
    const int pitch_class = k % 12;
    const bool black = pitch_class == 1 || pitch_class == 4 || pitch_class == 6 ||
                       pitch_class == 9 || pitch_class == 11;
    AddOwned(details->staff_tunings_, details->owned_staff_tunings_,
             new xml::StaffTuning(line, QString::fromStdString(key_letter_names[size_t(k)]),
                                  black ? 1 : 0, (k + 9) / 12));
  }
  return details;
}

}  // namespace

// Appends one measure to the part for each measure of the beat grid, with its headers but no
// notes. The beats come from grid_job_ and the settings from job_; staves_, staff_numbers_,
// divisions_ and lead_in_ must be filled in before. Each measure needs at least one beat, as its
// first beat stands for the whole measure. With no measures, last_measure_ becomes -1 and nothing
// is added.
void SheetMusic::BuildMeasures(xml::Part& part) {
  const BeatsAnalyzer& analyzer = grid_job_->beats_analyzer;
  const ExportSettings& settings = job_->export_settings;
  first_measure_ = 0;
  last_measure_ = int(analyzer.measures_.size()) - 1;
  const QString major = QStringLiteral("major");
  // A pickup is the short first measure of the lead-in: it shows the time signature of the
  // music after it and counts as measure 0, so the first whole measure is measure 1.
  const bool pickup = lead_in_.pickup_beats > 0 && last_measure_ > first_measure_;
  // Read only behind a test of pickup, so the zeros are never taken for a signature.
  std::pair<int, int> pickup_signature = {0, 0};
  if (pickup)
    pickup_signature = analyzer.TimeSignatureOfBeat(analyzer.measures_[size_t(first_measure_ + 1)].front());

  for (int i = first_measure_; i <= last_measure_; ++i) {
    const bool first = i == first_measure_;
    const Beat* b = analyzer.measures_[size_t(i)].front();

    // The measure model marks a value that repeats the one in force as unchanged.
    int top = 0;
    // A top of 0 means that this measure gets no time signature.
    int bottom = 0;
    // A change of either half fetches both, since the written signature needs the pair.
    if (first || b->time_signature_top != Beat::kUnchanged ||
        b->time_signature_bottom != Beat::kUnchanged)
      std::tie(top, bottom) = analyzer.TimeSignatureOfBeat(b);
    if (pickup && first) std::tie(top, bottom) = pickup_signature;
    // The pickup has already shown this signature, so it is not repeated. With a one-beat pickup
    // before 4/4, measure 0 shows 4/4 and measure 1 shows nothing; a measure 1 marked unchanged
    // has a top of 0 already.
    if (pickup && i == first_measure_ + 1 && std::make_pair(top, bottom) == pickup_signature)
      top = bottom = 0;
    // Zero fifths is C major, a real key, so a marker of its own stands for no change here, unlike
    // the 0 used for top and tempo.
    const int key = first || b->key_signature != Beat::kKeyUnchanged
                        ? analyzer.KeySignatureOfBeat(b)
                        : Beat::kKeyUnchanged;
    const int tempo = first || b->tempo != Beat::kUnchanged ? analyzer.TempoOfBeat(b) : 0;

    auto* measure = AddOwned(part.measures_, part.owned_measures_, new xml::Measure);
    // With a pickup the numbers run 0, 1, 2; without one they run 1, 2, 3.
    measure->number_ = i - first_measure_ + (pickup ? 0 : 1);
    if (pickup && first) measure->MarkImplicit();

    // The first measure always gets attributes, because the divisions, staves and clefs are
    // written only there.
    if (first || key != Beat::kKeyUnchanged || top != 0) {
      auto* attributes = new xml::Attributes;
      measure->attributes_element_ = attributes;
      // The order of these pushes is the order of the children: attributes, then print, then
      // direction.
      measure->children_.push_back(attributes);
      if (first) {
        attributes->divisions_ = divisions_;
        attributes->divisions_list_.push_back(
            new xml::XmlBase(QStringLiteral("divisions"), &attributes->divisions_));
        attributes->staves_ = int(staves_.size());
        attributes->staves_list_.push_back(
            new xml::XmlBase(QStringLiteral("staves"), &attributes->staves_));
        for (int kind : staves_) {
          // The kind selects the clef, while the number is the staff's place in this score, so the
          // two can differ when a staff is left out.
          const int number = staff_numbers_[kind];
          xml::Clef* clef = kind == sheet::kTrebleStaff ? new xml::Clef(number, QStringLiteral("G"), 2)
                            : kind == sheet::kBassStaff ? new xml::Clef(number, QStringLiteral("F"), 4)
                                                        : new xml::Clef(number, QStringLiteral("TAB"), 5);
          AddOwned(attributes->clefs_, attributes->owned_clefs_, clef);
          if (kind == sheet::kTabStaff)
            AddOwned(attributes->staff_details_, attributes->owned_staff_details_,
                     MakeTabDetails(settings.string_keys));
        }
        measure->print_element_ = MakeFirstPrint();
        measure->children_.push_back(measure->print_element_);
      }
      if (key != Beat::kKeyUnchanged) {
        // Only the semitone shift matters to the key; moving by whole octaves leaves the signature
        // as it is.
        attributes->key_.fifths_ = note_names_.TransposeKeySignature(key, settings.semitone_shift);
        attributes->key_.mode_ = major;
        attributes->key_list_.push_back(&attributes->key_);
      }
      if (top != 0) {
        attributes->time_.beats_ = top;
        attributes->time_.beat_type_ = bottom;
        attributes->time_list_.push_back(&attributes->time_);
      }
    }

    // Independent of the attributes above, so a measure where only the tempo changes gets a
    // direction and no attributes.
    if (tempo != 0) {
      auto* direction = new xml::Direction(QStringLiteral("above"));
      auto* metronome =
          new xml::Metronome(tempo, QStringLiteral("quarter"), QStringLiteral("yes"));
      direction->direction_type_.metronome_ = metronome;
      direction->direction_type_.children_.push_back(metronome);
      measure->direction_element_ = direction;
      measure->children_.push_back(direction);
    }
  }
}
