/*
 * Embeds the work and the part list in the root and keeps the parts in a list of their own, so
 * they are written after both.
 */
#include "formats/xml/ScorePartwise.h"

namespace xml {

Work::Work() : XmlBase(QStringLiteral("work"), false) {
  children_.push_back(new XmlBase(QStringLiteral("work-title"), &work_title_));
}

Work::~Work() { delete children_.front(); }

PartList::PartList() : XmlBase(QStringLiteral("part-list"), false) {
  child_lists_.push_back(&score_parts_);
}

PartList::~PartList() { DeleteChildren(owned_score_parts_); }

ScorePartwise::ScorePartwise() : XmlBase(QStringLiteral("score-partwise"), false) {
  attributes_.emplace_back("version", &version_);
  children_ = {&work_, &part_list_};
  child_lists_.push_back(&parts_);
  version_ = QStringLiteral("3.0");
}

// The embedded part list is destroyed after this body and then frees its own score parts.
ScorePartwise::~ScorePartwise() { DeleteChildren(owned_parts_); }

}  // namespace xml
