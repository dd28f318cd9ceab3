/*
 * Puts the fixed prolog before the tree written from depth 0; toUtf8 produces the encoding that
 * the XML declaration names.
 */
#include "formats/xml/MusicXmlDocument.h"

#include "formats/xml/XmlBase.h"

namespace xml {

QByteArray MusicXmlDocument(XmlBase& score) {
  const QString header = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">\n");
  return (header + score.ToString(0)).toUtf8();
}

}  // namespace xml
