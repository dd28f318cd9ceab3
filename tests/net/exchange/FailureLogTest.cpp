// What a failed exchange leaves in the log: the reason it failed, on one short line, however
// much the service sent with it.
#include <gtest/gtest.h>

#include "net/messages/RequestRecords.h"
#include "tests/net/exchange/FakeService.h"

using namespace net_test;

TEST(FailureLog, TheServersReasonPhraseIsLoggedAsOneShortLine) {
  FakeService service;
  ASSERT_TRUE(service.started()) << service.error().toStdString();
  for (const char* mode : {"reason-20", "reason-200000"}) {
    SCOPED_TRACE(mode);
    TestClient client(service.BaseUrl(QString::fromLatin1(mode)));
    CrashReportRecord crash;
    crash.minidump = Text("dump");
    EXPECT_FALSE(client.api().SendCrashReport(crash, client.api().crash_report_path_, true));
    EXPECT_EQ(client.messages_, std::vector<std::string>{"SERVER_FAILED_TO_CONNECT"});
    bool found = false;
    for (const QString& line : client.log_) {
      if (!line.startsWith(QStringLiteral("Send message failed."))) continue;
      found = true;
      EXPECT_TRUE(line.contains(QStringLiteral("http_status=503"))) << line.left(300).toStdString();
      EXPECT_LT(line.size(), 600) << line.left(300).toStdString();
      EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    }
    EXPECT_TRUE(found) << client.LogText().left(2000).toStdString();
  }
}
