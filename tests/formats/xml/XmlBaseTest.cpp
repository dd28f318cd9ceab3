// The element node: layout of the written text, bound values and escaping.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "tests/formats/CountedElement.h"
#include "formats/xml/XmlBase.h"
#include "formats/xml/XmlEscape.h"

namespace {

using testxml::CountedElement;

// The leaf keeps the address of the variable, so one object writes 12 and then -3 with no call in
// between. The argument of ToString is the indent depth at two spaces a level: depth 2 puts four
// spaces before the tag.
TEST(XmlBase, IntegerLeafShowsTheValueCurrentWhenWritten) {
  int duration = 12;
  xml::XmlBase leaf(QStringLiteral("duration"), &duration);
  EXPECT_EQ(leaf.ToString(0), "<duration>12</duration>\n");
  duration = -3;
  EXPECT_EQ(leaf.ToString(2), "    <duration>-3</duration>\n");
}

TEST(XmlBase, LayoutFollowsTheListsNotWhatIsPresentInThem) {
  int octave = 4;
  QString step = QStringLiteral("C");
  xml::XmlBase parent(QStringLiteral("pitch"), false);
  xml::XmlBase step_leaf(QStringLiteral("step"), &step);
  xml::XmlBase absent(QStringLiteral("alter"), &octave);
  xml::XmlBase octave_leaf(QStringLiteral("octave"), &octave);
  // An absent child stays in children_ but leaves no line behind, not even an empty one.
  absent.present_ = false;
  parent.children_ = {&step_leaf, &absent, &octave_leaf};
  EXPECT_EQ(parent.ToString(4),
            "        <pitch>\n"
            "          <step>C</step>\n"
            "          <octave>4</octave>\n"
            "        </pitch>\n");

  // With no child left to write, the closing tag still goes on a line of its own, because
  // children_ is not empty.
  step_leaf.present_ = octave_leaf.present_ = false;
  EXPECT_EQ(parent.ToString(1), "  <pitch>\n  </pitch>\n");

  // A second registered list is enough for the two-line layout, even with nothing in it. The
  // element without it, below, closes on the same line.
  xml::XmlBase two_empty_lists(QStringLiteral("attributes"), false);
  xml::ElementList second;
  two_empty_lists.child_lists_.push_back(&second);
  EXPECT_EQ(two_empty_lists.ToString(0), "<attributes>\n</attributes>\n");

  xml::XmlBase plain(QStringLiteral("work"), false);
  EXPECT_EQ(plain.ToString(0), "<work></work>\n");
}

// Only the parent's flag is cleared. The child still counts as present, yet the result is an empty
// string without indent or line break.
TEST(XmlBase, AbsentElementHidesItsWholeSubtree) {
  int value = 1;
  xml::XmlBase parent(QStringLiteral("notations"), false);
  xml::XmlBase child(QStringLiteral("fret"), &value);
  parent.children_ = {&child};
  parent.present_ = false;
  EXPECT_EQ(parent.ToString(3), "");
}

TEST(XmlBase, AttributesInOrderAndEmptyElements) {
  QString type = QStringLiteral("start");
  QString empty_text;
  int number = 2;
  xml::XmlBase tie(QStringLiteral("tie"), true);
  tie.attributes_.emplace_back("type", &type);
  EXPECT_EQ(tie.ToString(4), "        <tie type=\"start\"/>\n");

  xml::XmlBase element(QStringLiteral("clef"), false);
  element.attributes_.emplace_back("number", &number);
  // A QString that was never given a value still yields an attribute, written as id="".
  element.attributes_.emplace_back("id", &empty_text);
  EXPECT_EQ(element.StartTag(), "<clef number=\"2\" id=\"\">");
  EXPECT_EQ(element.attributes_[0].text_, "2");  // the formatted number is kept
}

// An element with both a bound text and a child writes the text alone.
TEST(XmlBase, BoundValueWinsOverChildren) {
  QString text = QStringLiteral("quarter");
  xml::XmlBase leaf(QStringLiteral("type"), &text);
  xml::XmlBase child(QStringLiteral("ignored"), true);
  leaf.children_ = {&child};
  EXPECT_EQ(leaf.ContentText(0), "quarter");
}

TEST(XmlBase, EscapeTextMakesEveryReservedCharacterSafe) {
  struct Case {
    QString in;
    QString out;
  };
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB9");  // a surrogate pair
  // XML 1.0 allows neither U+0001 nor U+FFFE, nor half a surrogate pair, so these are dropped and
  // their neighbours kept. An apostrophe may stay, as attribute values are written in double
  // quotes.
  const Case cases[] = {
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<b>", "&lt;b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it's"},
      {"&amp;", "&amp;amp;"},  // a literal entity text is escaped once, like any text
      {QString("a") + QChar(0x01) + QChar(0xFFFE) + "b", "ab"},
      {QString("tab\tline\n"), QString("tab\tline\n")},
      {emoji, emoji},
      {QString(QChar(0xD83C)) + "x", "x"},  // a lone surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(xml::EscapeText(c.in), c.out) << c.in.toStdString();
}

TEST(XmlBase, TextsAndAttributeValuesReadBackUnchanged) {
  // The literal "&amp;" inside would read back as a bare "&" if the escaping left existing
  // entities alone.
  const QString nasty = QString::fromUtf8("Fünf & \"Sechs\" <7> 'acht' &amp;");
  QString value = nasty;
  xml::XmlBase root(QStringLiteral("root"), false);
  xml::XmlBase leaf(QStringLiteral("leaf"), &value);
  leaf.attributes_.emplace_back("title", &value);
  root.children_ = {&leaf};

  QXmlStreamReader reader(root.ToString(0));
  QString attribute, text;
  while (reader.readNextStartElement()) {
    if (reader.name() == QLatin1String("leaf")) {
      // The attributes have to be read first, since readElementText moves the reader on to the end
      // tag.
      attribute = reader.attributes().value(QStringLiteral("title")).toString();
      text = reader.readElementText();
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(attribute, nasty);
  EXPECT_EQ(text, nasty);
}

// Destroying the parent leaves both children alive, so they can still be deleted below without a
// double free.
TEST(XmlBase, ListsNeverOwnTheirElements) {
  int deaths = 0;
  auto* first = new CountedElement(&deaths);
  auto* second = new CountedElement(&deaths);
  {
    xml::XmlBase plain(QStringLiteral("plain"), false);
    plain.children_ = {first, second};
  }
  EXPECT_EQ(deaths, 0);

  // Null entries are skipped. Afterwards the list still has its three entries, two of them
  // dangling.
  xml::ElementList list = {first, nullptr, second};
  xml::DeleteChildren(list);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(list.size(), 3u);  // the caller empties the list

  xml::ElementList empty;
  xml::DeleteChildren(empty);
}

}  // namespace
