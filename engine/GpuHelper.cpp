/*
 * Finds a shared library in the lib folder beside the executable and resolves its functions by
 * name at run time.
 */
#include "engine/GpuHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <iostream>

namespace {
// No prefix or suffix: QLibrary tries the platform's own.
constexpr char kLibraryBaseName[] = "nvcalc";
using IsAvailableFunction = bool (*)();
}  // namespace

std::string GpuHelperPath() {
  const QDir folder(QCoreApplication::applicationDirPath() + "/lib");
  return folder.absoluteFilePath(kLibraryBaseName).toStdString();
}

bool IsGpuHelperAvailable() { return IsGpuHelperAvailable(GpuHelperPath()); }

bool IsGpuHelperAvailable(const std::string& path) {
  QLibrary library(QString::fromStdString(path));
  // The first resolve also loads the library, so null means a failed load or a missing symbol.
  if (library.resolve("RunNet") == nullptr) {
    std::cout << library.errorString().toStdString() << std::endl;
    return false;
  }
  const auto is_available = reinterpret_cast<IsAvailableFunction>(library.resolve("IsAvailable"));
  return is_available != nullptr && is_available();
}

GpuRunNetFunction ResolveGpuRunNet(const std::string& path) {
  QLibrary library(QString::fromStdString(path));
  // QLibrary's destructor does not unload, so the pointer outlives this local object.
  const auto run_net = reinterpret_cast<GpuRunNetFunction>(library.resolve("RunNet"));
  if (run_net == nullptr) std::cout << library.errorString().toStdString() << std::endl;
  return run_net;
}
