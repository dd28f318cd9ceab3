// Query entries, property bindings and the integer text of property values.
#include <gtest/gtest.h>

#include <climits>

#include "net/facts/WmiQuery.h"

TEST(WmiQuery, StatementIsThePrefixAndTheClassName) {
  const WmiQuery os("OperatingSystem", {});
  EXPECT_EQ(os.query, "Select * from Win32_OperatingSystem");
  EXPECT_EQ(os.query.size(), 35u);
  EXPECT_TRUE(os.properties.empty());
  EXPECT_EQ(WmiQuery("", {}).query, "Select * from Win32_");
}

TEST(WmiQuery, BindingsKeepTheirOrderAndOutliveTheirSources) {
  std::string a, b, c;
  std::vector<WmiProperty> list = {MakeWmiProperty(&a, u"one"), MakeWmiProperty(&b, u"two"),
                                   MakeWmiProperty(&c, u"three")};
  WmiQuery* entry = new WmiQuery("X", std::move(list));
  EXPECT_TRUE(list.empty());
  ASSERT_EQ(entry->properties.size(), 3u);
  EXPECT_EQ(entry->properties[0].target, &a);
  EXPECT_EQ(entry->properties[2].name, u"three");
  const WmiQuery copy = *entry;
  delete entry;
  EXPECT_EQ(copy.query, "Select * from Win32_X");
  EXPECT_EQ(copy.properties[1].target, &b);
  EXPECT_EQ(copy.properties[1].name, u"two");

  char16_t name[] = u"uuid";
  const WmiProperty property = MakeWmiProperty(&a, name);
  name[0] = u'x';
  EXPECT_EQ(property.name, u"uuid");
  EXPECT_TRUE(MakeWmiProperty(&a, u"").name.empty());
  EXPECT_TRUE(MakeWmiProperty(&a, nullptr).name.empty());
}

TEST(WmiQuery, IntegerText) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"}, {-1, "-1"}, {40000, "40000"}, {100000, "100000"},
      {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(IntToString(c.first), c.second);
}
