#pragma once
// The part description of the part list, with its two embedded instrument elements.
#include "formats/xml/XmlBase.h"

namespace xml {

// "score-instrument" with attribute "id" and an "instrument-name" child.
class ScoreInstrument : public XmlBase {
 public:
  ScoreInstrument();
  ~ScoreInstrument() override;

  QString id_;
  QString instrument_name_;
};

// "midi-instrument" with attribute "id" and the children midi-channel, midi-program,
// volume and pan. The program is kept to General MIDI's 1..128 through SetMidiProgram,
// since readers reject a file with any other value.
class MidiInstrument : public XmlBase {
 public:
  static constexpr int kLowestProgram = 1;
  static constexpr int kHighestProgram = 128;

  MidiInstrument();
  ~MidiInstrument() override;

  // Stores a program counted from 1; one outside 1..128 (a damaged setting) becomes 1,
  // the acoustic grand piano.
  void SetMidiProgram(int program);
  int MidiProgram() const { return midi_program_; }

  QString id_;
  int midi_channel_ = 1;
  int volume_ = 80;
  int pan_ = 0;

 private:
  int midi_program_ = kLowestProgram;
};

// "score-part" with attribute "id": part-name, score-instrument, midi-instrument.
class ScorePart : public XmlBase {
 public:
  ScorePart();
  ~ScorePart() override;

  QString id_;
  QString part_name_;
  ScoreInstrument score_instrument_;
  MidiInstrument midi_instrument_;
};

}  // namespace xml
