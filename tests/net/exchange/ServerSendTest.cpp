// ServerAPI::Send against the local stand-in service: what goes out, what counts as a reply,
// and how every kind of failure ends (result, untouched output, log line, message).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "common/TimeScale.h"
#include "net/messages/RequestRecords.h"
#include "net/messages/SealedEnvelope.h"
#include "tests/net/exchange/FakeService.h"

using namespace net_test;

namespace {

#define REQUIRE_SERVICE(service) \
  ASSERT_TRUE((service).started()) << (service).error().toStdString()

const Bytes kRequest = Join({Field(1, Text("4.16.0")), Field(9, Text("English"))});

}  // namespace

TEST(ServerSend, SealsPostsAndOpensTheReply) {
  FakeService service;
  REQUIRE_SERVICE(service);
  const Bytes answer = Join({Field(1, {1}), Field(4, Text("hello"))});
  TestClient client(service.BaseUrl(QString::fromStdString("reply-" + HexOf(answer)).remove(' ')));
  Bytes reply = {9, 9};
  ASSERT_TRUE(client.api().Send(kRequest, "px/u", true, reply)) << client.LogText().toStdString();
  EXPECT_EQ(reply, answer);
  EXPECT_TRUE(client.messages_.empty());

  // A second request of the same bytes travels under a fresh IV.
  Bytes again;
  ASSERT_TRUE(client.api().Send(kRequest, "px/u", false, again));
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_FALSE(request.bad) << request.reason;
    EXPECT_EQ(request.endpoint, "px/u");
    EXPECT_EQ(request.content_type, "application/octet-stream");
    EXPECT_EQ(request.plaintext, kRequest);
  }
  EXPECT_NE(requests[0].iv_hex, requests[1].iv_hex);

  // The send line gives the envelope's size (larger than the request) and the address with
  // the path right after the base address's slash.
  const size_t envelope_size = SealedEnvelope::kOverhead + 16 * (kRequest.size() / 16 + 1);
  ASSERT_GE(client.log_.size(), 2u);
  EXPECT_EQ(client.log_[0], QString("Sending %1 bytes to ").arg(envelope_size) +
                                client.api().service_url() + "px/u");
  // The reply is logged as its size and a short digest, never its bytes.
  const QRegularExpression received(QString("^Received %1 bytes in reply, SHA-256 [0-9a-f]{16}$")
                                        .arg(SealedEnvelope::kOverhead + 16 * (answer.size() / 16 + 1)));
  EXPECT_TRUE(received.match(client.log_[1]).hasMatch()) << client.log_[1].toStdString();
}

TEST(ServerSend, AReplyThatOpensToNothingIsStillAReply) {
  FakeService service;
  REQUIRE_SERVICE(service);
  TestClient client(service.BaseUrl("ok"));
  Bytes reply = {9, 9};
  EXPECT_TRUE(client.api().Send(kRequest, "px/c", true, reply));
  EXPECT_TRUE(reply.empty());
}

// Every way an exchange can end without a usable reply: a caller who asked is told each one,
// as an unreachable service (network, TLS and HTTP errors, time-outs) or as a reply that could
// not be used; a caller who did not ask hears nothing.
TEST(ServerSend, FailuresLeaveTheReplyAloneAndAreToldWhenAsked) {
  FakeService service;
  REQUIRE_SERVICE(service);
  struct Case {
    const char* name;
    QString url;
    const char* told;     // the message an asking caller gets
    const char* logged;   // beginning of the line that ends the exchange
    size_t delivered = 1;  // requests the service receives: never a second one
  };
  const char* const unreachable = "SERVER_FAILED_TO_CONNECT";
  const char* const refused = "SERVER_REPLY_REFUSED";
  const Bytes cut_envelope = Bytes(Field(2, Bytes(16, 0), 32));
  const std::vector<Case> cases = {
      {"empty body", service.BaseUrl("empty"), refused, "Received 0 bytes in reply, SHA-256 "},
      {"garbage", service.BaseUrl("raw-00010000ffff1234"), refused, "Send message failed: the reply"},
      {"cut envelope", service.BaseUrl(QString::fromStdString("raw-" + HexOf(cut_envelope)).remove(' ')),
       refused, "Send message failed: the reply"},
      {"server error", service.BaseUrl("status-500"), unreachable, "Send message failed. timed_out=0"},
      {"not found", service.BaseUrl("status-404"), unreachable, "Send message failed. timed_out=0"},
      {"redirect", service.BaseUrl("redirect"), unreachable, "Send message failed. timed_out=0"},
      {"oversized", service.BaseUrl("big-17000000"), refused, "Send message failed: the reply is longer"},
      {"closed without an answer", service.BaseUrl("close"), unreachable, "Send message failed. timed_out=0"},
      {"closed port", QString("http://127.0.0.1:%1/").arg(ClosedPort()), unreachable,
       "Send message failed. timed_out=0", 0},
  };
  for (const Case& c : cases) {
    for (bool report : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (report ? ", reported" : ", quiet"));
      // Each ends on its own, well before the client's time-out.
      TestClient client(c.url, testtime::Ms(15000) / 1000.0);
      Bytes reply = {9, 9};
      const size_t before = service.Requests().size();
      QElapsedTimer clock;
      clock.start();
      EXPECT_FALSE(client.api().Send(kRequest, "px/f", report, reply));
      EXPECT_LT(clock.elapsed(), testtime::Ms(10000));
      EXPECT_EQ(service.Requests().size() - before, c.delivered);
      EXPECT_EQ(reply, Bytes({9, 9}));
      EXPECT_TRUE(client.Logged(c.logged)) << client.LogText().toStdString();
      EXPECT_EQ(client.messages_, report ? std::vector<std::string>{c.told} : std::vector<std::string>{});
    }
  }
}

