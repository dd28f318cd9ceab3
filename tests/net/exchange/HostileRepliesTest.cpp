// Replies no service of ours would send: headers by the ten thousand, a status line, a header
// line or a list of headers that never ends, a connection closed without an answer. Each
// exchange ends by its own bound, a request goes out once, and nothing reads the service
// once its exchange is over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <map>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

#include "common/TimeScale.h"
#include "net/exchange/LeftExchanges.h"
#include "net/exchange/NetworkMessenger.h"
#include "tests/net/exchange/ConnectProxy.h"
#include "tests/net/exchange/FakeService.h"
#include "tests/net/exchange/SocksProxy.h"

using namespace net_test;

namespace {

const Bytes kRequest = Text("request");

// Qt merges a reply's headers pair by pair before the reply says anything: these take it
// seconds here, far longer than the tests' bounds.
const QString kManyHeaders = QString("headers-%1").arg(30000);

// A client's time-out where a test gives each exchange a shorter one, or none at all matters:
// stretched with the build, it stays past every bound that tells an exchange's end from it.
const double kClientTimeoutSeconds = testtime::Ms(8000) / 1000.0;

// How long Qt may take to end the exchanges it still holds: merging many headers is minutes of
// processor time on a machine crowded by other runs, and a few seconds otherwise. The wait ends
// as soon as they have; only a thread that never ends runs it out.
const int kLeftExchangesMs = testtime::Ms(240000);

// Exchanges that Qt still holds end with the service gone; none is left for later tests.
void ExpectNoExchangeLeft() {
  EXPECT_TRUE(left_exchanges::WaitForAll(kLeftExchangesMs));
}

// The processor time of every thread of this process so far (s).
double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The memory this process holds (bytes).
double ResidentBytes() {
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> pages = statm.readAll().split(' ');
  return pages.size() > 1 ? pages[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer keeps freed blocks aside and maps memory of its own: the process's figures then
// say nothing of what Qt holds.
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif

// Starts the count of the most memory this process holds anew; false when the system cannot.
bool ResetPeakResidentBytes() {
  QFile clear_refs("/proc/self/clear_refs");
  return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}

// The most memory this process has held since the count began (bytes).
double PeakResidentBytes() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
  }
  return 0;
}

// This process's TCP connections to port on 127.0.0.1.
int ConnectionsTo(int port) {
  std::set<QByteArray> ours;
  for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
    const QByteArray target = fd.symLinkTarget().toLatin1();
    if (target.contains("socket:[")) ours.insert(target.mid(target.indexOf('[') + 1).chopped(1));
  }
  QFile table("/proc/self/net/tcp");
  if (!table.open(QIODevice::ReadOnly)) return -1;
  const QByteArray remote = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  int count = 0;
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() > 9 && fields[2] == remote && ours.count(fields[9])) ++count;
  }
  return count;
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

