#pragma once
// Checks written MusicXML against the MusicXML 3.0 schema with xmllint, offline, so any
// test that writes sheet music can assert that notation programs will accept it.
#include <QByteArray>
#include <QString>

namespace testxml {

struct SchemaCheck {
  bool valid = false;
  QString messages;  // xmllint's report, or why it could not run
};

// The local copy of the schema below testpaths::SharedDir().
QString MusicXmlSchemaPath();

SchemaCheck ValidateMusicXmlFile(const QString& path);

// Writes the document into a temporary file and validates that.
SchemaCheck ValidateMusicXml(const QByteArray& document);

}  // namespace testxml
