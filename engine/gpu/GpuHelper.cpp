#include "engine/gpu/GpuHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <iostream>

namespace {
constexpr char kLibraryBaseName[] = "nvcalc";
using IsAvailableFunction = bool (*)();

// Resolves "RunNet", or writes why not. Qt reports a missing symbol only as "Unknown error",
// so that case names the symbol and the file itself.
QFunctionPointer ResolveRunNet(QLibrary& library) {
  const QFunctionPointer run_net = library.resolve("RunNet");
  if (run_net != nullptr) return run_net;
  const QString error = library.isLoaded()
                            ? QString("Cannot resolve symbol \"RunNet\" in %1").arg(library.fileName())
                            : library.errorString();
  std::cout << error.toStdString() << std::endl;
  return nullptr;
}
}  // namespace

std::string GpuHelperPath() {
  const QDir folder(QCoreApplication::applicationDirPath() + "/lib");
  return folder.absoluteFilePath(kLibraryBaseName).toStdString();
}

bool IsGpuHelperAvailable() { return IsGpuHelperAvailable(GpuHelperPath()); }

bool IsGpuHelperAvailable(const std::string& path) {
  QLibrary library(QString::fromStdString(path));
  if (ResolveRunNet(library) == nullptr) return false;
  const auto is_available = reinterpret_cast<IsAvailableFunction>(library.resolve("IsAvailable"));
  return is_available != nullptr && is_available();
}

GpuRunNetFunction ResolveGpuRunNet(const std::string& path) {
  QLibrary library(QString::fromStdString(path));
  return reinterpret_cast<GpuRunNetFunction>(ResolveRunNet(library));
}
