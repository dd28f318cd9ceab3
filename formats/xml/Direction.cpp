/*
 * Builds a tempo mark whose ownership differs by level: the metronome frees its two allocated
 * children, the direction type frees the metronome, and the direction embeds its direction type.
 */
#include "formats/xml/Direction.h"

namespace xml {

Metronome::Metronome(int per_minute, QString beat_unit, QString parentheses)
    : XmlBase(QStringLiteral("metronome"), false), parentheses_(std::move(parentheses)),
      beat_unit_(std::move(beat_unit)), per_minute_(per_minute) {
  attributes_.emplace_back("parentheses", &parentheses_);
  children_.push_back(new XmlBase(QStringLiteral("beat-unit"), &beat_unit_));
  children_.push_back(new XmlBase(QStringLiteral("per-minute"), &per_minute_));
}

Metronome::~Metronome() { DeleteChildren(children_); }

DirectionType::DirectionType() : XmlBase(QStringLiteral("direction-type"), false) {}

DirectionType::~DirectionType() {
  // The metronome is freed through this pointer alone; its entry in children_ is only a second
  // pointer to it.
  delete metronome_;
  children_.clear();
}

Direction::Direction(QString placement)
    : XmlBase(QStringLiteral("direction"), false), placement_(std::move(placement)) {
  attributes_.emplace_back("placement", &placement_);
  children_.push_back(&direction_type_);
}

Direction::~Direction() = default;

}  // namespace xml
