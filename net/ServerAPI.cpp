/*
 * Sets up the web client and holds the small steps its exchanges share: sealing and opening under
 * the installation's key, and telling failures. The constructor loads the settings first, because
 * IsConfigured decides whether the network is asked about at all.
 */
#include "net/ServerAPI.h"

#include <QNetworkAccessManager>

#include "model/language/StringsProvider.h"
#include "model/settings/AppPaths.h"
#include "net/messages/SealedEnvelope.h"

namespace {

bool NetworkReportedAccessible() {
  QNetworkAccessManager manager;
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  return manager.networkAccessible() == QNetworkAccessManager::Accessible;
  QT_WARNING_POP
}

}  // namespace

// Members are initialised in the order the class declares them: settings_problem_ must stay ahead
// of service_settings_, whose loader is handed its address.
ServerAPI::ServerAPI(const StringsProvider* strings, const AppPaths* paths, QObject* parent)
    : QObject(parent),
      strings_(strings),
      service_settings_(LoadServiceSettings(
          ServiceSettingsPath(paths ? paths->install_path : QString()), &settings_problem_)) {
  // Asked only when there is a service to reach: an installation without one spends nothing
  // on the network, not even this question.
  if (IsConfigured()) has_internet_connection_ = NetworkReportedAccessible();
}

ServerAPI::~ServerAPI() = default;

bool ServerAPI::SealMessage(const std::vector<uint8_t>& request,
                            std::vector<uint8_t>& envelope) const {
  // The leading :: reaches the free function; without it the two-argument member would hide it.
  return ::SealMessage(service_settings_.message_key, request, envelope);
}

bool ServerAPI::OpenReply(const std::vector<uint8_t>& body, std::vector<uint8_t>& plaintext) const {
  return ::OpenReply(service_settings_.message_key, body, plaintext);
}

void ServerAPI::ReportFailure(bool report_failure) {
  if (!report_failure) return;
  emit Message(TextsOf(strings_)->SERVER_FAILED_TO_CONNECT, false);
}

// SendUpdateCheck and SendFeedback call this themselves, since a reply that opened but did not
// decode still ends Exchange as kAnswered.
void ServerAPI::ReportRefusedReply(bool report_failure) {
  if (!report_failure) return;
  emit Message(TextsOf(strings_)->SERVER_REPLY_REFUSED, false);
}

void ServerAPI::ReportCutReply(bool report_failure) {
  if (!report_failure) return;
  emit Message(TextsOf(strings_)->SERVER_TIMED_OUT, false);
}
