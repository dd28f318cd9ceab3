#pragma once
// The self-contained sheet-music page for the desktop's browser: the viewer folder's
// template with the score-rendering script inlined and the score's text put in place of its
// placeholder. Pure functions, any thread.
#include <QString>

// The template's element that loads the script from beside the page.
inline const char kBrowserScriptElement[] = "<script src=\"opensheetmusicdisplay.min.js\"></script>";
// Where the template wants the score's text.
inline const char kBrowserScorePlaceholder[] = "XML_INPUT_FILE";
inline const char kBrowserPageTemplate[] = "index_inline_script.html";
inline const char kBrowserPageScript[] = "opensheetmusicdisplay.min.js";
inline const char kBrowserPageFile[] = "browser_sheet_music.html";

// The text as HTML element content that shows it unchanged (& < > " ' as references): a
// score can then neither end the element that holds it nor add markup of its own, and the
// page's script reads it back exactly with textContent.
QString HtmlEscapedText(const QString& text);

// Every script element (exact, case-sensitive) replaced by the script inline, then every
// placeholder over the whole page by the escaped score. Text put in by a replacement is not
// searched again.
QString BrowserSheetMusicPage(const QString& page_template, const QString& script, const QString& score);
