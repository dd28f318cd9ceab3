/*
 * Copies a text one UTF-16 unit at a time, replacing markup characters and dropping what XML 1.0
 * forbids. Running it twice spoils a text, because the ampersand of each entity is replaced again.
 */
#include "formats/xml/XmlEscape.h"

namespace xml {

namespace {
bool IsAllowedControl(ushort code) { return code == 0x09 || code == 0x0A || code == 0x0D; }
}  // namespace

QString EscapeText(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const ushort code = c.unicode();
    // A complete pair is copied whole, and the increment skips its second unit. This must come
    // before the next check, which drops any surrogate still left.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      escaped += c;
      escaped += text.at(++i);
      continue;
    }
    if (c.isSurrogate() || code == 0xFFFE || code == 0xFFFF) continue;
    if (code < 0x20 && !IsAllowedControl(code)) continue;
    switch (code) {
      case '&': escaped += QLatin1String("&amp;"); break;
      case '<': escaped += QLatin1String("&lt;"); break;
      case '>': escaped += QLatin1String("&gt;"); break;
      case '"': escaped += QLatin1String("&quot;"); break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace xml
