/*
 * Turns a tree of elements into indented text by recursion: ToString joins StartTag and
 * ContentText, and ContentText calls ToString on the children one level deeper. Values are read
 * through the bound pointers at that moment, so the pointees must still be alive. Deleting is left
 * to the derived classes, with DeleteChildren as their helper.
 */
#include "formats/xml/XmlBase.h"

#include "formats/xml/XmlEscape.h"

namespace xml {

const QString xml_indent = QStringLiteral("  ");

XmlAttribute::XmlAttribute(const char* name, const QString* value)
    : name_(QString::fromLatin1(name)), string_value_(value) {}

XmlAttribute::XmlAttribute(const char* name, const int* value)
    : name_(QString::fromLatin1(name)), int_value_(value) {}

XmlBase::XmlBase(QString name, const int* value) : name_(std::move(name)), int_value_(value) {
  child_lists_.push_back(&children_);
}

XmlBase::XmlBase(QString name, const QString* value)
    : name_(std::move(name)), string_value_(value) {
  child_lists_.push_back(&children_);
}

// Pointers to int or QString pick the overloads above; a pointer to double would convert to bool
// and land here.
XmlBase::XmlBase(QString name, bool empty) : name_(std::move(name)), empty_(empty) {
  child_lists_.push_back(&children_);
}

XmlBase::~XmlBase() = default;

QString XmlBase::ToString(int depth) {
  if (!present_) return QString();
  const QString indent = depth > 0 ? xml_indent.repeated(depth) : QString();
  const QString start = StartTag();
  const QString content = ContentText(depth);
  const QString end = empty_ ? QString() : QStringLiteral("</") + name_ + QLatin1Char('>');
  // The layout depends on the lists alone, not on what is present in them, so a block
  // element keeps its two lines even when all its children are switched off.
  if (child_lists_.size() > 1 || !children_.empty())
    return indent + start + QLatin1Char('\n') + content + indent + end + QLatin1Char('\n');
  // Elements without children stay on one line, since blanks or line feeds put around a value
  // would become part of it.
  return indent + start + content + end + QLatin1Char('\n');
}

QString XmlBase::AttributeText() {
  QString text;
  for (XmlAttribute& attribute : attributes_) {
    QString value;
    if (attribute.string_value_) {
      value = *attribute.string_value_;
    } else {
      // A number is formatted again on each write and replaces whatever text_ held; a bound double
      // wins over a bound int.
      if (attribute.double_value_)
        attribute.text_ = QString::number(*attribute.double_value_, 'g', 6);
      else if (attribute.int_value_)
        attribute.text_ = QString::number(*attribute.int_value_);
      value = attribute.text_;
    }
    const QString& name = attribute.name_ref_ ? *attribute.name_ref_ : attribute.name_;
    text += QLatin1Char(' ') + name + QStringLiteral("=\"") + EscapeText(value) + QLatin1Char('"');
  }
  return text;
}

QString XmlBase::StartTag() {
  return QLatin1Char('<') + name_ + AttributeText() +
         (empty_ ? QStringLiteral("/>") : QStringLiteral(">"));
}

QString XmlBase::ContentText(int depth) {
  // A bound value wins over the child lists, which are then not written. Six significant digits
  // are kept: 0.5 stays 0.5, but 1234567 becomes 1.23457e+06.
  if (double_value_) return QString::number(*double_value_, 'g', 6);
  if (int_value_) return QString::number(*int_value_);
  if (string_value_) return EscapeText(*string_value_);
  QString content;
  for (const ElementList* list : child_lists_)
    for (XmlBase* child : *list) content += child->ToString(depth + 1);
  return content;
}

void DeleteChildren(ElementList& list) {
  // The list keeps its now dangling pointers, so it must not be written or deleted again.
  for (XmlBase* element : list) delete element;
}

}  // namespace xml
