// Gathering the machine facts once, through the facts layer, and on this machine.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include "net/SystemInfo.h"
#include "tests/net/facts/FakeFactSource.h"

namespace {

std::unique_ptr<FakeFactSource> FullSource(FakeFactSource** raw) {
  auto source = std::make_unique<FakeFactSource>();
  source->classes["ComputerSystem"] = {Instance({{u"totalphysicalmemory", FactValue::Text(u"1024")}})};
  source->classes["ComputerSystemProduct"] = {Instance({{u"uuid", FactValue::Text(u" ID ")}})};
  source->classes["OperatingSystem"] = {Instance({{u"name", FactValue::Text(u"Some Linux")}})};
  *raw = source.get();
  return source;
}

}  // namespace

TEST(SystemInfo, StartsEmptyAndCollectsOnce) {
  FakeFactSource* source = nullptr;
  SystemInfo info(FullSource(&source));
  EXPECT_TRUE(info.os_.empty() && info.cpu_architecture_.empty() && info.csproduct_uuid_.empty() &&
              info.totalphysicalmemory_.empty() && info.os_name_.empty());
  EXPECT_FALSE(info.collected_ || info.ensured_);
  EXPECT_EQ(source->connects, 0);

  info.Collect();
  EXPECT_EQ(info.os_, SystemInfo::kOsFamily);
  EXPECT_EQ(info.cpu_architecture_, QSysInfo::buildCpuArchitecture().toStdString());
  EXPECT_EQ(info.totalphysicalmemory_, "1024");
  EXPECT_EQ(info.csproduct_uuid_, "ID");
  EXPECT_EQ(info.os_name_, std::string("Some Linux|||") + SystemInfo::kOsFamily);
  EXPECT_TRUE(info.collected_);
  EXPECT_FALSE(info.ensured_);

  info.Collect();
  info.EnsureCollected();
  info.EnsureCollected();
  EXPECT_EQ(source->connects, 1);
  EXPECT_TRUE(info.ensured_);
  EXPECT_EQ(info.os_name_, std::string("Some Linux|||") + SystemInfo::kOsFamily);
}

TEST(SystemInfo, EnsureFirstThenCollectQueriesOnce) {
  FakeFactSource* source = nullptr;
  SystemInfo info(FullSource(&source));
  info.EnsureCollected();
  info.Collect();
  EXPECT_EQ(source->connects, 1);
  EXPECT_TRUE(info.collected_ && info.ensured_);
}

TEST(SystemInfo, AnUnreachableSourceLeavesItsFactsEmptyForTheRun) {
  auto source = std::make_unique<FakeFactSource>();
  source->reachable = false;
  FakeFactSource* raw = source.get();
  SystemInfo info(std::move(source));
  info.EnsureCollected();
  EXPECT_EQ(info.os_, SystemInfo::kOsFamily);
  EXPECT_FALSE(info.cpu_architecture_.empty());
  EXPECT_TRUE(info.csproduct_uuid_.empty() && info.totalphysicalmemory_.empty() && info.os_name_.empty());
  info.Collect();
  EXPECT_EQ(raw->connects, 1) << "a failed source is not tried again";
}

TEST(SystemInfo, ThisMachineFillsEveryFactWithoutItsRawId) {
  SystemInfo info;
  info.EnsureCollected();
  EXPECT_EQ(info.os_, "LINUX");
  EXPECT_FALSE(info.cpu_architecture_.empty());
  EXPECT_GT(std::stoull(info.totalphysicalmemory_), 1000000u);
  const QString suffix = QStringLiteral("|||LINUX");
  EXPECT_TRUE(QString::fromStdString(info.os_name_).endsWith(suffix));
  QFile machine_id("/etc/machine-id");
  if (machine_id.open(QIODevice::ReadOnly)) {
    const QString raw = QString::fromLatin1(machine_id.readAll()).trimmed();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
                    .match(QString::fromStdString(info.csproduct_uuid_))
                    .hasMatch())
        << info.csproduct_uuid_;
    EXPECT_FALSE(QString::fromStdString(info.csproduct_uuid_).remove('-').contains(raw, Qt::CaseInsensitive));
  }
}
