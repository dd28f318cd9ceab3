/*
 * Turns bytes into hex text and back, has mido describe a file, and gives the running test a
 * folder for what it writes. WriteScratchFile builds its path on ScratchFolder, and MidoDump
 * returns failures as text too.
 */
#include "tests/formats/MidiTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <sstream>

#include "tests/common/TestPaths.h"
#include "tests/common/TimeScale.h"

namespace miditest {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buffer[4];
  // Unsigned keeps bytes from 80 up out of sign extension: as a negative int, FF would print as
  // FFFFFFFF.
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X", c);
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Extraction skips line breaks as well as blanks; a piece that is not hex makes std::stoi throw.
  std::istringstream in(hex);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
  return out;
}

std::string MidoDump(const QString& path) {
  QProcess python;
  python.start("/usr/bin/python3",
               {testpaths::SourceDir() + "/tests/formats/mido_dump.py", path});
  if (!python.waitForFinished(testtime::Ms(30000))) return "rejected: python did not finish";
  if (python.exitCode() != 0)
    return "rejected: " + QString::fromUtf8(python.readAllStandardError()).toStdString();
  return QString::fromUtf8(python.readAllStandardOutput()).toStdString();
}

QString ScratchFolder() {
  // Null outside a running test, so call this only from a test's body or fixture.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString dir = testpaths::ScratchDir() + "/midi/" + test->test_suite_name() +
                      "." + test->name();
  QDir().mkpath(dir);
  return dir;
}

QString WriteScratchFile(const QString& name, const std::string& bytes) {
  const QString dir = ScratchFolder();
  const QString path = dir + "/" + name;
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

}  // namespace miditest
