#pragma once
#include <cstdint>

#include <QString>

// The program's version, fixed at build time; its text form is registered with Qt, stored in
// new jobs and project files and sent with every web-service request.
struct AppVersion {
  int32_t major = 4;
  int32_t minor = 16;
  int32_t patch = 0;
};

// "major.minor.patch" in plain decimal, e.g. "4.16.0".
QString VersionString(const AppVersion& version = AppVersion());
