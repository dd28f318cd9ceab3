#include "net/facts/FactQueryRunner.h"

#include <QString>

FactValue FactValue::Text(std::u16string text) {
  FactValue value;
  value.kind = Kind::kText;
  value.text = std::move(text);
  return value;
}

FactValue FactValue::Int32(int32_t number) {
  FactValue value;
  value.kind = Kind::kInt32;
  value.number = number;
  return value;
}

namespace {

// UTF-8 of UTF-16 text, an unpaired surrogate standing as U+FFFD.
std::string Utf8Of(const std::u16string& text) {
  auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  std::u16string clean(text);
  for (size_t i = 0; i < clean.size(); ++i) {
    if (high(clean[i]) && i + 1 < clean.size() && low(clean[i + 1])) {
      ++i;
    } else if (high(clean[i]) || low(clean[i])) {
      clean[i] = 0xFFFD;
    }
  }
  return QString::fromUtf16(clean.data(), int(clean.size())).toStdString();
}

}  // namespace

std::string FactValueText(const FactValue& value) {
  switch (value.kind) {
    case FactValue::Kind::kText:
      return Utf8Of(value.text);
    case FactValue::Kind::kInt32:
      return IntToString(value.number);
    case FactValue::Kind::kOther:
      break;
  }
  return std::string();
}

std::string TrimAsciiWhiteSpace(const std::string& text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t first = 0;
  size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

void RunFactQueries(FactSource& source, const std::vector<WmiQuery>& queries, std::string& os_name,
                    const std::string& os_suffix) {
  if (!source.Connect()) return;
  for (const WmiQuery& query : queries) {
    std::vector<FactInstance> instances;
    if (!source.ExecQuery(query.query, instances)) return;
    for (const FactInstance& instance : instances) {
      for (const WmiProperty& binding : query.properties) {
        const auto found = instance.properties.find(binding.name);
        if (found == instance.properties.end() || !binding.target) continue;
        const std::string text = TrimAsciiWhiteSpace(FactValueText(found->second));
        if (binding.target->empty()) *binding.target = text;
      }
    }
  }
  os_name += os_suffix;
}
