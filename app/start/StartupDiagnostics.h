#pragma once
// The one log entry written at the end of start-up: version, window or headless, ten
// preferences, machine facts, folders, the viewer's web-engine resource files and whether
// the GPU library can be used. Reads only; main thread.
#include <QString>

class AppPaths;
class SystemInfo;
struct Preferences;

QString StartupDiagnosticsLine(bool headless, const Preferences& preferences,
                               const SystemInfo& system_info, const AppPaths& paths,
                               bool gpu_available);
