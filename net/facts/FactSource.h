#pragma once
// The facts layer that answers the machine-fact queries in place of the platform's
// management service. A source is reached once (Connect), then answers each query with the
// instances of its class, each a set of named property values. LinuxFactSource is the body
// for this platform; tests serve their own. One source per collection, on one thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A property value as the management service types it: text, a 32-bit integer, or a kind
// without a text form (null, other numbers, arrays).
struct FactValue {
  enum class Kind { kText, kInt32, kOther };

  static FactValue Text(std::u16string text);
  static FactValue Int32(int32_t number);

  Kind kind = Kind::kOther;
  std::u16string text;
  int32_t number = 0;
};

struct FactInstance {
  std::map<std::u16string, FactValue> properties;  // by lower-case name
};

class FactSource {
 public:
  virtual ~FactSource() = default;
  // False when the source cannot be reached; nothing is queried then.
  virtual bool Connect() = 0;
  // Replaces instances with those of the class that query selects, in the source's order.
  // False when the source refuses the query.
  virtual bool ExecQuery(const std::string& query, std::vector<FactInstance>& instances) = 0;
};
