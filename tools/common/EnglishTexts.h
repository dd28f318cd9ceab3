#pragma once
// The English texts of the checkout for developer tools, so the messages they print read as
// the program prints them without a window. Needs PX_SOURCE_DIR defined as the checkout's path.
#include <QFile>
#include <memory>

#include "model/language/Strings.h"
#include "model/language/StringsProvider.h"

class EnglishTexts : public StringsProvider {
 public:
  EnglishTexts() {
    auto texts = std::make_shared<partivox_strings::Strings>();
    QFile english(QStringLiteral(PX_SOURCE_DIR "/resources/languages/English.json"));
    if (english.open(QIODevice::ReadOnly)) texts->LoadJson(english.readAll().toStdString());
    texts->UsePlainSpaces();  // printed to a terminal, as the program's windowless lines
    texts_ = texts;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts_; }

 private:
  std::shared_ptr<const partivox_strings::Strings> texts_;
};
