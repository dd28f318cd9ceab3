#include "net/ServerAPI.h"

#include "model/settings/AppPaths.h"
#include "net/messages/SealedEnvelope.h"

ServerAPI::ServerAPI(const StringsProvider* strings, const AppPaths* paths, bool headless,
                     QObject* parent)
    : QObject(parent),
      strings_(strings),
      paths_(paths),
      headless_(headless),
      service_settings_(LoadServiceSettings(
          ServiceSettingsPath(paths ? paths->install_path : QString()), &settings_problem_)) {}

bool ServerAPI::SealMessage(const std::vector<uint8_t>& request,
                            std::vector<uint8_t>& envelope) const {
  return ::SealMessage(service_settings_.message_key, request, envelope);
}

bool ServerAPI::OpenReply(const std::vector<uint8_t>& body, std::vector<uint8_t>& plaintext) const {
  return ::OpenReply(service_settings_.message_key, body, plaintext);
}

bool ServerAPI::SendUsageLog(const QString& run_log) {
  (void)run_log;
  return false;
}
