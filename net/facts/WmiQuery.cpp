#include "net/facts/WmiQuery.h"

#include <locale>
#include <sstream>

WmiProperty MakeWmiProperty(std::string* target, const char16_t* name) {
  WmiProperty property;
  property.target = target;
  if (name) property.name = name;
  return property;
}

WmiQuery::WmiQuery(const std::string& class_name, std::vector<WmiProperty> bindings) {
  static const std::string kPrefix = "Select * from Win32_";
  query.reserve(kPrefix.size() + class_name.size());
  query = kPrefix;
  query += class_name;
  properties = std::move(bindings);
}

std::string IntToString(int32_t value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}
