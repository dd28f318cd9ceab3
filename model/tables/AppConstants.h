#pragma once
// Constant texts of the program, built once at start-up and read from any thread.
#include <QString>

extern const QString application_name;
// Platform name sent to the web service and written in the diagnostics line; only a build
// tagged "linux" uses the AppImage updater.
extern const QString platform_tag;
// One indentation level of the MusicXML writer.
extern const QString xml_indent;
// Root address of the product's web site, ending in "/". It is a setting of the
// installation: the environment variable PARTIVOX_WEBSITE_URL replaces the default.
extern const QString website_url;
// The documentation page: website_url followed by "documentation".
extern const QString documentation_url;
