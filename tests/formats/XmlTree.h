#pragma once
// A small element tree read from written XML text, for tests that look at what a writer
// produced: names, attributes, texts and children in document order.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <vector>

namespace testxml {

struct XmlNode {
  QString name;
  QMap<QString, QString> attributes;
  QString text;  // the trimmed character data directly inside the element
  std::vector<XmlNode> children;

  // The first child of that name, or null.
  const XmlNode* Child(const QString& child_name) const;
  // Every child of that name, in order.
  std::vector<const XmlNode*> Children(const QString& child_name) const;
  // The text of the first element along a "/"-separated path of child names; empty when the
  // path does not exist.
  QString Text(const QString& path) const;
  bool Has(const QString& path) const;
  // The names of the children, in order.
  std::vector<QString> ChildNames() const;
};

// The document element of `document`; a node named "error" holding the reader's message
// when the text is not well-formed.
XmlNode ParseXml(const QByteArray& document);

}  // namespace testxml
