#pragma once
// An element that counts its destructions, to see which elements an owner deletes.
#include "formats/xml/XmlBase.h"

namespace testxml {

struct CountedElement : xml::XmlBase {
  explicit CountedElement(int* deaths) : XmlBase(QStringLiteral("counted"), true), deaths_(deaths) {}
  ~CountedElement() override { ++*deaths_; }
  int* deaths_;
};

}  // namespace testxml
