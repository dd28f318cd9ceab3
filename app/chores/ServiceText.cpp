#include "app/chores/ServiceText.h"

#include <QString>

namespace {

constexpr int kMaxShownChars = 2000;

}  // namespace

std::string BoundedServiceText(const std::string& text, const std::string& cut_note) {
  // Each character takes at most 4 bytes, so a longer text holds more than can be shown.
  constexpr size_t kMaxReadBytes = 4 * kMaxShownChars + 4;
  const bool longer = text.size() > kMaxReadBytes;
  const QString head = QString::fromUtf8(text.data(), int(longer ? kMaxReadBytes : text.size()));
  if (head.size() <= kMaxShownChars && !longer) return text;
  int end = kMaxShownChars;
  if (head.at(end - 1).isHighSurrogate()) --end;
  return head.left(end).toStdString() + "\n" + cut_note;
}