// A compressed reply is never inflated: what arrives is what counts against the cap, so a
// small reply cannot grow into gigabytes.
TEST(ServerSend, ACompressedReplyIsTakenAsItTravels) {
  FakeService service;
  REQUIRE_SERVICE(service);
  TestClient client(service.BaseUrl("gzip-17000000"));
  Bytes reply;
  client.api().Send(kRequest, "px/u", false, reply);
  EXPECT_FALSE(client.Logged("Send message failed: the reply is longer")) << client.LogText().toStdString();
  const QRegularExpression small("^Received (\\d+) bytes in reply");
  bool counted = false;
  for (const QString& line : client.log_) {
    const auto match = small.match(line);
    if (match.hasMatch()) counted = match.captured(1).toLongLong() < 100000;
  }
  EXPECT_TRUE(counted) << client.LogText().toStdString();
}

// In a windowed run the waiting caller keeps running its events: a timer due during a slow
// exchange fires while the exchange still waits, not after it.
TEST(ServerSend, AWindowKeepsAnsweringWhileTheServiceIsSlow) {
  FakeService service;
  REQUIRE_SERVICE(service);
  TestClient client(service.BaseUrl("slow-1500"));
  client.api().SetKeepEventsRunning(true);
  QElapsedTimer clock;
  clock.start();
  bool sending = true;
  bool fired_while_sending = false;
  QObject timers;  // a timer left pending ends with the test
  QTimer::singleShot(50, &timers, [&] { fired_while_sending = sending; });
  Bytes reply;
  EXPECT_TRUE(client.api().Send(kRequest, "px/u", true, reply)) << client.LogText().toStdString();
  sending = false;
  EXPECT_GE(clock.elapsed(), 1400);
  EXPECT_TRUE(fired_while_sending);
}

// A service that has not answered by the time-out could not be reached; one whose reply had
// begun to arrive, and was still coming (a trickle) or had stopped, is told as timed out.
TEST(ServerSend, TimesOutAndCountsWhatHadArrived) {
  FakeService service;
  REQUIRE_SERVICE(service);
  // The client gives up at its second and a half, long before the slow service answers (at 6 s
  // or more), before the partial reply's 30 s of silence end and long before the trickle's end:
  // long enough for the partial reply and the trickle to have begun on a crowded machine.
  const QString slow = QString("slow-%1").arg(testtime::Ms(6000));
  struct Case {
    QString mode;
    bool keep_events;
    QString size;  // what had arrived; empty: some of the reply
    const char* told;
  };
  const std::vector<Case> cases = {
      {slow, false, "0", "SERVER_FAILED_TO_CONNECT"},
      {"partial", false, "100", "SERVER_TIMED_OUT"},
      {"trickle-body", false, "", "SERVER_TIMED_OUT"},
      {"trickle-body", true, "", "SERVER_TIMED_OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.toStdString() + (c.keep_events ? ", window" : ", headless"));
    TestClient client(service.BaseUrl(c.mode), 1.5);
    client.api().SetKeepEventsRunning(c.keep_events);
    Bytes reply = {9, 9};
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.api().Send(kRequest, "px/u", true, reply));
    EXPECT_GE(clock.elapsed(), 1450);
    EXPECT_LT(clock.elapsed(), std::min(testtime::Ms(5500), 25000));
    EXPECT_EQ(reply, Bytes({9, 9}));
    const QRegularExpression logged("^Send message failed. timed_out=1, encrypted_reply.size=" +
                                    (c.size.isEmpty() ? QString("[1-9][0-9]*") : c.size) +
                                    ", has_internet_connection_=");
    EXPECT_TRUE(std::any_of(client.log_.begin(), client.log_.end(),
                            [&logged](const QString& line) { return logged.match(line).hasMatch(); }))
        << client.LogText().toStdString();
    EXPECT_TRUE(client.LogText().contains(", url=" + service.BaseUrl(c.mode) + "px/u"));
    EXPECT_EQ(client.messages_, std::vector<std::string>({c.told}));

    TestClient quiet(service.BaseUrl(c.mode), 0.5);
    EXPECT_FALSE(quiet.api().Send(kRequest, "px/r", false, reply));
    EXPECT_TRUE(quiet.Logged("Send message failed. timed_out=1"));
    EXPECT_TRUE(quiet.messages_.empty());
  }
}

