/*
 * Describes one part by embedding its two instrument elements and allocating only the plain value
 * children. These are bound to members, so a program set later through SetMidiProgram still
 * reaches the written text.
 */
#include "formats/xml/ScorePart.h"

namespace xml {

ScoreInstrument::ScoreInstrument() : XmlBase(QStringLiteral("score-instrument"), false) {
  attributes_.emplace_back("id", &id_);
  children_.push_back(new XmlBase(QStringLiteral("instrument-name"), &instrument_name_));
}

ScoreInstrument::~ScoreInstrument() { DeleteChildren(children_); }

MidiInstrument::MidiInstrument() : XmlBase(QStringLiteral("midi-instrument"), false) {
  attributes_.emplace_back("id", &id_);
  children_.push_back(new XmlBase(QStringLiteral("midi-channel"), &midi_channel_));
  children_.push_back(new XmlBase(QStringLiteral("midi-program"), &midi_program_));
  children_.push_back(new XmlBase(QStringLiteral("volume"), &volume_));
  children_.push_back(new XmlBase(QStringLiteral("pan"), &pan_));
}

MidiInstrument::~MidiInstrument() { DeleteChildren(children_); }

void MidiInstrument::SetMidiProgram(int program) {
  // Both ends are accepted: 1 and 128 are stored as given, while 0 and 129 both become 1 and not
  // the nearest bound.
  midi_program_ = program >= kLowestProgram && program <= kHighestProgram ? program
                                                                          : kLowestProgram;
}

ScorePart::ScorePart() : XmlBase(QStringLiteral("score-part"), false) {
  attributes_.emplace_back("id", &id_);
  // The part name must stay first, because the destructor frees the front entry and no other.
  children_ = {new XmlBase(QStringLiteral("part-name"), &part_name_), &score_instrument_,
               &midi_instrument_};
}

// Only the part-name child was allocated; the instruments are members.
ScorePart::~ScorePart() { delete children_.front(); }

}  // namespace xml