// A header line that never ends, sent as fast as the program takes it, by the service (straight,
// or through a SOCKS5 proxy to its name or its address, with a login or without) or by the
// user's web proxy in its answer to CONNECT: what reaches Qt (which keeps all of it) ends once
// it is more than a reply may hold, or a proxy's answer, the exchange fails, and the process
// has grown by no more than that.
TEST(HostileReplies, AFloodedHeaderEndsAtWhatAReplyMayHold) {
  {
    FakeService service;
    ASSERT_TRUE(service.started()) << service.error().toStdString();
    FakeService tls_service(true);
    ASSERT_TRUE(tls_service.started()) << tls_service.error().toStdString();
    TrustedCertificate trusted(tls_service.CertificatePath());
    const quint16 tls_port = quint16(QUrl(tls_service.BaseUrl("ok")).port());
    ConnectProxy proxy("HTTP/1.1 200 Connection established", true);
    SocksProxy socks(tls_port);
    SocksProxy socks_login(tls_port, "us\xc3\xa9r", "pa:ss@word");
    ASSERT_GT(proxy.port(), 0);
    ASSERT_GT(socks.port(), 0);
    ASSERT_GT(socks_login.port(), 0);
    {
      // Qt's network code is loaded and set up before the count, TLS's too.
      TestClient warm(service.BaseUrl("ok"));
      Bytes reply;
      ASSERT_TRUE(warm.api().Send(kRequest, "px/u", false, reply)) << warm.LogText().toStdString();
      ProxyVariables variables({{"https_proxy", "socks5h://127.0.0.1:" + QByteArray::number(socks.port())}});
      TestClient warm_tls(QString("https://service.example:%1/ok/").arg(tls_port));
      ASSERT_TRUE(warm_tls.api().Send(kRequest, "px/u", false, reply)) << warm_tls.LogText().toStdString();
    }
    struct Case {
      const char* name;
      QString url;
      QByteArray https_proxy;
      bool keep_events;
      QString logged;
      std::string message;
    };
    const QString too_long = "Send message failed: the reply is longer than 16777216 bytes";
    const QString proxy_too_long = "error=The proxy's answer is longer than 16384 bytes";
    const QString by_name = QString("https://service.example:%1/flood-header/").arg(tls_port);
    const QString by_address = QString("https://192.0.2.1:%1/flood-header/").arg(tls_port);
    const QByteArray socks_at = "127.0.0.1:" + QByteArray::number(socks.port());
    // An escaped login: "usér" (sent as UTF-8) and "pa:ss@word".
    const QByteArray login_at = "us%C3%A9r:pa%3Ass%40word@127.0.0.1:" + QByteArray::number(socks_login.port());
    const std::vector<Case> cases = {
        {"headless", service.BaseUrl("flood-header"), {}, false, too_long, "SERVER_REPLY_REFUSED"},
        {"window", service.BaseUrl("flood-header"), {}, true, too_long, "SERVER_REPLY_REFUSED"},
        {"the proxy's answer", "https://service.example/", "http://127.0.0.1:" + QByteArray::number(proxy.port()),
         true, proxy_too_long, "SERVER_FAILED_TO_CONNECT"},
        {"SOCKS5, to the name", by_name, "socks5h://" + socks_at, true, too_long, "SERVER_REPLY_REFUSED"},
        {"SOCKS5 with a login, to the name", by_name, "socks5h://" + login_at, false, too_long,
         "SERVER_REPLY_REFUSED"},
        {"SOCKS5, to the address", by_address, "socks5://" + socks_at, false, too_long, "SERVER_REPLY_REFUSED"},
        {"SOCKS5 with a login, to the address", by_address, "socks5://" + login_at, true, too_long,
         "SERVER_REPLY_REFUSED"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::map<QByteArray, QByteArray> names;
      if (!c.https_proxy.isEmpty()) names["https_proxy"] = c.https_proxy;
      ProxyVariables variables(names);
      // The limit ends a flood within a second; the time-out only keeps a broken limit from
      // hanging the test, so a crowded machine's starved exchange does not reach it first.
      TestClient client(c.url, testtime::Ms(30000) / 1000.0);
      client.api().SetKeepEventsRunning(c.keep_events);
      ASSERT_TRUE(ResetPeakResidentBytes());
      const double before = ResidentBytes();
      Bytes reply = {9};
      EXPECT_FALSE(client.api().Send(kRequest, "px/u", true, reply));
      const double grown = PeakResidentBytes() - before;
      EXPECT_EQ(reply, Bytes({9}));
      EXPECT_TRUE(client.LogText().contains(c.logged)) << client.LogText().toStdString();
      EXPECT_EQ(client.messages_, std::vector<std::string>({c.message}));
      if (kMemoryFiguresHold) {
        EXPECT_LE(grown, double(NetworkMessenger::kMaxReplyBytes + NetworkMessenger::kReplyRoomBytes))
            << "bytes more held at the most";
      }
    }
  }
  ExpectNoExchangeLeft();
}

// Whatever holds the exchange's thread or Qt's HTTP thread, the caller is back by the
// exchange's bound and the exchange counts as timed out, with or without the window's events.
// The client's own time-out, which the exchange's shortens, stretches with the build, so that
// the bound that tells the two apart stays below it; and while Qt merges the headers the caller
// is back long before Qt has done, by the processor time the merging took (which a busy
// machine does not stretch).
TEST(HostileReplies, EveryExchangeEndsByItsBound) {
  {
    FakeService service;
    ASSERT_TRUE(service.started()) << service.error().toStdString();
    for (const QString& mode : {kManyHeaders, QString("endless-reason"), QString("endless-header")}) {
      for (bool keep_events : {false, true}) {
        SCOPED_TRACE(mode.toStdString() + (keep_events ? ", window" : ", headless"));
        // Each merge measured whole, with none of the one before.
        ASSERT_TRUE(left_exchanges::WaitForAll(kLeftExchangesMs));
        TestClient client(service.BaseUrl(mode), kClientTimeoutSeconds);
        client.api().SetKeepEventsRunning(keep_events);
        Bytes reply = {9};
        const double processor_before = ProcessorSeconds();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(client.api().Send(kRequest, "px/u", true, reply, 1.0));
        const qint64 elapsed = clock.elapsed();
        const double processor_by_then = ProcessorSeconds() - processor_before;
        EXPECT_GE(elapsed, 950);
        EXPECT_LT(elapsed, 1000 + testtime::Ms(5000));  // not the client's time-out
        EXPECT_EQ(reply, Bytes({9}));
        EXPECT_TRUE(client.Logged("Send message failed. timed_out=1")) << client.LogText().toStdString();
        EXPECT_EQ(client.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
        if (mode == kManyHeaders) {
          ASSERT_TRUE(left_exchanges::WaitForAll(kLeftExchangesMs));
          EXPECT_LT(processor_by_then, (ProcessorSeconds() - processor_before) / 2)
              << "seconds of processor time when the caller was back, of the whole merge's";
        }
      }
    }
  }
  ExpectNoExchangeLeft();
}

// A quit while Qt merges the headers ends the wait at once, as cut short: nothing of the
// reply is read afterwards. At once: before the client's time-out, which stretches with the
// build, and long before Qt has merged the headers, by the processor time that took.
TEST(HostileReplies, AQuitDuringAManyHeaderReplyEndsTheWaitAtOnce) {
  {
    FakeService service;
    ASSERT_TRUE(service.started()) << service.error().toStdString();
    ASSERT_TRUE(left_exchanges::WaitForAll(kLeftExchangesMs));
    TestClient client(service.BaseUrl(kManyHeaders), kClientTimeoutSeconds);
    client.api().SetKeepEventsRunning(true);
    QObject timers;
    QTimer::singleShot(1000, &timers, [] { QCoreApplication::exit(0); });
    const double processor_before = ProcessorSeconds();
    QElapsedTimer clock;
    clock.start();
    bool read = false;
    Bytes request = kRequest;
    const ExchangeEnd end = client.api().Exchange(ServerAPI::HandOver(request), "px/u", true,
                                                  [&read](Bytes&) { read = true; });
    EXPECT_LT(clock.elapsed(), 1000 + testtime::Ms(5000));
    const double processor_by_then = ProcessorSeconds() - processor_before;
    EXPECT_EQ(end, ExchangeEnd::kCutShort);
    EXPECT_FALSE(read);
    EXPECT_TRUE(client.messages_.empty());
    EXPECT_TRUE(client.Logged("Send message cut short: the program is quitting")) << client.LogText().toStdString();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    ASSERT_TRUE(left_exchanges::WaitForAll(kLeftExchangesMs));
    EXPECT_LT(processor_by_then, (ProcessorSeconds() - processor_before) / 2)
        << "seconds of processor time when the wait ended, of the whole merge's";
  }
  ExpectNoExchangeLeft();
}

// An exchange given up on is over: its connection to the service is closed at once, and the
// process then costs what it costs idle, however fast the service goes on sending. The asked
// check waits with the window's events, the one at start too; a headless run without.
TEST(HostileReplies, AnExchangeGivenUpOnCostsNothingAfterwards) {
  ASSERT_TRUE(left_exchanges::WaitForAll(kLeftExchangesMs));
  FakeService service;
  ASSERT_TRUE(service.started()) << service.error().toStdString();
  const int port = QUrl(service.BaseUrl("ok")).port();
  struct Case {
    QString mode;
    bool keep_events;
  };
  const std::vector<Case> cases = {{"endless-header", true}, {"endless-reason", false}, {"endless-headers", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.toStdString());
    TestClient client(service.BaseUrl(c.mode), 1.0);
    client.api().SetKeepEventsRunning(c.keep_events);
    Bytes reply = {9};
    EXPECT_FALSE(client.api().Send(kRequest, "px/u", false, reply));
    EXPECT_TRUE(client.Logged("Send message failed. timed_out=1")) << client.LogText().toStdString();
    QElapsedTimer clock;
    clock.start();
    while (ConnectionsTo(port) != 0 && clock.elapsed() < testtime::Ms(2000)) QThread::msleep(20);
    EXPECT_EQ(ConnectionsTo(port), 0);
    const double processor = ProcessorSeconds();
    const double resident = ResidentBytes();
    QThread::msleep(3000);
    EXPECT_LT(ProcessorSeconds() - processor, 0.75) << "seconds of processor time in the 3 s after";
    EXPECT_LT(ResidentBytes() - resident, 1e6) << "bytes more held 3 s after";
  }
}
