// Tools > Check for updates while the start's check still waits on a slow service (the net
// tests' stand-in on 127.0.0.1): no second check is sent, and the user who asked is told the
// running check's outcome, as if the check had been theirs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/chores/ChoreTestSupport.h"
#include "common/TimeScale.h"
#include "tests/net/exchange/FakeService.h"

using namespace chore_test;

namespace {

class UpdateCheckJoin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.started()) << service_.error().toStdString(); }
  void TearDown() override { qunsetenv("PARTIVOX_SERVICE_SETTINGS"); }

  // A back end whose installation's settings point at the stand-in answering as mode says.
  std::unique_ptr<JobManager> ManagerFor(const QString& mode) {
    const QString ini = settings_.filePath(QStringLiteral("service.ini"));
    QFile file(ini);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[service]\nurl=" + service_.BaseUrl(mode).toUtf8() + "\nmessage_key=" +
               net_test::kTestKeyHex + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PARTIVOX_SERVICE_SETTINGS", QFile::encodeName(ini));
    return fixture_.MakeManager();
  }

  ChoreFixture fixture_;
  net_test::FakeService service_;
  QTemporaryDir settings_;
};

TEST_F(UpdateCheckJoin, TheUserWhoAsksDuringTheStartsCheckIsToldItsOutcome) {
  // Slow enough that the menu's check comes while the start's still waits, however busy the
  // machine: the menu's check is made from the first event the start's wait runs. A slower
  // build stretches it, but only to a third of the client's own 15 s time-out, which is not
  // stretched: the answer must still come before it.
  constexpr int kClientTimeoutMs = 15000;
  const QString delay = QString::number(std::min(testtime::Ms(1500), kClientTimeoutMs / 3));
  const struct {
    const char* name;
    QString mode;
    std::string (*text)(const partivox_strings::Strings&);
  } cases[] = {
      {"no update", "slow-" + delay, [](const partivox_strings::Strings& s) { return s.UPDATE_NO_UPDATE_AVAILABLE; }},
      {"a refusal", "slow-refusal-" + delay,
       [](const partivox_strings::Strings& s) { return s.SERVER_FAILED_TO_CONNECT; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t sent_before = service_.Requests().size();
    std::unique_ptr<JobManager> manager = ManagerFor(c.mode);
    const std::string expected = c.text(*manager->language_strings_.Snapshot());
    BoxAnswerer answerer(QMessageBox::Ok);
    bool asked = false;
    QTimer::singleShot(0, manager.get(), [&] {
      asked = true;
      EXPECT_FALSE(manager->CheckForUpdates(true));  // Tools > Check for updates
    });
    EXPECT_FALSE(manager->CheckForUpdates(false));  // the start's check
    ASSERT_TRUE(asked) << "the menu's check came after the start's had ended";
    // A failure is told through the client's message, which comes queued.
    for (int i = 0; i < 100 && answerer.seen.count == 0; ++i) QTest::qWait(testtime::Ms(20));
    EXPECT_EQ(answerer.seen.count, 1);
    EXPECT_EQ(answerer.seen.text.toStdString(), expected);
    EXPECT_EQ(service_.Requests().size(), sent_before + 1) << "one check was sent";
  }
}

}  // namespace
