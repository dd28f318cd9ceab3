// Replies no service of ours would send: headers by the ten thousand, a status line or a
// header line that never ends, a connection closed without an answer. Each exchange ends by
// its own bound, and a request goes out once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "common/TimeScale.h"
#include "net/exchange/LeftExchanges.h"
#include "tests/net/exchange/FakeService.h"

using namespace net_test;

namespace {

const Bytes kRequest = Text("request");

// Qt merges a reply's headers pair by pair before the reply says anything: these take it
// seconds here, far longer than the tests' bounds.
const QString kManyHeaders = QString("headers-%1").arg(30000);

// Exchanges that Qt still holds end with the service gone; none is left for later tests.
void ExpectNoExchangeLeft() {
  EXPECT_TRUE(left_exchanges::WaitForAll(testtime::Ms(60000)));
}

}  // namespace

TEST(HostileReplies, HeadersBeyondAnyAnswersAreRefusedAsUnreadable) {
  FakeService service;
  ASSERT_TRUE(service.started()) << service.error().toStdString();
  struct Case {
    QString mode;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"headers-90", true}, {"headers-3000", false}, {"long-header-10000", true}, {"long-header-20000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.toStdString());
    TestClient client(service.BaseUrl(c.mode), testtime::Ms(10000) / 1000.0);
    Bytes reply = {9};
    EXPECT_EQ(client.api().Send(kRequest, "px/u", true, reply), c.taken) << client.LogText().toStdString();
    if (c.taken) continue;
    EXPECT_TRUE(client.Logged("Send message failed: the reply has more than 100 headers or 16384 bytes of them"))
        << client.LogText().toStdString();
    EXPECT_EQ(client.messages_, std::vector<std::string>({"SERVER_REPLY_REFUSED"}));
    EXPECT_EQ(reply, Bytes({9}));
  }
}

// Whatever holds the exchange's thread or Qt's HTTP thread, the caller is back by the bound
// and the exchange counts as timed out, with or without the window's events.
TEST(HostileReplies, EveryExchangeEndsByItsBound) {
  {
    FakeService service;
    ASSERT_TRUE(service.started()) << service.error().toStdString();
    for (const QString& mode : {kManyHeaders, QString("endless-reason"), QString("endless-header")}) {
      for (bool keep_events : {false, true}) {
        SCOPED_TRACE(mode.toStdString() + (keep_events ? ", window" : ", headless"));
        TestClient client(service.BaseUrl(mode), 1.0);
        client.api().SetKeepEventsRunning(keep_events);
        Bytes reply = {9};
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(client.api().Send(kRequest, "px/u", true, reply));
        EXPECT_GE(clock.elapsed(), 950);
        EXPECT_LT(clock.elapsed(), 1000 + testtime::Ms(800));
        EXPECT_EQ(reply, Bytes({9}));
        EXPECT_TRUE(client.Logged("Send message failed. timed_out=1")) << client.LogText().toStdString();
        EXPECT_EQ(client.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
      }
    }
  }
  ExpectNoExchangeLeft();
}

// A quit while Qt merges the headers ends the wait at once, as cut short: nothing of the
// reply is read afterwards.
TEST(HostileReplies, AQuitDuringAManyHeaderReplyEndsTheWaitAtOnce) {
  {
    FakeService service;
    ASSERT_TRUE(service.started()) << service.error().toStdString();
    TestClient client(service.BaseUrl(kManyHeaders));
    client.api().SetKeepEventsRunning(true);
    QObject timers;
    QTimer::singleShot(1000, &timers, [] { QCoreApplication::exit(0); });
    QElapsedTimer clock;
    clock.start();
    bool read = false;
    Bytes request = kRequest;
    const ExchangeEnd end = client.api().Exchange(ServerAPI::HandOver(request), "px/u", true,
                                                  [&read](Bytes&) { read = true; });
    EXPECT_LT(clock.elapsed(), 1000 + testtime::Ms(1000));
    EXPECT_EQ(end, ExchangeEnd::kCutShort);
    EXPECT_FALSE(read);
    EXPECT_TRUE(client.messages_.empty());
    EXPECT_TRUE(client.Logged("Send message cut short: the program is quitting")) << client.LogText().toStdString();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
  ExpectNoExchangeLeft();
}
