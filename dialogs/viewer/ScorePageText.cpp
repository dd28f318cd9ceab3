/*
 * Turns a local score path into a file URL, escapes that URL for a script string and puts it into
 * the page's text.
 */
#include "dialogs/viewer/ScorePageText.h"

#include <QUrl>

QString ScriptStringText(const QString& text) {
  QString out;
  out.reserve(text.size() + 16);
  // A letter outside the 16-bit range arrives as two surrogate halves; neither matches a case, so
  // both are copied in order and the letter survives.
  for (const QChar c : text) {
    const ushort u = c.unicode();
    switch (u) {
      case '"': out += QStringLiteral("\\\""); break;
      case '\'': out += QStringLiteral("\\'"); break;
      case '\\': out += QStringLiteral("\\\\"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      default:
        // "<" and ">" could close the script element, "&" start markup; control characters
        // and the two line separators would end the string in a script.
        if (u == '<' || u == '>' || u == '&' || u < 0x20 || u == 0x7F || u == 0x2028 || u == 0x2029) {
          out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
          out += c;
        }
    }
  }
  return out;
}

QString ScoreUrlText(const QString& xml_path) { return QUrl::fromLocalFile(xml_path).toString(); }

QString ScorePageText(const QString& page_text, const QString& xml_path) {
  QString text = page_text;
  // Plain text replacement, not a pattern, so the backslashes of the escapes go in literally.
  text.replace(QLatin1String(kScorePlaceholder), ScriptStringText(ScoreUrlText(xml_path)),
               Qt::CaseSensitive);
  return text;
}
