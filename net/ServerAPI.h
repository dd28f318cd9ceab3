#pragma once
// The client of the web service. This build sends nothing: update checks, reports,
// feedback and usage logs are accepted and dropped, so the rest of the program can call it
// as it will call the real client. Lives on the main thread.
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "net/SystemInfo.h"
#include "net/settings/ServiceSettings.h"

class AppPaths;
class StringsProvider;

class ServerAPI : public QObject {
  Q_OBJECT

 public:
  ServerAPI(const StringsProvider* strings, const AppPaths* paths, bool headless,
            QObject* parent = nullptr);

  // Uploads the run's log; returns whether it was delivered.
  bool SendUsageLog(const QString& run_log);

  // Whether the installation names a service address and a message key; without both the
  // client sends nothing. settings_problem says why a settings file was not used (empty
  // when there is none); it never holds the key.
  bool IsConfigured() const { return service_settings_.IsConfigured(); }
  const QString& settings_problem() const { return settings_problem_; }
  const QString& service_url() const { return service_settings_.base_url; }

  // The envelope of a request under the installation's key (false without one), and the
  // opened plaintext of a reply (false for a reply that fails its checks).
  bool SealMessage(const std::vector<uint8_t>& request, std::vector<uint8_t>& envelope) const;
  bool OpenReply(const std::vector<uint8_t>& body, std::vector<uint8_t>& plaintext) const;

  SystemInfo system_info_;

 signals:
  void Message(std::string message, bool is_fatal_error = false);
  void LogStep(QString message);

 private:
  const StringsProvider* strings_;
  const AppPaths* paths_;
  bool headless_;
  QString settings_problem_;
  // Read once at construction and never changed; the key has no text form, so it cannot
  // reach the log.
  ServiceSettings service_settings_;
};
