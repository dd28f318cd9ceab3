/*
 * Builds the page by text substitution on copies of the arguments, script first and score second,
 * so a placeholder inside the script is filled too.
 */
#include "window/core/BrowserSheetMusicPage.h"

QString HtmlEscapedText(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + text.size() / 8);
  // Each character is looked at once, so the & of an inserted reference is not escaped again: "<b"
  // becomes "&lt;b".
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&': escaped += QLatin1String("&amp;"); break;
      case '<': escaped += QLatin1String("&lt;"); break;
      case '>': escaped += QLatin1String("&gt;"); break;
      case '"': escaped += QLatin1String("&quot;"); break;
      case '\'': escaped += QLatin1String("&#39;"); break;
      default: escaped += c;
    }
  }
  return escaped;
}

QString BrowserSheetMusicPage(const QString& page_template, const QString& script, const QString& score) {
  // A "</script" inside the script text would end the inline element early; "<\/" means the
  // same to the script.
  QString inline_script = script;
  // Any letter case matches but the replacement is fixed: "</SCRIPT>" becomes "<\/script>".
  inline_script.replace(QLatin1String("</script"), QLatin1String("<\\/script"), Qt::CaseInsensitive);
  QString page = page_template;
  page.replace(QLatin1String(kBrowserScriptElement), QStringLiteral("<script>") + inline_script + QStringLiteral("</script>"),
               Qt::CaseSensitive);
  page.replace(QLatin1String(kBrowserScorePlaceholder), HtmlEscapedText(score), Qt::CaseSensitive);
  return page;
}
