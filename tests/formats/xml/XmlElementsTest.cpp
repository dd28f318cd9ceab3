// The element classes: their written form, child order and ownership.
#include <gtest/gtest.h>

#include <memory>

#include "tests/formats/CountedElement.h"
#include "formats/xml/Attributes.h"
#include "formats/xml/Beam.h"
#include "formats/xml/Direction.h"
#include "formats/xml/Measure.h"
#include "formats/xml/Part.h"
#include "formats/xml/Print.h"
#include "formats/xml/ScorePart.h"
#include "formats/xml/ScorePartwise.h"
#include "formats/xml/StaffDetails.h"
#include "formats/xml/XmlNote.h"

namespace {

using testxml::CountedElement;

// Key and time are pushed last but expected between divisions and staves, so the order of the
// output comes from Attributes and not from the calls that fill it.
TEST(XmlElements, AttributesWriteInFixedOrderWhateverTheFillOrder) {
  xml::Attributes attributes;
  // Filled in the order a measure builder fills them: divisions, staves, clefs, then key
  // and time.
  attributes.divisions_ = 24;
  // The leaf is bound to the member divisions_, so a later change of the number would show in the
  // text. This list both writes and deletes its elements, so there is no second push as there is
  // for the clefs.
  attributes.divisions_list_.push_back(new xml::XmlBase(QStringLiteral("divisions"), &attributes.divisions_));
  attributes.staves_ = 2;
  attributes.staves_list_.push_back(new xml::XmlBase(QStringLiteral("staves"), &attributes.staves_));
  // Each clef goes into two lists: clefs_ decides what is written, owned_clefs_ what is deleted.
  // Without the first push the clef would leak, without the second it would be missing from the
  // score.
  for (auto* clef : {new xml::Clef(1, QStringLiteral("G"), 2), new xml::Clef(2, QStringLiteral("F"), 4)}) {
    attributes.owned_clefs_.push_back(clef);
    attributes.clefs_.push_back(clef);
  }
  // key_ and time_ are members of attributes, so their lists only borrow the addresses and must
  // never delete them. The values set after the push still appear, because they are read when the
  // text is written.
  attributes.time_list_.push_back(&attributes.time_);
  attributes.key_list_.push_back(&attributes.key_);
  attributes.key_.fifths_ = 0;
  attributes.key_.mode_ = QStringLiteral("major");
  attributes.time_.beats_ = 3;
  attributes.time_.beat_type_ = 4;

  EXPECT_EQ(attributes.ToString(3),
            "      <attributes>\n"
            "        <divisions>24</divisions>\n"
            "        <key>\n"
            "          <fifths>0</fifths>\n"
            "          <mode>major</mode>\n"
            "        </key>\n"
            "        <time>\n"
            "          <beats>3</beats>\n"
            "          <beat-type>4</beat-type>\n"
            "        </time>\n"
            "        <staves>2</staves>\n"
            "        <clef number=\"1\">\n"
            "          <sign>G</sign>\n"
            "          <line>2</line>\n"
            "        </clef>\n"
            "        <clef number=\"2\">\n"
            "          <sign>F</sign>\n"
            "          <line>4</line>\n"
            "        </clef>\n"
            "      </attributes>\n");

  xml::Attributes empty;
  EXPECT_EQ(empty.ToString(0), "<attributes>\n</attributes>\n");
}

TEST(XmlElements, TempoMarkIsADirectionAboveTheStaff) {
  xml::Direction direction(QStringLiteral("above"));
  direction.direction_type_.metronome_ =
      new xml::Metronome(96, QStringLiteral("quarter"), QStringLiteral("yes"));
  // The pointer in metronome_ and the entry in children_ are set separately, and the entry is what
  // places the mark inside direction-type.
  direction.direction_type_.children_.push_back(direction.direction_type_.metronome_);
  EXPECT_EQ(direction.ToString(0),
            "<direction placement=\"above\">\n"
            "  <direction-type>\n"
            "    <metronome parentheses=\"yes\">\n"
            "      <beat-unit>quarter</beat-unit>\n"
            "      <per-minute>96</per-minute>\n"
            "    </metronome>\n"
            "  </direction-type>\n"
            "</direction>\n");
}

TEST(XmlElements, TuningAlterExistsOnlyWhenBuiltWithOne) {
  // The third constructor argument decides whether the tuning has an alter element. It is 0 here,
  // so setting tuning_alter_ to 1 afterwards writes nothing.
  xml::StaffTuning white_key(1, QStringLiteral("E"), 0, 2);
  white_key.tuning_alter_ = 1;
  EXPECT_EQ(white_key.ToString(0),
            "<staff-tuning line=\"1\">\n"
            "  <tuning-step>E</tuning-step>\n"
            "  <tuning-octave>2</tuning-octave>\n"
            "</staff-tuning>\n");

  // Built with 1, the element exists for good: a value of 0 set later is written as 0 rather than
  // left out.
  xml::StaffTuning black_key(2, QStringLiteral("A"), 1, 0);
  black_key.tuning_alter_ = 0;
  EXPECT_TRUE(black_key.ToString(0).contains("  <tuning-step>A</tuning-step>\n"
                                             "  <tuning-alter>0</tuning-alter>\n"
                                             "  <tuning-octave>0</tuning-octave>\n"));
}

TEST(XmlElements, ScoreHeaderLayout) {
  xml::ScorePartwise root;
  auto* score_part = new xml::ScorePart;
  root.part_list_.owned_score_parts_.push_back(score_part);
  root.part_list_.score_parts_.push_back(score_part);
  auto* part = new xml::Part(QStringLiteral("P1"));
  root.parts_.push_back(part);
  root.owned_parts_.push_back(part);
  score_part->id_ = QStringLiteral("P1");
  // A name of one space is written as it is, while the title and the instrument name, never set
  // here, give empty elements on one line.
  score_part->part_name_ = QStringLiteral(" ");
  // Both instrument elements need the same id, as MusicXML ties the MIDI settings to the score
  // instrument through it.
  score_part->score_instrument_.id_ = score_part->midi_instrument_.id_ = QStringLiteral("P1-I3");
  // The program number is written as passed, with no shift by one. Channel 1, volume 80 and pan 0
  // are defaults that the test does not set.
  score_part->midi_instrument_.SetMidiProgram(25);

  EXPECT_EQ(root.ToString(0),
            "<score-partwise version=\"3.0\">\n"
            "  <work>\n"
            "    <work-title></work-title>\n"
            "  </work>\n"
            "  <part-list>\n"
            "    <score-part id=\"P1\">\n"
            "      <part-name> </part-name>\n"
            "      <score-instrument id=\"P1-I3\">\n"
            "        <instrument-name></instrument-name>\n"
            "      </score-instrument>\n"
            "      <midi-instrument id=\"P1-I3\">\n"
            "        <midi-channel>1</midi-channel>\n"
            "        <midi-program>25</midi-program>\n"
            "        <volume>80</volume>\n"
            "        <pan>0</pan>\n"
            "      </midi-instrument>\n"
            "    </score-part>\n"
            "  </part-list>\n"
            "  <part id=\"P1\">\n"
            "  </part>\n"
            "</score-partwise>\n");
}

// Chord, ties, dot, stem, beams and notations are left out until they are asked for; a fresh note
// shows its pitch, duration, voice, type and staff.
TEST(XmlElements, FreshNoteWritesOnlyItsValues) {
  xml::XmlNote note;
  note.pitch_.step_ = QStringLiteral("C");
  note.pitch_.octave_ = 4;
  note.duration_ = 24;
  note.voice_ = 1;
  note.type_ = QStringLiteral("quarter");
  note.staff_number_ = 2;
  EXPECT_EQ(note.ToString(0),
            "<note>\n"
            "  <pitch>\n"
            "    <step>C</step>\n"
            "    <octave>4</octave>\n"
            "  </pitch>\n"
            "  <duration>24</duration>\n"
            "  <voice>1</voice>\n"
            "  <type>quarter</type>\n"
            "  <staff>2</staff>\n"
            "</note>\n");

  // Both flags change together, because a MusicXML note has either a pitch or a rest. The step and
  // octave keep their values and are merely hidden.
  note.rest_.present_ = true;
  note.pitch_.present_ = false;
  EXPECT_TRUE(note.ToString(0).startsWith("<note>\n  <rest/>\n  <duration>24</duration>\n"));
}

TEST(XmlElements, NoteWithEveryChildKeepsMusicXmlOrder) {
  xml::XmlNote note;
  note.pitch_.step_ = QStringLiteral("B");
  note.pitch_.octave_ = 3;
  note.pitch_.alter_.present_ = true;
  note.pitch_.alter_.value_ = 1;
  note.duration_ = 6;
  note.voice_ = note.staff_number_ = 1;
  note.type_ = QStringLiteral("16th");
  // The list type is spelled out because the addresses point to different classes, from which no
  // common type can be deduced. Nested elements have flags of their own, so notations_ and its
  // children are each switched on.
  for (xml::XmlBase* child : std::initializer_list<xml::XmlBase*>{
           &note.chord_, &note.tie_start_, &note.tie_stop_, &note.dot_, &note.time_modification_,
           &note.stem_, &note.notations_, &note.notations_.tied_start_, &note.notations_.tied_stop_,
           &note.notations_.tuplet_, &note.notations_.technical_})
    child->present_ = true;
  // A 16th carries two beam levels, and the number attribute tells them apart. The note deletes
  // what is in beams_, so each beam must come from new and go into no other owner list.
  for (int level : {1, 2}) {
    auto* beam = new xml::Beam;
    beam->number_ = level;
    beam->value_ = level == 1 ? beam->continue_text_ : beam->backward_hook_text_;
    note.beams_.push_back(beam);
  }
  // The schema fixes this sequence: chord stands before pitch, staff between stem and beam. The
  // stop of a tie comes before its start, although the flags above were set the other way round.
  EXPECT_EQ(note.ToString(0),
            "<note>\n"
            "  <chord/>\n"
            "  <pitch>\n"
            "    <step>B</step>\n"
            "    <alter>1</alter>\n"
            "    <octave>3</octave>\n"
            "  </pitch>\n"
            "  <duration>6</duration>\n"
            "  <tie type=\"stop\"/>\n"
            "  <tie type=\"start\"/>\n"
            "  <voice>1</voice>\n"
            "  <type>16th</type>\n"
            "  <dot/>\n"
            "  <time-modification>\n"
            "    <actual-notes>3</actual-notes>\n"
            "    <normal-notes>2</normal-notes>\n"
            "  </time-modification>\n"
            "  <stem>up</stem>\n"
            "  <staff>1</staff>\n"
            "  <beam number=\"1\">continue</beam>\n"
            "  <beam number=\"2\">backward hook</beam>\n"
            "  <notations>\n"
            "    <tied type=\"stop\"/>\n"
            "    <tied type=\"start\"/>\n"
            "    <tuplet type=\"start\"/>\n"
            "    <technical>\n"
            "      <string>0</string>\n"
            "      <fret>0</fret>\n"
            "    </technical>\n"
            "  </notations>\n"
            "</note>\n");

  // The tied elements still have their own flags set, but hiding notations_ hides them too. The
  // tie elements directly under the note do not match the searched text.
  note.notations_.present_ = false;
  EXPECT_FALSE(note.ToString(0).contains("tied"));
}

// Every element handed to an owner list is deleted once with the root, and nothing is
// deleted through the lists that are only written; the sanitizer build checks the rest.
TEST(XmlElements, ReleasingTheRootDeletesEveryOwnedElementOnce) {
  // The counter is declared outside the block so that it is still alive when the elements are
  // destroyed and count themselves.
  int deaths = 0;
  int handed_over = 0;
  // Puts one new element into the written list and the owner list, as the builders of a score must
  // do. A null first argument is for lists such as divisions_list_ and beams_, which do both jobs
  // and would otherwise receive the element twice.
  auto hand_over = [&](xml::ElementList* listed, xml::ElementList& owned) {
    auto* element = new CountedElement(&deaths);
    if (listed) listed->push_back(element);
    owned.push_back(element);
    ++handed_over;
  };
  {
    // This is the only shared pointer to the root, so the end of the block releases the whole tree
    // before the count is compared.
    auto root = std::make_shared<xml::ScorePartwise>();
    auto* part = new xml::Part(QStringLiteral("P1"));
    root->parts_.push_back(part);
    root->owned_parts_.push_back(part);
    hand_over(&root->part_list_.score_parts_, root->part_list_.owned_score_parts_);
    auto* measure = new xml::Measure;
    part->measures_.push_back(measure);
    part->owned_measures_.push_back(measure);
    // These three are held by plain pointers of the measure instead of an owner list, and are not
    // in the count.
    measure->print_element_ = new xml::Print;
    measure->attributes_element_ = new xml::Attributes;
    measure->direction_element_ = new xml::Direction(QStringLiteral("above"));
    measure->direction_element_->direction_type_.metronome_ =
        new xml::Metronome(60, QStringLiteral("quarter"), QStringLiteral("yes"));
    xml::Attributes& attributes = *measure->attributes_element_;
    // The two addresses belong to members of attributes. If these lists deleted their entries,
    // memory that never came from new would be freed.
    attributes.key_list_.push_back(&attributes.key_);
    attributes.time_list_.push_back(&attributes.time_);
    hand_over(nullptr, attributes.divisions_list_);
    hand_over(nullptr, attributes.staves_list_);
    hand_over(&attributes.clefs_, attributes.owned_clefs_);
    auto* details = new xml::StaffDetails;
    attributes.staff_details_.push_back(details);
    attributes.owned_staff_details_.push_back(details);
    hand_over(&details->staff_lines_list_, details->owned_staff_lines_);
    hand_over(&details->staff_tunings_, details->owned_staff_tunings_);
    hand_over(&measure->print_element_->staff_layouts_, measure->print_element_->owned_staff_layouts_);
    // Backups and notes share children_, which keeps them in one written sequence, but each kind
    // has an owner list of its own.
    hand_over(&measure->children_, measure->owned_backups_);
    hand_over(&measure->children_, measure->owned_notes_);
    auto* note = new xml::XmlNote;
    measure->children_.push_back(note);
    measure->owned_notes_.push_back(note);
    hand_over(nullptr, note->beams_);
    // The text is thrown away; the call walks the written lists once, so that the release is
    // tested on a tree that has already been written.
    root->ToString(0);
  }
  // Ten elements were handed over. Fewer deaths would mean an owner list that is not released,
  // more would mean an element deleted twice.
  EXPECT_EQ(deaths, handed_over);
}

}  // namespace
