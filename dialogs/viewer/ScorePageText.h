#pragma once
// The sheet-music page as the viewer hands it to its web view: the page file's text with the
// score's address in place of its placeholder. Pure functions, any thread.
#include <QString>

// The placeholder that the page carries wherever it needs the score's address.
inline const char kScorePlaceholder[] = "PARAM_XML_INPUT_PATH";

// `text` written so that it stands for itself inside a double-quoted script string in an
// HTML script element: quotes, backslashes, markup characters and line breaks become
// escapes, everything else (spaces, letters of any script) stays as it is. A file name can
// then neither end the string nor the script element around it.
QString ScriptStringText(const QString& text);

// The file address of `xml_path` as the page gets it: Qt's default (pretty-decoded) form of
// its file URL.
QString ScoreUrlText(const QString& xml_path);

// `page_text` with every placeholder (case as written) replaced by the escaped address.
QString ScorePageText(const QString& page_text, const QString& xml_path);
