// How query results become facts: order, first non-empty value, trimming, value kinds, and
// what an unreachable source or a refused query leaves behind.
#include <gtest/gtest.h>

#include "net/facts/FactQueryRunner.h"
#include "tests/net/facts/FakeFactSource.h"

namespace {

struct Facts {
  std::string memory, uuid, name;

  std::vector<WmiQuery> Queries() {
    std::vector<WmiQuery> queries;
    queries.emplace_back("ComputerSystem", std::vector<WmiProperty>{MakeWmiProperty(&memory, u"totalphysicalmemory")});
    queries.emplace_back("ComputerSystemProduct", std::vector<WmiProperty>{MakeWmiProperty(&uuid, u"uuid")});
    queries.emplace_back("OperatingSystem", std::vector<WmiProperty>{MakeWmiProperty(&name, u"name")});
    return queries;
  }
  void Run(FakeFactSource& source) { RunFactQueries(source, Queries(), name, "|||LINUX"); }
};

FactValue T(const std::u16string& text) { return FactValue::Text(text); }

}  // namespace

TEST(FactQueryRunner, FillsEachFactWithItsFirstNonEmptyValue) {
  FakeFactSource source;
  source.classes["ComputerSystem"] = {Instance({{u"totalphysicalmemory", T(u" \t\r\n17179869184\n")}})};
  source.classes["ComputerSystemProduct"] = {Instance({{u"uuid", T(u"   ")}}), Instance({{u"uuid", T(u"B")}}),
                                             Instance({{u"uuid", T(u"C")}})};
  source.classes["OperatingSystem"] = {Instance({{u"name", T(u"Debian GNU/Linux 12 (bookworm)")}})};
  Facts facts;
  facts.Run(source);
  EXPECT_EQ(facts.memory, "17179869184");
  EXPECT_EQ(facts.uuid, "B");
  EXPECT_EQ(facts.name, "Debian GNU/Linux 12 (bookworm)|||LINUX");
  EXPECT_EQ(source.asked, (std::vector<std::string>{"Select * from Win32_ComputerSystem",
                                                     "Select * from Win32_ComputerSystemProduct",
                                                     "Select * from Win32_OperatingSystem"}));
}

TEST(FactQueryRunner, ValueKindsAndTrimming) {
  struct Case {
    const char* what;
    FactValue value;
    std::string text;
  } cases[] = {
      {"text with inner spaces", T(u"\v\f a  b \r"), "a  b"},
      {"integer", FactValue::Int32(100000), "100000"},
      {"negative integer", FactValue::Int32(-5), "-5"},
      {"other kind", FactValue(), ""},
      {"outside the basic plane", T(u"\U0001F3B9"), "\xF0\x9F\x8E\xB9"},
      {"unpaired surrogate", T(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx"},
      {"non-ASCII is not white space", T(u"\u00A0x\u00A0"), "\xC2\xA0x\xC2\xA0"},
  };
  for (const Case& c : cases) {
    FakeFactSource source;
    source.classes["ComputerSystemProduct"] = {Instance({{u"uuid", c.value}})};
    Facts facts;
    facts.Run(source);
    EXPECT_EQ(facts.uuid, c.text) << c.what;
  }
}

TEST(FactQueryRunner, MissingValuesAndFilledTargetsAreLeftAlone) {
  FakeFactSource source;
  source.classes["ComputerSystem"] = {Instance({{u"other", T(u"1")}})};
  source.classes["ComputerSystemProduct"] = {Instance({{u"uuid", T(u"new")}})};
  Facts facts;
  facts.uuid = "kept";
  facts.Run(source);
  EXPECT_EQ(facts.memory, "");
  EXPECT_EQ(facts.uuid, "kept");
  // No OperatingSystem instance at all: the name is the suffix alone.
  EXPECT_EQ(facts.name, "|||LINUX");
}

TEST(FactQueryRunner, FailuresEndTheRunQuietly) {
  FakeFactSource unreachable;
  unreachable.reachable = false;
  Facts none;
  none.Run(unreachable);
  EXPECT_TRUE(unreachable.asked.empty());
  EXPECT_EQ(none.memory + none.uuid + none.name, "");

  FakeFactSource second_refused;
  second_refused.classes["ComputerSystem"] = {Instance({{u"totalphysicalmemory", T(u"8")}})};
  second_refused.classes["OperatingSystem"] = {Instance({{u"name", T(u"N")}})};
  second_refused.refused = {"ComputerSystemProduct"};
  Facts partial;
  partial.Run(second_refused);
  EXPECT_EQ(partial.memory, "8");
  EXPECT_EQ(partial.uuid, "");
  EXPECT_EQ(partial.name, "") << "the third query does not run and no suffix is added";
  EXPECT_EQ(second_refused.asked.size(), 2u);

  FakeFactSource first_refused;
  first_refused.refused = {"ComputerSystem"};
  Facts empty;
  empty.Run(first_refused);
  EXPECT_EQ(empty.memory + empty.uuid + empty.name, "");
}
