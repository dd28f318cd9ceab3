#pragma once
// The client of the web service. This build sends nothing: update checks, reports,
// feedback and usage logs are accepted and dropped, so the rest of the program can call it
// as it will call the real client. Lives on the main thread.
#include <QObject>
#include <QString>
#include <string>

#include "net/SystemInfo.h"

class AppPaths;
class StringsProvider;

class ServerAPI : public QObject {
  Q_OBJECT

 public:
  ServerAPI(const StringsProvider* strings, const AppPaths* paths, bool headless,
            QObject* parent = nullptr);

  // Uploads the run's log; returns whether it was delivered.
  bool SendUsageLog(const QString& run_log);

  SystemInfo system_info_;

 signals:
  void Message(std::string message, bool is_fatal_error = false);
  void LogStep(QString message);

 private:
  const StringsProvider* strings_;
  const AppPaths* paths_;
  bool headless_;
};
