#pragma once
// The log file's line format: "<ms since epoch>: <text>" with line feeds written as "\n",
// each UTF-8 byte rotated by a fixed five-step schedule, then Base64. Lines stand alone, so
// the last line of a crashed run can be read back without the rest.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace logline {

// The plain line for an entry written at `ms_since_epoch`.
QString PlainLine(qint64 ms_since_epoch, const QString& text);
// The file line for a plain line: scrambled, Base64, with its line feed.
QByteArray EncodeLine(const QString& plain_line);
// The plain line of the last non-empty line of a log text; never fails (damaged input
// decodes to whatever its Base64 characters give, with replacement characters).
QString DecodeLastLine(const QString& log_text);

}  // namespace logline
