/*
 * Runs xmllint on a score against the local MusicXML schema and returns its verdict and report.
 * ValidateMusicXml goes through a temporary file to ValidateMusicXmlFile; each early return leaves
 * valid false and puts the reason in messages.
 */
#include "MusicXmlValidation.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "common/TestPaths.h"

namespace testxml {

QString MusicXmlSchemaPath() {
  return testpaths::SharedDir() + QStringLiteral("/schemas/musicxml-3.0/musicxml-local.xsd");
}

SchemaCheck ValidateMusicXmlFile(const QString& path) {
  SchemaCheck check;
  const QString schema = MusicXmlSchemaPath();
  if (!QFileInfo::exists(schema)) {
    check.messages = QStringLiteral("MusicXML schema not found at ") + schema;
    return check;
  }
  QProcess xmllint;
  // xmllint reports schema errors on standard error; merged, they reach readAll below.
  xmllint.setProcessChannelMode(QProcess::MergedChannels);
  xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                            QStringLiteral("--schema"), schema, path});
  if (!xmllint.waitForStarted()) {
    check.messages = QStringLiteral("xmllint could not be started (package libxml2-utils)");
    return check;
  }
  xmllint.waitForFinished(60000);
  check.messages = QString::fromUtf8(xmllint.readAll());
  check.valid = xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
  return check;
}

SchemaCheck ValidateMusicXml(const QByteArray& document) {
  // The folder is deleted on return, so the validation has to end inside this function.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("score.xml"));
  QFile file(path);
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly) ||
      file.write(document) != document.size()) {
    return {false, QStringLiteral("could not write ") + path};
  }
  // Flushes the buffered bytes before another process opens the file.
  file.close();
  return ValidateMusicXmlFile(path);
}

}  // namespace testxml
