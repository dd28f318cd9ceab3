#pragma once
// Checks written MusicXML against the MusicXML 3.0 schema with xmllint, offline, so any
// test that writes sheet music can assert that notation programs will accept it.
// Header-only, so test folders other than this one can include it as well.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "common/TestPaths.h"
#include "common/TimeScale.h"

namespace testxml {

struct SchemaCheck {
  bool valid = false;
  QString messages;  // xmllint's report, or why it could not run
};

// The local copy of the schema below the shared data folder; it needs no network.
inline QString MusicXmlSchemaPath() {
  return testpaths::SharedDir() + QStringLiteral("/schemas/musicxml-3.0/musicxml-local.xsd");
}

inline SchemaCheck ValidateMusicXmlFile(const QString& path) {
  SchemaCheck check;
  const QString schema = MusicXmlSchemaPath();
  if (!QFileInfo::exists(schema)) {
    check.messages = QStringLiteral("MusicXML schema not found at ") + schema;
    return check;
  }
  QProcess xmllint;
  xmllint.setProcessChannelMode(QProcess::MergedChannels);
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                            QStringLiteral("--schema"), schema, path});
  if (!xmllint.waitForStarted()) {
    check.messages = QStringLiteral("xmllint could not be started (package libxml2-utils)");
    return check;
  }
  if (!xmllint.waitForFinished(testtime::Ms(60000))) {
    check.messages = QStringLiteral("xmllint did not finish within a minute");
    return check;
  }
  check.messages = QString::fromUtf8(xmllint.readAll());
  check.valid = xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
  return check;
}

// Writes the document into a temporary file and validates that.
inline SchemaCheck ValidateMusicXml(const QByteArray& document) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("score.xml"));
  QFile file(path);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
      file.write(document) != document.size()) {
    return {false, QStringLiteral("could not write ") + path};
  }
  file.close();
  return ValidateMusicXmlFile(path);
}

}  // namespace testxml
