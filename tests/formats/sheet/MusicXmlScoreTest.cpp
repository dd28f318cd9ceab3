// A score built by hand from the element classes, written as a whole document and checked
// against the MusicXML 3.0 schema.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <memory>

#include "tests/formats/MusicXmlValidation.h"
#include "formats/xml/Attributes.h"
#include "formats/xml/Beam.h"
#include "formats/xml/Direction.h"
#include "formats/xml/Measure.h"
#include "formats/xml/MusicXmlDocument.h"
#include "formats/xml/Part.h"
#include "formats/xml/Print.h"
#include "formats/xml/ScorePart.h"
#include "formats/xml/ScorePartwise.h"
#include "formats/xml/StaffDetails.h"
#include "formats/xml/XmlNote.h"

namespace {

// Duration units per quarter note. 24 divides by 2 and by 3, so eighths (12) and triplet eighths
// (8) stay whole numbers, and a 4/4 measure is 96.
constexpr int kDivisions = 24;

// The score_part pointer refers to an element inside the tree held by root, so keep root alive
// while using it.
struct SampleScore {
  std::shared_ptr<xml::ScorePartwise> root = std::make_shared<xml::ScorePartwise>();
  xml::ScorePart* score_part = nullptr;
};

// Enters one pointer in two lists, the parent's content list and its list of owned elements, and
// returns it with its concrete type so that callers can go on setting fields.
template <typename Element>
Element* AddOwned(xml::ElementList& listed, xml::ElementList& owned, Element* element) {
  listed.push_back(element);
  owned.push_back(element);
  return element;
}

// Starts every note as a pitched one with a stem; callers turn those parts off for rests. The
// staff number also serves as the voice, which keeps the two staves in separate voices.
xml::XmlNote* AddNote(xml::Measure* measure, const QString& step, int octave, int duration,
                      const QString& type, int staff) {
  auto* note = AddOwned(measure->children_, measure->owned_notes_, new xml::XmlNote);
  note->pitch_.step_ = step;
  note->pitch_.octave_ = octave;
  // The alteration is switched on here even for natural notes, so a caller that wants a sharp or
  // flat only has to set its value.
  note->pitch_.alter_.present_ = true;
  note->duration_ = duration;
  note->type_ = type;
  note->voice_ = note->staff_number_ = staff;
  note->stem_.present_ = true;
  return note;
}

// The beam text is passed as a pointer to one of the Beam class's own members and read from the
// new beam, so the tests don't repeat the strings.
void AddBeam(xml::XmlNote* note, const QString xml::Beam::*text, int number) {
  auto* beam = new xml::Beam;
  beam->value_ = beam->*text;
  beam->number_ = number;
  note->beams_.push_back(beam);
}

// MusicXML states a tie twice: "tie" for the sound and "tied" inside the notations for the drawn
// curve. Both are set at both ends, along with the notations element that has to enclose the
// second.
void TieNotes(xml::XmlNote* from, xml::XmlNote* to) {
  from->tie_start_.present_ = to->tie_stop_.present_ = true;
  from->notations_.present_ = to->notations_.present_ = true;
  from->notations_.tied_start_.present_ = to->notations_.tied_stop_.present_ = true;
}

// Measure 1: attributes for a treble staff and a six-string tablature staff, print and a
// tempo mark; on the treble staff a chord, two beamed eighths, a beamed triplet and two
// tied eighths; a backup; on the tablature staff a fretted half note and a half rest.
// Measure 2 changes the key and holds whole rests.
SampleScore BuildSampleScore(const QString& title, const QString& instrument, int program) {
  SampleScore score;
  score.root->work_.work_title_ = title;
  score.score_part = AddOwned(score.root->part_list_.score_parts_,
                              score.root->part_list_.owned_score_parts_, new xml::ScorePart);
  // The part created below must carry this same id, since the schema treats a part's id as a
  // reference to its entry in the part list. The two instrument ids must match each other for the
  // same reason.
  score.score_part->id_ = QStringLiteral("P1");
  score.score_part->part_name_ = instrument;
  score.score_part->score_instrument_.id_ = QStringLiteral("P1-I3");
  score.score_part->score_instrument_.instrument_name_ = instrument;
  score.score_part->midi_instrument_.id_ = QStringLiteral("P1-I3");
  score.score_part->midi_instrument_.SetMidiProgram(program);
  auto* part = AddOwned(score.root->parts_, score.root->owned_parts_,
                        new xml::Part(QStringLiteral("P1")));

  auto* first = AddOwned(part->measures_, part->owned_measures_, new xml::Measure);
  first->number_ = 1;
  // The element is reachable in two ways, through its own pointer and through children_, whose
  // order is the order of the measure's content.
  auto* attributes = first->attributes_element_ = new xml::Attributes;
  first->children_.push_back(attributes);
  attributes->divisions_ = kDivisions;
  attributes->divisions_list_.push_back(new xml::XmlBase(QStringLiteral("divisions"),
                                                         &attributes->divisions_));
  attributes->staves_ = 2;
  attributes->staves_list_.push_back(new xml::XmlBase(QStringLiteral("staves"), &attributes->staves_));
  AddOwned(attributes->clefs_, attributes->owned_clefs_, new xml::Clef(1, QStringLiteral("G"), 2));
  AddOwned(attributes->clefs_, attributes->owned_clefs_, new xml::Clef(2, QStringLiteral("TAB"), 5));
  auto* details = AddOwned(attributes->staff_details_, attributes->owned_staff_details_,
                           new xml::StaffDetails);
  AddOwned(details->staff_lines_list_, details->owned_staff_lines_, new xml::StaffLines)->value_ = 6;
  const struct { const char* step; int alter; int octave; } strings[] = {
      {"E", 0, 4}, {"B", 0, 3}, {"G", 0, 3}, {"D", 0, 3}, {"A", 0, 2}, {"C", 1, 2}};
  int line = 6;
  for (const auto& s : strings)
    AddOwned(details->staff_tunings_, details->owned_staff_tunings_,
             new xml::StaffTuning(line--, QString::fromLatin1(s.step), s.alter, s.octave));
  attributes->key_.fifths_ = 0;
  attributes->key_.mode_ = QStringLiteral("major");
  // The key and time are members of the attributes object, not separate allocations, so their
  // addresses go only into the plain lists and never into an owned one.
  attributes->key_list_.push_back(&attributes->key_);
  attributes->time_.beats_ = 4;
  attributes->time_.beat_type_ = 4;
  attributes->time_list_.push_back(&attributes->time_);

  auto* print = first->print_element_ = new xml::Print;
  first->children_.push_back(print);
  auto* layout = AddOwned(print->staff_layouts_, print->owned_staff_layouts_, new xml::StaffLayout);
  layout->number_ = 2;
  layout->staff_distance_ = 70;

  auto* direction = first->direction_element_ = new xml::Direction(QStringLiteral("above"));
  first->children_.push_back(direction);
  direction->direction_type_.metronome_ =
      new xml::Metronome(120, QStringLiteral("quarter"), QStringLiteral("yes"));
  direction->direction_type_.children_.push_back(direction->direction_type_.metronome_);

  AddNote(first, QStringLiteral("C"), 4, kDivisions, QStringLiteral("quarter"), 1);
  // A chord note sounds with the note before it and takes no time of its own. The treble staff
  // therefore adds up to 24 + 24 + 24 + 24 = 96, without counting this E.
  AddNote(first, QStringLiteral("E"), 4, kDivisions, QStringLiteral("quarter"), 1)
      ->chord_.present_ = true;

  auto* eighth_a = AddNote(first, QStringLiteral("G"), 4, 12, QStringLiteral("eighth"), 1);
  auto* eighth_b = AddNote(first, QStringLiteral("B"), 4, 12, QStringLiteral("eighth"), 1);
  eighth_b->pitch_.alter_.value_ = -1;
  AddBeam(eighth_a, &xml::Beam::begin_text_, 1);
  AddBeam(eighth_b, &xml::Beam::end_text_, 1);

  const QString triplet_steps[] = {QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")};
  const QString xml::Beam::*triplet_beams[] = {&xml::Beam::begin_text_, &xml::Beam::continue_text_,
                                              &xml::Beam::end_text_};
  for (int third = 0; third < 3; ++third) {
    auto* note = AddNote(first, triplet_steps[third], 5, kDivisions / 3, QStringLiteral("eighth"), 1);
    note->stem_value_ = note->stem_down_;
    note->time_modification_.present_ = true;
    AddBeam(note, triplet_beams[third], 1);
    // All three notes need the beam and the time modification, but only the first and last mark
    // the tuplet's start and stop, so the middle one leaves after the shared steps.
    if (third == 1) continue;
    note->notations_.present_ = note->notations_.tuplet_.present_ = true;
    note->notations_.tuplet_.type_ = QString::fromLatin1(third == 0 ? "start" : "stop");
  }

  auto* tied_from = AddNote(first, QStringLiteral("F"), 5, 12, QStringLiteral("eighth"), 1);
  auto* tied_to = AddNote(first, QStringLiteral("F"), 5, 12, QStringLiteral("eighth"), 1);
  // Both notes get the sharp, because a tie joins two notes of the same pitch.
  tied_from->pitch_.alter_.value_ = tied_to->pitch_.alter_.value_ = 1;
  TieNotes(tied_from, tied_to);
  AddBeam(tied_from, &xml::Beam::begin_text_, 1);
  AddBeam(tied_to, &xml::Beam::end_text_, 1);

  // Moves the position back 96 units to the start of the measure. It must stand between the two
  // staves' notes, or the tablature would follow the treble staff in time.
  auto* backup = AddOwned(first->children_, first->owned_backups_, new xml::Backup);
  backup->duration_ = 4 * kDivisions;

  auto* tab = AddNote(first, QStringLiteral("E"), 2, 2 * kDivisions, QStringLiteral("half"), 2);
  tab->stem_value_ = tab->stem_none_;
  tab->notations_.present_ = tab->notations_.technical_.present_ = true;
  // Strings count from the highest, so string 6 is the one tuned to C sharp 2, and fret 3 raises
  // it to the E2 given as the pitch.
  tab->notations_.technical_.string_ = 6;
  tab->notations_.technical_.fret_ = 3;
  auto* rest = AddNote(first, QString(), 0, 2 * kDivisions, QStringLiteral("half"), 2);
  rest->rest_.present_ = true;
  // A note element holds either a pitch or a rest, so the pitch that AddNote switched on has to
  // go; the empty step and octave 0 are then of no account.
  rest->pitch_.present_ = rest->stem_.present_ = false;

  auto* second = AddOwned(part->measures_, part->owned_measures_, new xml::Measure);
  second->number_ = 2;
  second->attributes_element_ = new xml::Attributes;
  second->children_.push_back(second->attributes_element_);
  // Only the key is listed, as three flats; divisions, time and clefs carry over from measure 1.
  second->attributes_element_->key_.fifths_ = -3;
  second->attributes_element_->key_.mode_ = QStringLiteral("major");
  second->attributes_element_->key_list_.push_back(&second->attributes_element_->key_);
  for (int staff : {1, 2}) {
    auto* whole_rest = AddNote(second, QString(), 0, 4 * kDivisions, QStringLiteral("whole"), staff);
    whole_rest->rest_.present_ = true;
    whole_rest->pitch_.present_ = whole_rest->stem_.present_ = false;
    // Only the first staff is followed by a backup; one after the second would move the position
    // back again at the end of the measure.
    if (staff == 1)
      AddOwned(second->children_, second->owned_backups_, new xml::Backup)->duration_ = 4 * kDivisions;
  }
  return score;
}

// The text of the first element with the given name, read by an XML parser.
QString ElementText(const QByteArray& document, const QString& name) {
  // Matches start tags only and returns the text with entities decoded. If the name isn't found,
  // the result is a marker with the parser's error, so a failed comparison shows the cause.
  QXmlStreamReader reader(document);
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
      return reader.readElementText();
  }
  return QStringLiteral("<missing: %1>").arg(reader.errorString());
}

TEST(MusicXmlScore, HandBuiltScoreValidatesAgainstTheSchema) {
  SampleScore score = BuildSampleScore(QStringLiteral("Etude"), QStringLiteral("Piano"), 1);
  const QByteArray document = xml::MusicXmlDocument(*score.root);
  const testxml::SchemaCheck check = testxml::ValidateMusicXml(document);
  EXPECT_TRUE(check.valid) << check.messages.toStdString() << "\n" << document.toStdString();

  // The check itself must catch a value that the schema forbids.
  QByteArray broken = document;
  // If the original text were not in the document, nothing would be replaced and the check below
  // would fail, so this also proves that program 1 was written as such.
  broken.replace("<midi-program>1</midi-program>", "<midi-program>200</midi-program>");
  const testxml::SchemaCheck broken_check = testxml::ValidateMusicXml(broken);
  EXPECT_FALSE(broken_check.valid);
  // Makes sure the rejection is about the changed element and not about something else.
  EXPECT_TRUE(broken_check.messages.contains(QStringLiteral("midi-program")))
      << broken_check.messages.toStdString();
}

TEST(MusicXmlScore, ReservedCharactersAreEscapedOnceAndTheFileStaysValid) {
  // The title already contains a literal "&amp;", which must be written as "&amp;amp;" and read
  // back as typed.
  const QString title = QString::fromUtf8("Tom & Jerry: \"<Cat>\" & 'Mouse' &amp; Fünf ♯");
  const QString instrument = QStringLiteral("Bass & <Drums>");
  SampleScore score = BuildSampleScore(title, instrument, 33);
  const QByteArray document = xml::MusicXmlDocument(*score.root);

  EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE "));
  // The ampersand has to be replaced first, otherwise those brought in by "&lt;" and the others
  // would be escaped again. Apostrophes are expected unchanged.
  EXPECT_TRUE(document.contains(title.toUtf8().replace("&", "&amp;").replace("<", "&lt;")
                                    .replace(">", "&gt;").replace("\"", "&quot;")));
  // Parsing undoes exactly one level of escaping, so text escaped twice would come back different
  // from the input.
  EXPECT_EQ(ElementText(document, QStringLiteral("work-title")), title);
  EXPECT_EQ(ElementText(document, QStringLiteral("part-name")), instrument);
  EXPECT_EQ(ElementText(document, QStringLiteral("instrument-name")), instrument);

  const testxml::SchemaCheck check = testxml::ValidateMusicXml(document);
  EXPECT_TRUE(check.valid) << check.messages.toStdString();
}

TEST(MusicXmlScore, ProgramOutsideGeneralMidiRangeNeverReachesTheFile) {
  // Values outside 1 to 128 become 1 and are not moved to the nearest limit: 129 gives 1, not 128.
  const struct { int set; int written; } cases[] = {
      {1, 1}, {128, 128}, {41, 41}, {0, 1}, {129, 1}, {-7, 1}};
  for (const auto& c : cases) {
    xml::MidiInstrument instrument;
    instrument.SetMidiProgram(c.set);
    EXPECT_TRUE(instrument.ToString(0).contains(
        QStringLiteral("<midi-program>%1</midi-program>").arg(c.written)))
        << "program " << c.set;
  }
  // The same rule through a whole document: 500 would break the schema if it were written.
  SampleScore score = BuildSampleScore(QStringLiteral("Etude"), QStringLiteral("Piano"), 500);
  EXPECT_TRUE(testxml::ValidateMusicXml(xml::MusicXmlDocument(*score.root)).valid);
}

}  // namespace
