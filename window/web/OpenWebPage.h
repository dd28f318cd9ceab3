#pragma once
// Showing a web page in the desktop's browser. Only http and https addresses are handed to
// the desktop: any other scheme (file, a custom handler, a bare path) could open a local
// file or start a program, so it is logged and refused. Main thread only.
#include <QString>
#include <functional>

// Logs "Visit site: url=" with url exactly as given, then asks the desktop to open it when
// it is a web address (parsed tolerantly); returns whether it was handed on. A refused
// address adds the log line "Not a web address, not opened".
bool OpenWebPage(const QString& url, const std::function<void(const QString&)>& log);
