#pragma once
// The local stand-in for the web service (tests/net/service/fake_service.py) started by a
// test on 127.0.0.1, and a client whose installation settings point at it. Nothing here
// needs the network beyond this machine.
#include <QObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "model/language/StringsProvider.h"
#include "model/settings/AppPaths.h"
#include "net/ServerAPI.h"
#include "tests/net/NetTestHelpers.h"

namespace net_test {

// The message key of these tests' installations; a test key, not a secret.
extern const char* const kTestKeyHex;

struct RecordedRequest {
  bool bad = false;          // the service could not open it; reason says why
  std::string endpoint;      // "px/u", ...
  std::string content_type;
  std::string iv_hex;
  Bytes plaintext;
  std::string reason;
};

class FakeService {
 public:
  // Starts the service (and, with tls, a self-signed certificate made now for 127.0.0.1, and
  // for service.example and 192.0.2.1, which a proxy of the test's own leads here);
  // started() tells whether it came up, error() why not.
  explicit FakeService(bool tls = false);
  ~FakeService();

  bool started() const { return port_ > 0; }
  const QString& error() const { return error_; }
  // The service address whose first path segment selects the service's answer.
  QString BaseUrl(const QString& mode) const;
  std::vector<RecordedRequest> Requests() const;
  QString CertificatePath() const;  // empty without tls

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool tls_;
  int port_ = 0;
  QString error_;
};

// The certificate at path is trusted by every exchange while the object lives: Qt's default
// TLS configuration is put back afterwards.
class TrustedCertificate {
 public:
  explicit TrustedCertificate(const QString& path);
  ~TrustedCertificate();

 private:
  const QSslConfiguration saved_;
};

// A port on 127.0.0.1 where nothing listens: bound, then released.
int ClosedPort();

// Texts named after their keys, and "English" as the loaded language.
class KeyTexts : public StringsProvider {
 public:
  KeyTexts();
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return strings_; }
  std::string CurrentLanguage() const override { return language_; }

  std::string language_ = "English";

 private:
  std::shared_ptr<const partivox_strings::Strings> strings_;
};

// A ServerAPI of an installation whose service.ini holds url and the test key (or the given
// settings text), with every Message and LogStep it emits collected.
class TestClient {
 public:
  explicit TestClient(const QString& url, double timeout_seconds = 15.0);
  static std::unique_ptr<TestClient> WithSettingsText(const QByteArray& ini);
  static std::unique_ptr<TestClient> Unconfigured();

  ServerAPI& api() { return *api_; }
  bool Logged(const QString& beginning) const;  // some log line starts so
  QString LogText() const;

  KeyTexts texts_;
  std::vector<std::string> messages_;
  std::vector<QString> log_;

 private:
  TestClient() = default;
  void Make(const QByteArray* ini);

  QTemporaryDir install_;
  QTemporaryDir data_;
  std::unique_ptr<AppPaths> paths_;
  std::unique_ptr<ServerAPI> api_;
};

}  // namespace net_test
