#pragma once
#include <QString>

namespace xml {

// Makes a text safe inside XML character data or a double-quoted attribute value:
// "&", "<", ">" and '"' become entity references, and characters that XML 1.0 cannot
// hold at all (control characters other than tab, line feed and carriage return,
// unpaired surrogates, U+FFFE and U+FFFF) are dropped.
QString EscapeText(const QString& text);

}  // namespace xml
