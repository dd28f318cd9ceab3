// Finding, choosing and loading language files, with their fallbacks and reports.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "app/language/LanguageStrings.h"

namespace {

// Drives LanguageStrings against a temporary folder that each test fills with small language
// files. A test writes its files first and then constructs the object, because the constructor
// already chooses and loads a language. Results are read from three sides: the text members and
// the Snapshot, the Message signal, and the reports on standard output. The tests cover listing,
// the fallback to another file or to the compiled-in texts, the default for a locale, reading from
// a second thread, and no-break spaces.
class LanguageFolder : public ::testing::Test {
 protected:
  // Collects the Message signal's arguments.
  struct Messages {
    std::vector<std::pair<std::string, bool>> list;
    explicit Messages(LanguageStrings& s) {
      // The connection starts after the constructor's own load, so only reports of later calls are
      // collected. It has no context object to end it, so this object must stay alive as long as
      // the strings may still emit.
      QObject::connect(&s, &LanguageStrings::Message,
                       [this](std::string m, bool fatal) { list.emplace_back(m, fatal); });
    }
  };
  void Write(const QString& relative_path, const QByteArray& content) {
    const QString path = dir_.filePath(relative_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves only this function; the calling test goes on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QDir Dir() const { return QDir(dir_.path()); }

  QTemporaryDir dir_;
};

const QByteArray kEnglish = R"({"LANGUAGE": "English", "GUI_MENU_FILE": "File"})";
const QByteArray kGerman = R"({"LANGUAGE": "Deutsch", "GUI_MENU_FILE": "Datei"})";

}  // namespace

TEST_F(LanguageFolder, EmptyFolderLeavesTheCompiledInEnglish) {
  // Capturing has to begin before the construction, since the missing language is reported from
  // there.
  testing::internal::CaptureStdout();
  LanguageStrings strings(Dir(), QString());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(strings.ListLanguages().empty());
  EXPECT_TRUE(strings.CurrentLanguage().empty());
  EXPECT_EQ(strings.AUDIO_FILE_DOES_NOT_EXIST, "The audio file does not exist.");
  EXPECT_EQ(strings.Snapshot()->FILE_READ_FAILED, "The file could not be read.");
  // The default language of a system whose locale is not in the table, or of an empty
  // folder, is English, and it is reported as missing.
  EXPECT_NE(out.find("Could not find language "), std::string::npos);
  EXPECT_NE(out.find(Dir().path().toStdString()), std::string::npos);
}

// The name ends at the first dot, so "a.b.json" is listed as "a" and loads under that name. Files
// of equal name in different folders are each listed.
TEST_F(LanguageFolder, ListsFilesAtAnyDepthByBaseName) {
  Write("English.json", kEnglish);
  Write("more/English.json", kEnglish);
  Write("a.b.json", "{}");
  QDir(dir_.path()).mkpath("Folder/English");  // a folder is never a language
  LanguageStrings strings(Dir(), "English");
  const std::vector<QString> expected = {"English", "English", "a"};
  EXPECT_EQ(strings.ListLanguages(), expected);
  EXPECT_TRUE(strings.FindAndLoad("a"));
}

// No locale's collation is applied: "English" precedes "Español" because n is below s, and 简
// (U+7B80) precedes 繁 (U+7E41).
TEST_F(LanguageFolder, NativeNamesSortByCodeUnits) {
  for (const char* name : {"繁體中文", "Italiano", "English", "简体中文", "Nederlands", "Français",
                           "Deutsch", "Español"}) {
    Write(QString::fromUtf8(name) + ".json", "{}");
  }
  LanguageStrings strings(Dir(), "English");
  const std::vector<QString> expected = {"Deutsch",    "English",  "Español",  "Français",
                                         "Italiano",   "Nederlands", "简体中文", "繁體中文"};
  EXPECT_EQ(strings.ListLanguages(), expected);
}

// The text members and the Snapshot must both follow a change of language.
TEST_F(LanguageFolder, RequestLoadsExactName) {
  Write("English.json", kEnglish);
  Write("Deutsch.json", kGerman);
  LanguageStrings strings(Dir(), "Deutsch");
  EXPECT_EQ(strings.CurrentLanguage(), "Deutsch");
  EXPECT_EQ(strings.GUI_MENU_FILE, "Datei");
  EXPECT_TRUE(strings.SetLanguage("English"));
  EXPECT_EQ(strings.GUI_MENU_FILE, "File");
  EXPECT_EQ(strings.Snapshot()->GUI_MENU_FILE, "File");
}

// The result tells whether the requested language was loaded, not whether some language was:
// English is in use afterwards, yet the call returns false.
TEST_F(LanguageFolder, WrongCaseFallsBackToEnglishAndReportsFalse) {
  Write("English.json", kEnglish);
  LanguageStrings strings(Dir(), "Deutsch");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(strings.SetLanguage("english"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not find language english in "),
            std::string::npos);
  EXPECT_EQ(strings.CurrentLanguage(), "English");
  EXPECT_EQ(strings.GUI_MENU_FILE, "File");
}

// "Basque" is written second but sorts first. CurrentLanguage gives the file's name, while
// LANGUAGE gives the text inside the file, here "B".
TEST_F(LanguageFolder, WithoutEnglishTheFirstFileIsTheFallback) {
  Write("Zulu.json", R"({"LANGUAGE": "Z"})");
  Write("Basque.json", R"({"LANGUAGE": "B"})");
  LanguageStrings strings(Dir(), "Missing");
  EXPECT_EQ(strings.CurrentLanguage(), "Basque");
  EXPECT_EQ(strings.LANGUAGE, "B");
  EXPECT_EQ(strings.OUT_OF_MEMORY.rfind("Partivox ran out of memory.", 0), 0u);  // not in the file
}

// The JSON stops before its value. The report goes both to the signal, as not fatal, and to
// standard output.
TEST_F(LanguageFolder, BrokenFileReportsAndFallsBack) {
  Write("English.json", kEnglish);
  Write("Deutsch.json", "{\"LANGUAGE\": ");
  LanguageStrings strings(Dir(), "English");
  Messages messages(strings);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(strings.SetLanguage("Deutsch"));
  EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
  ASSERT_EQ(messages.list.size(), 1u);
  const std::string& message = messages.list[0].first;
  EXPECT_EQ(message.rfind("Error loading language file \"Deutsch\": ", 0), 0u) << message;
  EXPECT_FALSE(messages.list[0].second);
  EXPECT_EQ(strings.CurrentLanguage(), "English");
  EXPECT_EQ(strings.GUI_MENU_FILE, "File");
}

// "[]" is valid JSON but holds no keys. English is its own fallback here, so a second attempt
// would repeat the report.
TEST_F(LanguageFolder, BrokenEnglishIsReportedOnceAndNameStays) {
  Write("English.json", "[]");
  Write("Deutsch.json", kGerman);
  LanguageStrings strings(Dir(), "Deutsch");
  Messages messages(strings);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(strings.SetLanguage("English"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(messages.list.size(), 1u);
  // First and last position agree only if the text occurs no more than once.
  EXPECT_EQ(out.find("Error loading language file"), out.rfind("Error loading language file")) << out;
  EXPECT_EQ(strings.CurrentLanguage(), "Deutsch");
  // Not half a file: the compiled-in English texts.
  EXPECT_EQ(strings.GUI_MENU_FILE, "File");
  EXPECT_EQ(strings.Snapshot()->AUDIO_FILE_DOES_NOT_EXIST, "The audio file does not exist.");
}

TEST_F(LanguageFolder, FileIsReadUpToAZeroByte) {
  // The explicit length carries the bytes past the zero: 17 of JSON, the zero, 7 of "garbage" and
  // the literal's own terminator make 26.
  Write("English.json", QByteArray("{\"LANGUAGE\": \"E\"}\0garbage", 26));
  LanguageStrings strings(Dir(), "English");
  EXPECT_EQ(strings.CurrentLanguage(), "English");
  EXPECT_EQ(strings.LANGUAGE, "E");
}

// The plain "Deutsch" wins over "Deutsch (Schweiz)" for German. The other locales find no file of
// their own in this folder and end at English.
TEST_F(LanguageFolder, DefaultLanguageFollowsTheLocale) {
  Write("English.json", kEnglish);
  Write("Deutsch.json", kGerman);
  Write("Deutsch (Schweiz).json", kGerman);
  LanguageStrings strings(Dir(), "English");
  EXPECT_EQ(strings.DefaultLanguageFor(QLocale(QLocale::German)), "Deutsch");
  EXPECT_EQ(strings.DefaultLanguageFor(QLocale(QLocale::Japanese)), "English");
  EXPECT_EQ(strings.DefaultLanguageFor(QLocale(QLocale::French)), "English");
  EXPECT_EQ(strings.DefaultLanguageFor(
                QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)),
            "English");
}

TEST_F(LanguageFolder, SnapshotsStayWholeWhileTheLanguageChanges) {
  Write("English.json", kEnglish);
  Write("Deutsch.json", kGerman);
  LanguageStrings strings(Dir(), "English");
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  // The reader uses only Snapshot, as the text members are rewritten by the main thread meanwhile.
  // A snapshot mixing one language's name with the other's menu text counts as torn.
  std::thread reader([&] {
    while (!stop) {
      auto s = strings.Snapshot();
      const bool english = s->LANGUAGE == "English" && s->GUI_MENU_FILE == "File";
      const bool german = s->LANGUAGE == "Deutsch" && s->GUI_MENU_FILE == "Datei";
      if (!english && !german) ++torn;
    }
  });
  // Starting from English, i = 0 asks for Deutsch and i = 1 for English, so each call really
  // changes the language.
  for (int i = 0; i < 50; ++i) strings.SetLanguage(i % 2 ? "English" : "Deutsch");
  // The reader loops until this is set; join would otherwise never return.
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST_F(LanguageFolder, WithoutAWindowEveryTextHasPlainSpacesOnly) {
  // A figure and its unit kept together for a box; a terminal or a script gets plain spaces,
  // from the file loaded and from the compiled-in English under it.
  Write("Deutsch.json", "{\"AUDIO_ENDS_EARLY\": \"Nach %1\\u00a0s von %2\\u00a0s endet die Datei.\"}");
  for (const bool windowless : {false, true}) {
    LanguageStrings strings(Dir(), "Deutsch", windowless);
    const std::string space = windowless ? " " : "\u00a0";
    EXPECT_EQ(strings.Snapshot()->AUDIO_ENDS_EARLY, "Nach %1" + space + "s von %2" + space + "s endet die Datei.");
    EXPECT_EQ(strings.AUDIO_ENDS_EARLY, strings.Snapshot()->AUDIO_ENDS_EARLY);
    // This key is not in the written file, so its text comes from the compiled-in English and
    // shows that the replacement reaches those texts too.
    EXPECT_NE(strings.Snapshot()->NOT_ENOUGH_MEMORY.find("%1" + space + "GB"), std::string::npos) << windowless;
  }
}
