#include "engine/gpu/GpuHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <iostream>
#include <map>
#include <mutex>

namespace {
constexpr char kLibraryBaseName[] = "nvcalc";
using IsAvailableFunction = bool (*)();

// Whether any file the loader would try for path is there ("nvcalc.so", "libnvcalc.so.1").
// No library is the normal case and is not worth a word.
bool LibraryFilePresent(const QString& path) {
  const QFileInfo info(path);
  const QDir folder = info.absoluteDir();
  const QString base = info.fileName();
  const QStringList names = folder.entryList(QDir::Files | QDir::Readable);
  for (const QString& name : names) {
    if ((name.startsWith(base) || name.startsWith(QStringLiteral("lib") + base)) &&
        QLibrary::isLibrary(name))
      return true;
  }
  return QFileInfo(path).isFile();
}

// Resolves "RunNet", or writes why not when a library is there. Qt reports a missing symbol
// only as "Unknown error", so that case names the symbol and the file itself.
QFunctionPointer ResolveRunNet(QLibrary& library) {
  const QFunctionPointer run_net = library.resolve("RunNet");
  if (run_net != nullptr) return run_net;
  if (!library.isLoaded() && !LibraryFilePresent(library.fileName())) return nullptr;
  const QString error = library.isLoaded()
                            ? QString("Cannot resolve symbol \"RunNet\" in %1").arg(library.fileName())
                            : library.errorString();
  std::cout << error.toStdString() << std::endl;
  return nullptr;
}

bool ProbeLibrary(const std::string& path) {
  QLibrary library(QString::fromStdString(path));
  if (ResolveRunNet(library) == nullptr) return false;
  const auto is_available = reinterpret_cast<IsAvailableFunction>(library.resolve("IsAvailable"));
  return is_available != nullptr && is_available();
}
}  // namespace

std::string GpuHelperPath() {
  const QDir folder(QCoreApplication::applicationDirPath() + "/lib");
  return folder.absoluteFilePath(kLibraryBaseName).toStdString();
}

bool IsGpuHelperAvailable() { return IsGpuHelperAvailable(GpuHelperPath()); }

bool IsGpuHelperAvailable(const std::string& path) {
  // A library once loaded stays loaded, so its answer holds for the whole process.
  static std::mutex mutex;
  static std::map<std::string, bool> answers;
  std::lock_guard<std::mutex> lock(mutex);
  const auto known = answers.find(path);
  if (known != answers.end()) return known->second;
  const bool available = ProbeLibrary(path);
  answers.emplace(path, available);
  return available;
}

GpuRunNetFunction ResolveGpuRunNet(const std::string& path) {
  QLibrary library(QString::fromStdString(path));
  return reinterpret_cast<GpuRunNetFunction>(ResolveRunNet(library));
}
