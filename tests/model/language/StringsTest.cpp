// The text table: how a language file's JSON fills it, and what a bad file leaves behind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/language/Strings.h"

using partivox_strings::Strings;

namespace {
// PX_STRING_KEYS applies the macro to every key in the table, so a new key is covered here without
// editing this test.
bool AllEmpty(const Strings& s) {
  bool empty = true;
#define PX_CHECK_EMPTY(key) empty = empty && s.key.empty();
  PX_STRING_KEYS(PX_CHECK_EMPTY)
#undef PX_CHECK_EMPTY
  return empty;
}
}  // namespace

TEST(Strings, FreshTableIsEmpty) { EXPECT_TRUE(AllEmpty(Strings())); }

TEST(Strings, DocumentsThatLoadNothing) {
  for (const std::string text : {"null", "{}", " \n{ } \t", "{\"NOT_A_KEY\": \"x\"}"}) {
    Strings s;
    // An old value shows that even a document with nothing to load empties the table first.
    // Unknown keys are ignored.
    s.GUI_EXITING = "old";
    EXPECT_NO_THROW(s.LoadJson(text)) << text;
    EXPECT_TRUE(AllEmpty(s)) << text;
  }
}

TEST(Strings, BadDocumentsThrowAndLeaveTableEmpty) {
  struct Case {
    std::string text;
    bool parse_error;  // else type_error
  };
  // Broken JSON, including a cut-off byte order mark and text after the first value, fails in the
  // parser. Valid JSON that is not an object fails later, on its type. The old text is gone in
  // both cases.
  const Case cases[] = {
      {"", true},        {"   ", true},        {"{} {}", true},  {"{\"LANGUAGE\": }", true},
      {"\xEF\xBB", true}, {"[1, 2]", false},   {"\"text\"", false}, {"3", false},
      {"true", false},
  };
  for (const Case& c : cases) {
    Strings s;
    s.LANGUAGE = "old";
    if (c.parse_error) {
      EXPECT_THROW(s.LoadJson(c.text), nlohmann::json::parse_error) << c.text;
    } else {
      EXPECT_THROW(s.LoadJson(c.text), nlohmann::json::type_error) << c.text;
    }
    EXPECT_TRUE(AllEmpty(s)) << c.text;
  }
}

TEST(Strings, NonTextValueStopsTheLoadAtItsKey) {
  Strings s;
  // GUI_MENU_FILE comes before GUI_MENU_OPEN, GUI_MENU_RECENT after it.
  const std::string text =
      R"({"LANGUAGE": "L", "GUI_MENU_FILE": "File", "GUI_MENU_OPEN": 5, "GUI_MENU_RECENT": "R"})";
  try {
    s.LoadJson(text);
    FAIL() << "expected type_error";
  } catch (const nlohmann::json::type_error& e) {
    EXPECT_EQ(e.id, 302);
  }
  // There is no rollback: keys read before the bad one keep their new text, and the bad one and
  // those after it stay empty.
  EXPECT_EQ(s.LANGUAGE, "L");
  EXPECT_EQ(s.GUI_MENU_FILE, "File");
  EXPECT_TRUE(s.GUI_MENU_OPEN.empty());
  EXPECT_TRUE(s.GUI_MENU_RECENT.empty());
}

TEST(Strings, ValuesDecodeAndLaterLoadsReplaceEverything) {
  Strings s;
  // A complete byte order mark is skipped, null counts as no text instead of an error, and the
  // last of two equal keys wins.
  s.LoadJson("\xEF\xBB\xBF{\"LANGUAGE\": \"a\\\"b\\nc \\ud83c\\udfb9\", \"GUI_EXITING\": null,"
             " \"GUI_MENU_FILE\": \"first\", \"GUI_MENU_FILE\": \"second\"}");
  EXPECT_EQ(s.LANGUAGE, "a\"b\nc \xF0\x9F\x8E\xB9");  // surrogate pair decoded to UTF-8
  EXPECT_TRUE(s.GUI_EXITING.empty());
  EXPECT_EQ(s.GUI_MENU_FILE, "second");

  s.LoadJson(R"({"LANGUAGE": "only"})");
  EXPECT_EQ(s.LANGUAGE, "only");
  EXPECT_TRUE(s.GUI_MENU_FILE.empty());
}
