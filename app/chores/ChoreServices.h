#pragma once
// What the start and exit chores need from outside the back end: the web-service requests
// and a few desktop actions. The JobManager fills them with the real ones; tests put fakes
// in their place. Main thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "app/chores/UpdateToolRun.h"
#include "net/ServerAPI.h"
#include "net/messages/RequestRecords.h"

class TranscriptionJob;

struct ServiceRequests {
  // Each returns true when the service answered. Without a configured service address and
  // key the real ones send nothing and return false (and tell a user who asked).
  std::function<bool()> service_configured;
  // Without the question (tests that fill in only some requests) a service counts as there.
  bool HasService() const { return !service_configured || service_configured(); }
  // Sends the dump at dump_path in record (and the log at log_path, when given, in place of
  // record's), read off the caller's thread; silent. taken runs, on any thread, the moment
  // the service has the report. kCutShort: the program began to quit meanwhile.
  std::function<ExchangeEnd(const CrashReportRecord& record, const QString& dump_path,
                            const QString& log_path, const std::function<void()>& taken)>
      send_crash_report;
  std::function<bool(const FeedbackRecord& record, std::string& answer, bool report_failure)>
      send_feedback;
  // asked_by_user is read again when a failure is told: a user who asks while the check
  // runs is told its failure.
  std::function<bool(const bool& asked_by_user, std::string& message, std::string& download_url,
                     bool& update_available)>
      check_for_updates;
  std::function<bool(const SessionLogRecord& record)> send_session_log;
  // Sends the job's project record without its spectrogram and says so when it arrived.
  std::function<void(std::shared_ptr<TranscriptionJob> job)> upload_contribution;
};

struct DesktopActions {
  // Starts a program that outlives this one; arguments as a list, never a shell line.
  std::function<void(const QString& program, const QStringList& arguments)> start_detached;
  std::function<void(const QString& url)> open_url;
  // Runs the AppImage update tool until it ends; tells the updated image to start again
  // (empty when the tool did not finish its update: nothing is then started) or its failure.
  std::function<UpdateToolRun()> run_appimage_updater;
  // Whether the program runs from an image that the update tool beside it can update.
  std::function<bool()> can_update_image;
  // Used, available and total physical memory in MB; false when unknown.
  std::function<bool(int* used, int* available, int* total)> memory_status;
};
