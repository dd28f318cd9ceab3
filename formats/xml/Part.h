#pragma once
#include "formats/xml/XmlBase.h"

namespace xml {

// "part" with attribute "id": its measures in order. Owns the measures in owned_measures_.
class Part : public XmlBase {
 public:
  explicit Part(QString id);
  ~Part() override;

  QString id_;
  ElementList measures_;        // written
  ElementList owned_measures_;  // owns the same measures; never written
};

}  // namespace xml
