#pragma once
// The program's loaded language: a QObject that is also the text table. Lives on the main
// thread, which alone loads languages and may read the table's members directly. Other
// threads take Snapshot(), an immutable copy swapped in whole at each load, so a language
// switch can never change a text under a reader's feet.
#include <QDir>
#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "model/language/Strings.h"
#include "model/language/StringsProvider.h"

class LanguageStrings : public QObject,
                        public partivox_strings::Strings,
                        public StringsProvider {
  Q_OBJECT

 public:
  // Loads `language` at once (empty: the one that suits the system locale), falling back
  // to an English file or the first file. Never fails: texts a file lacks, or all of them
  // when no file loads, are the compiled-in English ones. With `plain_spaces` (a run without
  // a window, whose texts go to a terminal) every text loaded has plain spaces only.
  LanguageStrings(const QDir& languages_dir, const QString& language, bool plain_spaces = false);
  LanguageStrings(const LanguageStrings&) = delete;
  LanguageStrings& operator=(const LanguageStrings&) = delete;

  // Base names of every file below the language folder, sorted, duplicates kept.
  std::vector<QString> ListLanguages() const;
  std::string CurrentLanguage() const override;
  QString DefaultLanguage() const;
  // The language that suits `locale` among the listed files, else "English".
  QString DefaultLanguageFor(const QLocale& locale) const;

  // True when exactly the named language loaded; false after a fallback, even one that loads.
  bool SetLanguage(const QString& language);
  bool FindAndLoad(const QString& language);
  bool LoadFile(const QString& path);

  // The texts as of the last load, safe to read from any thread.
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override;

 signals:
  void Message(std::string message, bool is_fatal_error = false);

 private:
  void Commit(const partivox_strings::Strings& table);

  QDir languages_dir_;
  bool plain_spaces_ = false;
  std::string current_language_;
  std::shared_ptr<const partivox_strings::Strings> snapshot_;
};
