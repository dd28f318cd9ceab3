#pragma once
// The machine-fact queries in the shape of the platform's management queries: one entry per
// class ("Select * from Win32_" and the class name) with the properties to read from each of
// its instances, each bound to the SystemInfo text it fills. Plain values, local to one
// collection on one thread.
#include <cstdint>
#include <string>
#include <vector>

struct WmiProperty {
  std::string* target = nullptr;  // not owned; outlives the binding
  std::u16string name;            // lower case, as the class names it
};

// A binding to target with a copy of name up to its first NUL; a null name gives an empty one.
WmiProperty MakeWmiProperty(std::string* target, const char16_t* name);

struct WmiQuery {
  // query is "Select * from Win32_" followed directly by class_name; properties takes over
  // the list, in its order.
  WmiQuery(const std::string& class_name, std::vector<WmiProperty> bindings);

  std::string query;
  std::vector<WmiProperty> properties;
};

// Decimal text of value in the classic locale: "-" for negatives, no grouping, no fill.
std::string IntToString(int32_t value);
