#pragma once
// A tempo mark: direction, its direction type and the metronome inside it.
#include "formats/xml/XmlBase.h"

namespace xml {

// "metronome" with attribute "parentheses": "beat-unit" and "per-minute".
class Metronome : public XmlBase {
 public:
  Metronome(int per_minute, QString beat_unit, QString parentheses);
  ~Metronome() override;

  QString parentheses_;
  QString beat_unit_;
  int per_minute_;
};

// "direction-type": holds at most one metronome, owned through metronome_; whoever sets
// metronome_ also appends it to children_.
class DirectionType : public XmlBase {
 public:
  DirectionType();
  ~DirectionType() override;

  Metronome* metronome_ = nullptr;
};

// "direction" with attribute "placement", holding its embedded direction type.
class Direction : public XmlBase {
 public:
  explicit Direction(QString placement);
  ~Direction() override;

  QString placement_;
  DirectionType direction_type_;
};

}  // namespace xml
