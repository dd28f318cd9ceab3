#include "tests/net/exchange/FakeService.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTextStream>

#include "common/TestPaths.h"
#include "common/TimeScale.h"

namespace net_test {

// 32 hex digits, so 16 bytes. The service's command line and the clients' service.ini both take it
// from here, which keeps the two sides in agreement.
const char* const kTestKeyHex = "2b7e151628aed2a6abf7158809cf4f3c";

namespace {

// Runs program with arguments; true when it ended with exit code 0 within 20 s.
bool Run(const QString& program, const QStringList& arguments, QString* output) {
  QProcess process;
  // Merged, so that output also holds what the program wrote to standard error, which the caller
  // puts in its error text.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  const bool ok = process.waitForFinished(testtime::Ms(20000)) && process.exitStatus() == QProcess::NormalExit &&
                  process.exitCode() == 0;
  if (output) *output = QString::fromLocal8Bit(process.readAll());
  return ok;
}

}  // namespace

FakeService::FakeService(bool tls) : tls_(tls) {
  const QString record = dir_.filePath("requests.txt");
  QStringList arguments = {testpaths::SourceDir() + "/tests/net/service/fake_service.py",
                           "--key", kTestKeyHex, "--record", record};
  if (tls) {
    const QString cert = dir_.filePath("cert.pem");
    const QString key = dir_.filePath("key.pem");
    QString output;
    if (!Run("openssl",
             {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
              "subjectAltName=IP:127.0.0.1,DNS:service.example,IP:192.0.2.1"},
             &output)) {
      error_ = "openssl could not make a certificate: " + output;
      return;
    }
    arguments << "--tls-cert" << cert << "--tls-key" << key;
  }
  // Kept apart so that error output can't mix with the port line and can still be read on its own
  // when the start fails.
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.start("python3", arguments);
  if (!process_.waitForStarted(testtime::Ms(10000))) {
    error_ = "python3 did not start";
    return;
  }
  // The line may arrive in pieces, so they are joined until a newline is there. The time limit
  // applies to each wait, not to the whole loop; a service that exits ends it too.
  QByteArray line;
  while (!line.contains('\n') && process_.waitForReadyRead(testtime::Ms(10000))) line += process_.readAllStandardOutput();
  if (!line.startsWith("PORT ")) {
    error_ = "the service did not come up: " + QString::fromLocal8Bit(process_.readAllStandardError());
    return;
  }
  // "PORT 40123" gives 40123. Every earlier return leaves port_ at 0, as does text that is no
  // number, and started() is then false.
  port_ = line.mid(5).trimmed().toInt();
}

FakeService::~FakeService() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(testtime::Ms(5000));
  }
}

QString FakeService::CertificatePath() const { return tls_ ? dir_.filePath("cert.pem") : QString(); }

// Certificates are added to a copy, so saved_ stays as it was. Objects whose lives overlap must
// end in reverse order, or an older configuration is put back too early.
TrustedCertificate::TrustedCertificate(const QString& path) : saved_(QSslConfiguration::defaultConfiguration()) {
  QSslConfiguration trusting = saved_;
  trusting.addCaCertificates(path);
  QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedCertificate::~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(saved_); }

QString FakeService::BaseUrl(const QString& mode) const {
  return QString("%1://127.0.0.1:%2/%3/").arg(tls_ ? "https" : "http").arg(port_).arg(mode);
}

std::vector<RecordedRequest> FakeService::Requests() const {
  std::vector<RecordedRequest> requests;
  QFile file(dir_.filePath("requests.txt"));
  if (!file.open(QIODevice::ReadOnly)) return requests;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QList<QByteArray> parts = raw.trimmed().split(' ');
    // Also drops the empty piece that split leaves after the last newline.
    if (parts.size() < 3) continue;
    RecordedRequest request;
    if (parts[0] == "BAD") {
      request.bad = true;
      request.endpoint = parts[1].toStdString();
      request.reason = parts[2].toStdString();
    } else if (parts.size() == 4) {
      request.endpoint = parts[0].toStdString();
      request.content_type = parts[1].toStdString();
      request.iv_hex = parts[2].toStdString();
      // A "-" stands for no plaintext, which leaves the field empty.
      if (parts[3] != "-") request.plaintext = Hex(parts[3].toStdString());
    }
    requests.push_back(request);
  }
  return requests;
}

int ClosedPort() {
  QTcpServer server;
  // Port 0 lets the system pick a free one.
  if (!server.listen(QHostAddress::LocalHost, 0)) return 9;
  const int port = server.serverPort();
  server.close();
  return port;
}

KeyTexts::KeyTexts() {
  auto strings = std::make_shared<partivox_strings::Strings>();
#define PX_KEY_NAME(key) strings->key = #key;
  PX_STRING_KEYS(PX_KEY_NAME)
#undef PX_KEY_NAME
  strings_ = strings;
}

TestClient::TestClient(const QString& url, double timeout_seconds) {
  const QByteArray ini = "[service]\nurl=" + url.toUtf8() + "\nmessage_key=" + kTestKeyHex + "\n";
  // Make creates api_, so the time-out can be set only after it.
  Make(&ini);
  api_->SetTimeoutForTesting(timeout_seconds);
}

std::unique_ptr<TestClient> TestClient::WithSettingsText(const QByteArray& ini) {
  // The default constructor is private, which std::make_unique could not call.
  std::unique_ptr<TestClient> client(new TestClient());
  client->Make(&ini);
  return client;
}

std::unique_ptr<TestClient> TestClient::Unconfigured() {
  std::unique_ptr<TestClient> client(new TestClient());
  client->Make(nullptr);
  return client;
}

void TestClient::Make(const QByteArray* ini) {
  qunsetenv("PARTIVOX_SERVICE_SETTINGS");
  if (ini) {
    QFile file(QDir(install_.path()).filePath("service.ini"));
    // The file closes at the end of this block, so the settings are on disk before AppPaths and
    // ServerAPI are built. A null ini writes no file.
    if (file.open(QIODevice::WriteOnly)) file.write(*ini);
  }
  paths_ = std::make_unique<AppPaths>(install_.path(), data_.path());
  api_ = std::make_unique<ServerAPI>(&texts_, paths_.get());
  // The lambdas hold this, so the client must stay at its address. api_ is declared after
  // messages_ and log_ and is therefore destroyed before them.
  QObject::connect(api_.get(), &ServerAPI::Message,
                   [this](std::string message, bool fatal) {
                     messages_.push_back(fatal ? "FATAL " + message : message);
                   });
  QObject::connect(api_.get(), &ServerAPI::LogStep, [this](QString line) { log_.push_back(line); });
}

bool TestClient::Logged(const QString& beginning) const {
  for (const QString& line : log_) {
    if (line.startsWith(beginning)) return true;
  }
  return false;
}

QString TestClient::LogText() const {
  QString text;
  for (const QString& line : log_) text += line + "\n";
  return text;
}

}  // namespace net_test
