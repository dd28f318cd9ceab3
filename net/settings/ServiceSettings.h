#pragma once
// Where the web service is and the key its messages are sealed with. Both are settings of
// the installation, never built into the program: the file "service.ini" in the installation
// folder (or the file that PARTIVOX_SERVICE_SETTINGS names) holds
//   [service]
//   url=https://service.example/
//   message_key=<32 hexadecimal digits>
// Without a usable file the client is not configured and sends nothing. Plain values; any
// thread may read its own copy.
#include <QString>

#include "net/crypto/MessageKey.h"

struct ServiceSettings {
  QString base_url;  // absolute http(s) address ending in "/"; empty when not configured
  MessageKey message_key;

  bool IsConfigured() const { return !base_url.isEmpty() && message_key.IsSet(); }
};

// The settings file of an installation: PARTIVOX_SERVICE_SETTINGS when set, else
// "service.ini" in install_path; empty when neither is known.
QString ServiceSettingsPath(const QString& install_path);

// Reads file_path. When the file is missing the settings are empty and problem stays empty;
// when it cannot be used (unreadable, writable by other users, a bad address or key)
// the settings are empty and problem, when given, says why in one log line. No text ever
// holds the key or any part of it.
ServiceSettings LoadServiceSettings(const QString& file_path, QString* problem = nullptr);

// Accepts an absolute https address, or http to this machine only (a local test service);
// no user name, password, query or fragment, since the address is written into the log.
// Returns the address with a final "/", or an empty text when it is not acceptable.
QString CheckedServiceUrl(const QString& text);