TEST(ServerSend, TheFifteenSecondLimitIsTheDefault) {
  // A client as the program makes one, with no limit of the test's own, and a service that
  // answers 2 s later (more in a slow build): the exchange gives up at 15 s, neither much
  // sooner nor at the answer.
  FakeService service;
  REQUIRE_SERVICE(service);
  const QString slow = QString("slow-%1").arg(15000 + testtime::Ms(2000));
  const auto client = TestClient::WithSettingsText("[service]\nurl=" + service.BaseUrl(slow).toUtf8() +
                                                   "\nmessage_key=" + kTestKeyHex + "\n");
  Bytes reply = {9, 9};
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(client->api().Send(kRequest, "px/u", false, reply));
  EXPECT_GE(clock.elapsed(), 14000);  // a coarse timer may fire up to 5% early
  EXPECT_LT(clock.elapsed(), 15000 + testtime::Ms(1500));
  EXPECT_TRUE(client->Logged("Send message failed. timed_out=1")) << client->LogText().toStdString();
  EXPECT_EQ(reply, Bytes({9, 9}));
}

namespace {

std::vector<QString>* captured_debug = nullptr;

void CaptureDebug(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg && captured_debug) captured_debug->push_back(text);
}

}  // namespace

TEST(ServerSend, ACertificateThatFailsItsChecksEndsTheExchangeAtOnce) {
  FakeService service(true);
  REQUIRE_SERVICE(service);
  std::vector<QString> debug;
  captured_debug = &debug;
  const QtMessageHandler previous = qInstallMessageHandler(CaptureDebug);
  TestClient client(service.BaseUrl("ok"), testtime::Ms(10000) / 1000.0);
  Bytes reply = {9, 9};
  QElapsedTimer clock;
  clock.start();
  const bool sent = client.api().Send(kRequest, "px/u", true, reply);
  qInstallMessageHandler(previous);
  captured_debug = nullptr;

  EXPECT_FALSE(sent);
  EXPECT_LT(clock.elapsed(), testtime::Ms(5000));  // not the time-out
  EXPECT_EQ(reply, Bytes({9, 9}));
  EXPECT_TRUE(client.Logged("Send message failed. timed_out=0")) << client.LogText().toStdString();
  EXPECT_EQ(client.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
  // The errors went to the debug output, in Qt's list form, and no request was delivered.
  bool listed = false;
  for (const QString& line : debug) listed |= line.startsWith("ssl errors:  (") && line.endsWith(")");
  EXPECT_TRUE(listed);
  EXPECT_TRUE(service.Requests().empty());
}

TEST(ServerSend, WithoutAServiceNothingIsSentNothingWaitsAndAnAskerIsTold) {
  FakeService service;
  REQUIRE_SERVICE(service);
  // A settings file naming the running service but with a key that is not 16 bytes, one
  // with an address that is neither https nor local, and no settings at all.
  const QByteArray url = service.BaseUrl("ok").toUtf8();
  std::vector<std::unique_ptr<TestClient>> clients;
  clients.push_back(TestClient::WithSettingsText("[service]\nurl=" + url + "\nmessage_key=00112233\n"));
  clients.push_back(TestClient::WithSettingsText(
      "[service]\nurl=http://192.0.2.1/\nmessage_key=" + QByteArray(kTestKeyHex) + "\n"));
  clients.push_back(TestClient::Unconfigured());
  for (size_t i = 0; i < clients.size(); ++i) {
    // Any wait would be for the time-out: stretched with the build, as the bound below is.
    clients[i]->api().SetTimeoutForTesting(testtime::Ms(10000) / 1000.0);
    for (bool report : {false, true}) {
      SCOPED_TRACE(std::to_string(i) + (report ? ", asked" : ", not asked"));
      TestClient& client = *clients[i];
      client.log_.clear();
      client.messages_.clear();
      EXPECT_FALSE(client.api().IsConfigured());
      EXPECT_FALSE(client.api().has_internet_connection_);
      Bytes reply = {9, 9};
      QElapsedTimer clock;
      clock.start();
      EXPECT_FALSE(client.api().Send(kRequest, "px/u", report, reply));
      EXPECT_LT(clock.elapsed(), testtime::Ms(5000));  // not the time-out a blackholed address takes
      EXPECT_EQ(reply, Bytes({9, 9}));
      EXPECT_EQ(client.messages_,
                report ? std::vector<std::string>{"SERVICE_NOT_CONFIGURED"} : std::vector<std::string>{});
      ASSERT_EQ(client.log_.size(), 1u);
      EXPECT_TRUE(client.log_[0].startsWith("Not sent to px/u: no web service is configured"));
      // The complaint names the file and the fault, never the key.
      EXPECT_FALSE(client.log_[0].contains(kTestKeyHex, Qt::CaseInsensitive));
      EXPECT_FALSE(client.log_[0].contains("00112233"));
    }
  }
  EXPECT_TRUE(clients[0]->log_[0].contains("message key"));
  EXPECT_TRUE(service.Requests().empty());
}

// A quit while the window waits on the service ends the exchange at once and says it was cut
// short, not refused, so that its caller can keep what the service never turned down.
TEST(ServerSend, AQuitDuringTheWaitEndsTheExchangeAtOnceAsCutShort) {
  FakeService service;
  REQUIRE_SERVICE(service);
  // The answer and the time-out both stretch with the build, staying past the bound below.
  TestClient client(service.BaseUrl(QString("slow-%1").arg(testtime::Ms(20000))), testtime::Ms(10000) / 1000.0);
  client.api().SetKeepEventsRunning(true);
  // The quit comes once the request is on its way, however long sealing it took: a quit
  // before that is one of a request never sent.
  QTimer quit;
  quit.setInterval(20);
  QObject::connect(&quit, &QTimer::timeout, [&client, &quit] {
    if (!client.Logged("Sending ")) return;
    quit.stop();
    QCoreApplication::exit(0);
  });
  quit.start();
  QElapsedTimer clock;
  clock.start();
  Bytes reply = {9};
  bool read = false;
  Bytes request = kRequest;
  const ExchangeEnd end = client.api().Exchange(ServerAPI::HandOver(request), "px/c", true,
                                                [&read](Bytes&) { read = true; });
  EXPECT_LT(clock.elapsed(), testtime::Ms(5000));
  EXPECT_EQ(end, ExchangeEnd::kCutShort);
  EXPECT_FALSE(read);
  EXPECT_TRUE(client.messages_.empty());  // a quit is no failure to tell
  EXPECT_TRUE(client.Logged("Send message cut short: the program is quitting")) << client.LogText().toStdString();
  // The quit stays pending for every later loop until the application's own has run once.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// A dump is read, sealed and its reply opened off the caller's thread; the report's taken
// hook runs on the exchange's thread before the call returns. A link is never read through.
TEST(ServerSend, ACrashDumpIsReadOffTheCallersThreadAndNeverThroughALink) {
  FakeService service;
  REQUIRE_SERVICE(service);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString dump = dir.filePath("1-2-3.dmp");
  const QString log = dir.filePath(".temp_crash_log.2-1.dat");
  const QString secret = dir.filePath("secret.txt");
  for (const auto& file : {std::make_pair(dump, QByteArray("dump bytes")), std::make_pair(log, QByteArray("run log")),
                           std::make_pair(secret, QByteArray("SECRET"))}) {
    QFile out(file.first);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.second);
  }
  const QString link = dir.filePath("9-9-9.dmp");
  ASSERT_TRUE(QFile::link(secret, link));
  for (const bool keep_events : {true, false}) {
    SCOPED_TRACE(keep_events ? "window" : "headless");
    TestClient client(service.BaseUrl("ok"));
    client.api().SetKeepEventsRunning(keep_events);
    CrashReportRecord record;
    record.version = "4.16.0";
    record.previous_log = Text("window log");
    QThread* taken_on = nullptr;
    EXPECT_EQ(client.api().SendCrashDump(record, dump, log, client.api().crash_report_path_,
                                         [&] { taken_on = QThread::currentThread(); }),
              ExchangeEnd::kAnswered);
    EXPECT_NE(taken_on, nullptr);
    EXPECT_NE(taken_on, QThread::currentThread());
    bool taken = false;
    EXPECT_EQ(client.api().SendCrashDump(record, link, QString(), client.api().crash_report_path_,
                                         [&] { taken = true; }),
              ExchangeEnd::kNotSent);
    EXPECT_FALSE(taken);
  }
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 2u);
  CrashReportRecord expected;
  expected.version = "4.16.0";
  expected.previous_log = Text("run log");
  expected.minidump = Text("dump bytes");
  for (const auto& request : requests) EXPECT_EQ(request.plaintext, expected.Encode());
}
