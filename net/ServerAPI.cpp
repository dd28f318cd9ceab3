#include "net/ServerAPI.h"

ServerAPI::ServerAPI(const StringsProvider* strings, const AppPaths* paths, bool headless,
                     QObject* parent)
    : QObject(parent), strings_(strings), paths_(paths), headless_(headless) {}

bool ServerAPI::SendUsageLog(const QString& run_log) {
  (void)run_log;
  return false;
}
