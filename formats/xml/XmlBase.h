#pragma once
// The node of the MusicXML element tree and the attribute record it carries.
#include <QString>
#include <vector>

namespace xml {

class XmlBase;
using ElementList = std::vector<XmlBase*>;

// One indentation level of the written text: two blanks.
extern const QString xml_indent;

// One attribute of an element. Its value is read through a pointer when the element is
// written, so the pointee must outlive every write; a formatted number is kept in text_.
struct XmlAttribute {
  XmlAttribute(const char* name, const QString* value);
  XmlAttribute(const char* name, const int* value);

  QString name_;
  QString text_;                           // written when nothing is bound
  const QString* name_ref_ = nullptr;      // replaces name_ when set
  const QString* string_value_ = nullptr;
  const double* double_value_ = nullptr;
  const int* int_value_ = nullptr;
};

// A generic XML element: a tag name, attributes, child lists and at most one value bound
// by pointer, so builders assign members and the text shows the values current when
// ToString runs. It deletes none of the elements its lists point to; each element class
// deletes what it allocated. Never copied or moved (lists and bindings point into it);
// one thread at a time, since writing stores formatted numbers into the attributes.
class XmlBase {
 public:
  XmlBase(QString name, const int* value);
  XmlBase(QString name, const QString* value);
  XmlBase(QString name, bool empty);
  virtual ~XmlBase();
  XmlBase(const XmlBase&) = delete;
  XmlBase& operator=(const XmlBase&) = delete;

  // The element and its subtree as indented lines, each ending in a line feed; empty when
  // the element is not present. Bound texts and attribute values are escaped here.
  QString ToString(int depth);
  QString AttributeText();
  QString StartTag();
  QString ContentText(int depth);

  QString name_;
  std::vector<XmlAttribute> attributes_;
  ElementList children_;
  std::vector<ElementList*> child_lists_;  // written in this order; children_ comes first
  const double* double_value_ = nullptr;
  const int* int_value_ = nullptr;
  const QString* string_value_ = nullptr;
  bool empty_ = false;    // written as one empty-element tag "<name .../>"
  bool present_ = true;   // false: nothing of the element or its subtree is written
};

// Deletes every non-null entry of the list, first to last; the entries stay in the list.
void DeleteChildren(ElementList& list);

}  // namespace xml
