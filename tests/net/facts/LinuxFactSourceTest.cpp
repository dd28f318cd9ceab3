// The Linux body of the facts layer, over a folder that stands for the root.
#include <gtest/gtest.h>

#include <fstream>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "net/facts/FactQueryRunner.h"
#include "net/facts/LinuxFactSource.h"
#include "net/facts/MachineIdHash.h"

namespace {

class LinuxFactSourceTest : public ::testing::Test {
 protected:
  void Put(const QString& relative, const QByteArray& text) {
    const QString path = root_.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
  }
  // The text of one property of one class, as the runner would store it.
  std::string Fact(const char* class_name, const std::u16string& property) {
    LinuxFactSource source(root_.path());
    std::vector<FactInstance> instances;
    EXPECT_TRUE(source.ExecQuery(std::string("Select * from Win32_") + class_name, instances));
    EXPECT_EQ(instances.size(), 1u);
    if (instances.empty()) return "?";
    const auto found = instances[0].properties.find(property);
    if (found == instances[0].properties.end()) return "(none)";
    return TrimAsciiWhiteSpace(FactValueText(found->second));
  }
  QTemporaryDir root_;
};

const char* kMachineId = "0123456789abcdef0123456789abcdef";

std::string HashOf(const char* id) {
  RawMachineId raw{};
  EXPECT_TRUE(ParseRawMachineId(id, &raw));
  return HashedMachineId(raw);
}

}  // namespace

TEST_F(LinuxFactSourceTest, EveryFactFromItsFile) {
  Put("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
  Put("etc/machine-id", QByteArray(kMachineId) + "\n");
  Put("proc/meminfo", "MemTotal:       16318200 kB\nMemFree:         1000 kB\n");
  EXPECT_EQ(Fact("OperatingSystem", u"name"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(Fact("ComputerSystem", u"totalphysicalmemory"), "16709836800");
  EXPECT_EQ(Fact("ComputerSystemProduct", u"uuid"), HashOf(kMachineId));
}

TEST_F(LinuxFactSourceTest, MissingFilesGiveNoValue) {
  EXPECT_EQ(Fact("OperatingSystem", u"name"), "(none)");
  EXPECT_EQ(Fact("ComputerSystem", u"totalphysicalmemory"), "(none)") << "no sysinfo() for a test root";
  EXPECT_EQ(Fact("ComputerSystemProduct", u"uuid"), "(none)");
  LinuxFactSource source(root_.path());
  std::vector<FactInstance> instances;
  EXPECT_FALSE(source.ExecQuery("Select * from Win32_BIOS", instances));
}

TEST_F(LinuxFactSourceTest, MachineIdFallsBackAndIsAlwaysHashed) {
  Put("etc/machine-id", "uninitialized\n");
  Put("sys/class/dmi/id/product_uuid", "4C4C4544-0042-3510-8050-B4C04F563332\n");
  EXPECT_EQ(Fact("ComputerSystemProduct", u"uuid"), HashOf("4C4C4544-0042-3510-8050-B4C04F563332"));
  Put("var/lib/dbus/machine-id", "fedcba9876543210fedcba9876543210");
  const std::string hashed = Fact("ComputerSystemProduct", u"uuid");
  EXPECT_EQ(hashed, HashOf("fedcba9876543210fedcba9876543210"));
  EXPECT_EQ(QString::fromStdString(hashed).remove('-').toLower().indexOf("fedcba98"), -1);
}

TEST_F(LinuxFactSourceTest, OsReleaseFallbacks) {
  Put("usr/lib/os-release", "PRETTY_NAME='Vendor OS'\n");
  EXPECT_EQ(Fact("OperatingSystem", u"name"), "Vendor OS");
  Put("etc/os-release", "NAME=Plain\n");
  EXPECT_EQ(Fact("OperatingSystem", u"name"), "Plain") << "etc wins and NAME stands in";
}

TEST(OsRelease, ValueQuotingAndEscapes) {
  const QString text = "A=plain\nB=\"double \\\"quoted\\\" \\$x\"\nC='single \\n'\n  D=\"unterminated\nE=\n";
  EXPECT_EQ(OsReleaseValue(text, "A"), "plain");
  EXPECT_EQ(OsReleaseValue(text, "B"), "double \"quoted\" $x");
  EXPECT_EQ(OsReleaseValue(text, "C"), "single \\n");
  EXPECT_EQ(OsReleaseValue(text, "D"), "unterminated");
  EXPECT_EQ(OsReleaseValue(text, "E"), "");
  EXPECT_EQ(OsReleaseValue(text, "F"), "");
  EXPECT_EQ(OsReleaseValue("AB=1\nA=2", "A"), "2");
}

TEST(MachineIdHash, StableUuidTextThatHidesTheId) {
  const std::string a = HashOf(kMachineId);
  EXPECT_EQ(a, HashOf("01234567-89AB-CDEF-0123-456789ABCDEF"));
  EXPECT_NE(a, HashOf("0123456789abcdef0123456789abcdee"));
  ASSERT_EQ(a.size(), 36u);
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89AB").find(a[19]), std::string::npos);
  EXPECT_EQ(QString::fromStdString(a).remove('-').toLower().indexOf("01234567"), -1);
}

TEST(MachineIdHash, OnlyWholeIdsAreRead) {
  RawMachineId raw{};
  for (const char* bad : {"", "uninitialized", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                          "00000000000000000000000000000000", "0123-456789abcdef0123456789abcdef",
                          "01234567-89ab-cdef-0123456789abcdef", "0123456789abcdefg123456789abcdef"}) {
    EXPECT_FALSE(ParseRawMachineId(bad, &raw)) << bad;
  }
  EXPECT_TRUE(ParseRawMachineId(" 0123456789abcdef0123456789abcdef\n", &raw));
  EXPECT_EQ(raw[0], 0x01);
  EXPECT_EQ(raw[15], 0xef);
}

TEST(LinuxFactSource, ThisMachinesMemoryIsMemTotal) {
  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  unsigned long long kib = 0;
  meminfo >> label >> kib;
  ASSERT_EQ(label, "MemTotal:");
  LinuxFactSource source;
  std::vector<FactInstance> instances;
  ASSERT_TRUE(source.ExecQuery("Select * from Win32_ComputerSystem", instances));
  EXPECT_EQ(FactValueText(instances.at(0).properties.at(u"totalphysicalmemory")), std::to_string(kib * 1024));
}
