/*
 * Writes measures through one list and frees them through another, so a measure must be entered in
 * both.
 */
#include "formats/xml/Part.h"

namespace xml {

Part::Part(QString id) : XmlBase(QStringLiteral("part"), false), id_(std::move(id)) {
  attributes_.emplace_back("id", &id_);
  child_lists_.push_back(&measures_);
}

Part::~Part() { DeleteChildren(owned_measures_); }

}  // namespace xml
