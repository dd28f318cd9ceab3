#include "app/log/LogLine.h"

#include <QStringList>
#include <array>

namespace logline {
namespace {

constexpr std::array<int, 5> kRotation = {3, 5, 1, 6, 2};  // bits, by byte position mod 5

uint8_t RotateLeft(uint8_t b, int n) { return static_cast<uint8_t>((b << n) | (b >> (8 - n))); }
uint8_t RotateRight(uint8_t b, int n) { return static_cast<uint8_t>((b >> n) | (b << (8 - n))); }

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Lenient Base64: characters outside the alphabet are skipped, a trailing partial group
// gives the whole bytes it completes.
QByteArray DecodeBase64Leniently(const QByteArray& text) {
  QByteArray out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = Base64Value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.append(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

}  // namespace

QString PlainLine(qint64 ms_since_epoch, const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return QString::number(ms_since_epoch) + QStringLiteral(": ") + escaped;
}

QByteArray EncodeLine(const QString& plain_line) {
  QByteArray bytes = plain_line.toUtf8();
  for (int i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(RotateLeft(static_cast<uint8_t>(bytes[i]), kRotation[i % 5]));
  }
  return bytes.toBase64() + '\n';
}

QString DecodeLastLine(const QString& log_text) {
  const QStringList parts = log_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  const QString last = parts.isEmpty() ? log_text : parts.last();
  QByteArray bytes = DecodeBase64Leniently(last.toUtf8());
  for (int i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(RotateRight(static_cast<uint8_t>(bytes[i]), kRotation[i % 5]));
  }
  return QString::fromUtf8(bytes);
}

}  // namespace logline
