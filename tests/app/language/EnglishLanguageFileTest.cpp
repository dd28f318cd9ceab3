// The English language file shipped with the program: complete, and fit for how each
// text is combined with values where it is shown.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <set>

#include "common/TestPaths.h"
#include "model/language/Strings.h"

namespace {
partivox_strings::Strings LoadEnglish() {
  QFile f(testpaths::SourceDir() + "/resources/languages/English.json");
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  partivox_strings::Strings s;
  s.LoadJson(f.readAll().toStdString());
  return s;
}
bool EndsWithSeparator(const std::string& t) {
  return !t.empty() && (t.back() == ' ' || t.back() == ':' || t.back() == '\n');
}
}  // namespace

TEST(EnglishLanguageFile, EveryKeyHasText) {
  const partivox_strings::Strings s = LoadEnglish();
#define PX_CHECK_FILLED(key) EXPECT_FALSE(s.key.empty()) << #key;
  PX_STRING_KEYS(PX_CHECK_FILLED)
#undef PX_CHECK_FILLED
}

TEST(EnglishLanguageFile, TextsSuitTheirReaders) {
  const partivox_strings::Strings s = LoadEnglish();
  // Followed directly by a path, a code, a key sequence or a reply.
  for (const std::string* t :
       {&s.FILE_WRITE_FAILED, &s.AUDIO_ERROR, &s.LOW_MEMORY, &s.DUPLICATE_SHORTCUT_KEYS,
        &s.FEEDBACK_SENT_SUCCESSFUL, &s.UPDATE_NO_UPDATE_AVAILABLE, &s.PLAYBACK_ERROR,
        &s.UPDATE_OPEN_DOWNLOAD_PAGE, &s.UPDATE_OPEN_UPDATER_PROMPT}) {
    EXPECT_TRUE(EndsWithSeparator(*t)) << *t;
  }
  EXPECT_NE(s.GUI_STATUS_FINISHED.find("%1"), std::string::npos);
  for (const std::string* t : {&s.MIDI_TOO_LONG, &s.AUDIO_ENDS_EARLY, &s.AUDIO_MUSIC_PASSED_OVER,
                               &s.AUDIO_MUSIC_PASSED_OVER_FROM, &s.AUDIO_MUSIC_STORED_APART}) {
    EXPECT_NE(t->find("%1"), std::string::npos) << *t;
    EXPECT_NE(t->find("%2"), std::string::npos) << *t;
  }
  // The places where audio of another format lay are put in its text, joined two by two.
  for (const std::string* t : {&s.AUDIO_OTHER_FORMAT_PASSED_OVER, &s.AUDIO_PLACES_AND}) {
    EXPECT_NE(t->find("%1"), std::string::npos) << *t;
    EXPECT_NE(t->find("%2"), std::string::npos) << *t;
  }
  EXPECT_NE(s.AUDIO_OTHER_FORMAT_PASSED_OVER.find("%3"), std::string::npos) << s.AUDIO_OTHER_FORMAT_PASSED_OVER;
  EXPECT_NE(s.AUDIO_MUSIC_PASSED_OVER_FROM.find("%3"), std::string::npos)
      << s.AUDIO_MUSIC_PASSED_OVER_FROM;
  for (const char* figure : {"%1", "%2", "%3"})
    EXPECT_NE(s.AUDIO_MUSIC_READ_TWICE.find(figure), std::string::npos) << s.AUDIO_MUSIC_READ_TWICE;
  EXPECT_NE(s.AUDIO_ENDS_MID_STREAM.find("%1"), std::string::npos) << s.AUDIO_ENDS_MID_STREAM;
  EXPECT_NE(s.AUDIO_PAGES_MISSING.find("%1"), std::string::npos) << s.AUDIO_PAGES_MISSING;
  // The format names are map keys: equal texts would make formats indistinguishable.
  const std::set<std::string> formats = {s.FORMAT_MUSIC_XML, s.FORMAT_PDF, s.FORMAT_MIDI,
                                         s.FORMAT_PVXD, s.FORMAT_CSV};
  EXPECT_EQ(formats.size(), 5u);
  // The piano preset's text is also the default instrument preference.
  EXPECT_EQ(s.INSTRUMENT_PIANO, "Piano");
  EXPECT_EQ(s.LANGUAGE, "English");
}

TEST(EnglishLanguageFile, AFigureStaysOnTheLineOfItsUnit) {
  // A box wraps its text at spaces: between a figure and its unit stands a no-break space.
  // (The status bar's "Finished in %1 seconds" is one line that never wraps.)
  const partivox_strings::Strings s = LoadEnglish();
  const QRegularExpression apart(QStringLiteral("(%\\d|\\d) (s|ms|KB|MB|GB|Hz|kHz|seconds|minutes|hours)\\b"));
#define PX_CHECK_UNITS(key)                                                                       \
  if (std::string(#key) != "GUI_STATUS_FINISHED") {                                            \
    EXPECT_FALSE(apart.match(QString::fromStdString(s.key)).hasMatch()) << #key << ": " << s.key; \
  }
  PX_STRING_KEYS(PX_CHECK_UNITS)
#undef PX_CHECK_UNITS
  for (const std::string* t : {&s.AUDIO_ENDS_EARLY, &s.AUDIO_OTHER_FORMAT_PASSED_OVER, &s.NOT_ENOUGH_MEMORY,
                               &s.AUDIO_TOO_LONG, &s.EXPORT_MERGED_NOTE_AT_TIME})
    EXPECT_NE(t->find("\u00a0"), std::string::npos) << *t;
}
