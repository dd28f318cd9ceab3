/*
 * Reads XML text into nested nodes by recursion over a stream reader, and looks elements up by
 * child name or path. Nodes hold their children by value, so the pointers returned by lookups last
 * only while the tree lives unchanged.
 */
#include "tests/formats/XmlTree.h"

#include <QXmlStreamReader>

namespace testxml {

const XmlNode* XmlNode::Child(const QString& child_name) const {
  for (const XmlNode& child : children)
    if (child.name == child_name) return &child;
  return nullptr;
}

std::vector<const XmlNode*> XmlNode::Children(const QString& child_name) const {
  std::vector<const XmlNode*> found;
  for (const XmlNode& child : children)
    if (child.name == child_name) found.push_back(&child);
  return found;
}

namespace {
// Takes the first match at each step and never backtracks: "a/b" fails if the first a lacks a b,
// even when a second a has one.
const XmlNode* Find(const XmlNode& node, const QString& path) {
  const XmlNode* current = &node;
  for (const QString& part : path.split(QLatin1Char('/'))) {
    current = current->Child(part);
    if (current == nullptr) return nullptr;
  }
  return current;
}
}  // namespace

QString XmlNode::Text(const QString& path) const {
  const XmlNode* found = Find(*this, path);
  // A missing element and one without text both give an empty string; Has tells them apart.
  return found ? found->text : QString();
}

bool XmlNode::Has(const QString& path) const { return Find(*this, path) != nullptr; }

std::vector<QString> XmlNode::ChildNames() const {
  std::vector<QString> names;
  for (const XmlNode& child : children) names.push_back(child.name);
  return names;
}

namespace {
void ReadElement(QXmlStreamReader& reader, XmlNode& node) {
  node.name = reader.name().toString();
  for (const QXmlStreamAttribute& attribute : reader.attributes())
    node.attributes[attribute.name().toString()] = attribute.value().toString();
  QString text;
  // The nested call consumes its child's end tag, so an end tag seen here closes this node; atEnd
  // stops the loop on broken input.
  while (reader.readNext() != QXmlStreamReader::EndElement && !reader.atEnd()) {
    if (reader.isStartElement()) {
      node.children.emplace_back();
      ReadElement(reader, node.children.back());
    } else if (reader.isCharacters()) {
      text += reader.text();
    }
  }
  node.text = text.trimmed();
}
}  // namespace

XmlNode ParseXml(const QByteArray& document) {
  QXmlStreamReader reader(document);
  XmlNode root;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement) {
      ReadElement(reader, root);
      break;
    }
  }
  if (reader.hasError()) {
    // Drops the partly filled tree, so that a failed parse shows only the error node.
    root = XmlNode();
    root.name = QStringLiteral("error");
    root.text = reader.errorString();
  }
  return root;
}

}  // namespace testxml
