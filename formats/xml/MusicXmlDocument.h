#pragma once
#include <QByteArray>

namespace xml {

class XmlBase;

// The whole MusicXML 3.0 partwise file for a score root: the XML declaration, the
// document type line and the serialised tree, as UTF-8 without a byte-order mark.
// Texts are escaped while the tree is serialised, so nothing may be escaped afterwards.
QByteArray MusicXmlDocument(XmlBase& score);

}  // namespace xml
