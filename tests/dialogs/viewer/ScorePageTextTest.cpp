// The score's address as the page gets it: escaped for the script string that holds it, so a
// file name can neither end that string nor the script element, and nothing else changes.
#include <gtest/gtest.h>

#include "dialogs/viewer/ScorePageText.h"

namespace {

struct EscapeCase {
  const char* name;
  QString text;
  QString expected;
};

TEST(ScorePageText, ScriptStringTextEscapesOnlyWhatCouldBreakOut) {
  const std::vector<EscapeCase> cases = {
      {"plain path", "file:///home/a/score.xml", "file:///home/a/score.xml"},
      {"spaces and letters of any script stay", QString::fromUtf8("file:///Noten/Für Elise ノクターン.xml"),
       QString::fromUtf8("file:///Noten/Für Elise ノクターン.xml")},
      {"double quote", "a\"b", "a\\\"b"},
      {"single quote", "a'b", "a\\'b"},
      {"backslash", "a\\b", "a\\\\b"},
      {"closing script element", "</script><script>alert(1)</script>",
       "\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e"},
      {"ampersand", "a&b", "a\\u0026b"},
      {"line breaks and controls", QString("a\nb\rc\td") + QChar(0x01) + QChar(0x2028),
       "a\\nb\\rc\\td\\u0001\\u2028"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(ScriptStringText(c.text), c.expected) << c.name;
}

TEST(ScorePageText, EveryPlaceholderGetsTheSameAddressAndOtherCasesStay) {
  const QString page = "a=\"PARAM_XML_INPUT_PATH\"; b=\"PARAM_XML_INPUT_PATH\"; c=\"param_xml_input_path\"";
  const QString got = ScorePageText(page, "/tmp/My Scores/take 1.xml");
  EXPECT_EQ(got, "a=\"file:///tmp/My Scores/take 1.xml\"; b=\"file:///tmp/My Scores/take 1.xml\"; "
                 "c=\"param_xml_input_path\"");
  EXPECT_EQ(ScorePageText("no placeholder here", "/x.xml"), "no placeholder here");
}

TEST(ScorePageText, AHostileFileNameStaysInsideItsString) {
  const QString page = "<script>window.pxScoreUrl = \"PARAM_XML_INPUT_PATH\";</script>";
  const QString got = ScorePageText(page, "/tmp/\";document.title=\"failed: x</script><b>.xml");
  // One script element, one string: no quote or markup of the name survives unescaped.
  EXPECT_EQ(got.count("</script>"), 1);
  EXPECT_EQ(got.count("<script>"), 1);
  EXPECT_FALSE(got.contains("\";document")) << got.toStdString();
  EXPECT_EQ(got, "<script>window.pxScoreUrl = \"file:///tmp/%22;document.title=%22failed: "
                 "x%3C/script%3E%3Cb%3E.xml\";</script>");
}

}  // namespace
