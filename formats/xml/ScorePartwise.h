#pragma once
// The root of a written score and the two header elements it embeds.
#include "formats/xml/XmlBase.h"

namespace xml {

// "work": the score's title in one "work-title" child bound to work_title_.
class Work : public XmlBase {
 public:
  Work();
  ~Work() override;

  QString work_title_;
};

// "part-list": lists the score parts; owns those in owned_score_parts_.
class PartList : public XmlBase {
 public:
  PartList();
  ~PartList() override;

  ElementList score_parts_;        // written
  ElementList owned_score_parts_;  // owns the same score parts; never written
};

// "score-partwise", version "3.0": work, part-list, then the parts. Owns the parts in
// owned_parts_, so releasing the root releases the whole tree.
class ScorePartwise : public XmlBase {
 public:
  ScorePartwise();
  ~ScorePartwise() override;

  QString version_;
  Work work_;
  PartList part_list_;
  ElementList parts_;        // written after part-list
  ElementList owned_parts_;  // owns the same parts; never written
};

}  // namespace xml
