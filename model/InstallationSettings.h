#pragma once
#include <QString>

// Addresses that belong to an installation rather than to the program: the web site (whose
// "documentation" page the Help menu opens) and the web service that update checks, feedback
// and reports are posted to. Read once at start-up from "installation.ini" in the installation
// folder; a missing file or key gives the built-in default. Plain value record.
struct InstallationSettings {
  static const char* const kDefaultWebsiteUrl;

  QString website_url = QString::fromLatin1(kDefaultWebsiteUrl);  // ends in "/"
  QString service_url = QString::fromLatin1(kDefaultWebsiteUrl);  // ends in "/"

  static InstallationSettings Load(const QString& install_path);
};
