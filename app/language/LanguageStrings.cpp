#include "app/language/LanguageStrings.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>

#include "app/language/EnglishFallback.h"

LanguageStrings::LanguageStrings(const QDir& languages_dir, const QString& language, bool plain_spaces)
    : QObject(nullptr), languages_dir_(languages_dir), plain_spaces_(plain_spaces) {
  Commit(EnglishFallbackTable());
  SetLanguage(language);
}

std::vector<QString> LanguageStrings::ListLanguages() const {
  std::vector<QString> names;
  QDirIterator it(languages_dir_, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (!it.fileInfo().isDir()) names.push_back(it.fileInfo().baseName());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string LanguageStrings::CurrentLanguage() const { return current_language_; }

QString LanguageStrings::DefaultLanguage() const { return DefaultLanguageFor(QLocale::system()); }

QString LanguageStrings::DefaultLanguageFor(const QLocale& locale) const {
  QString native;
  switch (locale.language()) {
    case QLocale::Chinese:
      native = locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("繁體中文")
                                                                : QStringLiteral("简体中文");
      break;
    case QLocale::Dutch: native = QStringLiteral("Nederlands"); break;
    case QLocale::English: native = QStringLiteral("English"); break;
    case QLocale::French: native = QStringLiteral("Français"); break;
    case QLocale::German: native = QStringLiteral("Deutsch"); break;
    case QLocale::Italian: native = QStringLiteral("Italiano"); break;
    case QLocale::Spanish: native = QStringLiteral("Español"); break;
    default: return QStringLiteral("English");
  }
  for (const QString& name : ListLanguages()) {
    if (name.indexOf(native) >= 0) return name;
  }
  return QStringLiteral("English");
}

bool LanguageStrings::SetLanguage(const QString& language) {
  const QString name = language.isEmpty() ? DefaultLanguage() : language;
  if (FindAndLoad(name)) {
    current_language_ = name.toStdString();
    return true;
  }
  // One fallback only: the first English-looking file, else the first file.
  const std::vector<QString> names = ListLanguages();
  if (names.empty()) return false;
  auto english = std::find_if(names.begin(), names.end(), [](const QString& n) {
    return n.toLower().contains(QStringLiteral("english"));
  });
  const QString fallback = english != names.end() ? *english : names.front();
  // A file that just failed is not read (and reported) a second time.
  if (fallback != name && FindAndLoad(fallback)) current_language_ = fallback.toStdString();
  return false;
}

bool LanguageStrings::FindAndLoad(const QString& language) {
  QDirIterator it(languages_dir_, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // Only a regular file: reading a named pipe or a device would wait for ever.
    if (info.isFile() && info.baseName() == language) return LoadFile(info.absoluteFilePath());
  }
  std::cout << "Could not find language " << language.toStdString() << " in "
            << languages_dir_.path().toStdString() << std::endl;
  return false;
}

bool LanguageStrings::LoadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QByteArray bytes = file.readAll();
  file.close();
  const int nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);

  // Texts the file lacks stay English.
  partivox_strings::Strings table = EnglishFallbackTable();
  try {
    table.MergeJson(QString::fromUtf8(bytes).toStdString());
  } catch (const std::exception& e) {
    // Reported once, and the texts are the English ones rather than half a file.
    const std::string report = "Error loading language file \"" +
                               QFileInfo(path).baseName().toStdString() + "\": " + e.what();
    std::cout << report << std::endl;
    Commit(EnglishFallbackTable());
    emit Message(report);
    return false;
  }
  Commit(table);
  return true;
}

std::shared_ptr<const partivox_strings::Strings> LanguageStrings::Snapshot() const {
  return std::atomic_load(&snapshot_);
}

void LanguageStrings::Commit(const partivox_strings::Strings& table) {
  partivox_strings::Strings texts = table;
  if (plain_spaces_) texts.UsePlainSpaces();
  static_cast<partivox_strings::Strings&>(*this) = texts;
  std::atomic_store(&snapshot_, std::make_shared<const partivox_strings::Strings>(std::move(texts)));
}
