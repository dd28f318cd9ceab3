#pragma once
// A facts layer that serves instances given by the test and counts what it was asked.
#include <map>
#include <string>
#include <vector>

#include "net/facts/FactSource.h"

class FakeFactSource : public FactSource {
 public:
  bool reachable = true;
  std::map<std::string, std::vector<FactInstance>> classes;  // by class name, without "Win32_"
  std::vector<std::string> refused;                          // class names refused
  int connects = 0;
  std::vector<std::string> asked;

  bool Connect() override {
    ++connects;
    return reachable;
  }
  bool ExecQuery(const std::string& query, std::vector<FactInstance>& instances) override {
    asked.push_back(query);
    const std::string prefix = "Select * from Win32_";
    const std::string name = query.compare(0, prefix.size(), prefix) == 0 ? query.substr(prefix.size()) : query;
    for (const std::string& r : refused) {
      if (r == name) return false;
    }
    instances = classes[name];
    return true;
  }
};

inline FactInstance Instance(std::initializer_list<std::pair<const std::u16string, FactValue>> values) {
  FactInstance instance;
  instance.properties = values;
  return instance;
}
