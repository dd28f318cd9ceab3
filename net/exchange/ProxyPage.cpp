/*
 * Reads away the body of a proxy's 407 so that the connection can be used again, keeping none of
 * its text. A Page is made by OfLength or Chunked, and Take then moves it through its stages with
 * whatever bytes have come. Take returns how many it used; the caller drops those and gives the
 * rest again with what follows, as an unfinished line is not stored. Both a page over kMaxBytes
 * and a garbled one end in kFault.
 */
#include "net/exchange/ProxyPage.h"

#include <algorithm>

namespace proxy_page {

namespace {

// A chunk's size line or a trailer is short; a longer one is no proxy's.
constexpr int kMaxLineBytes = 4096;

bool HexDigits(const QByteArray& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// A page that breaks the chunked form.
QString Garbled() { return QStringLiteral("Error communicating with HTTP proxy"); }

QString TooLong() { return QStringLiteral("The proxy's 407 page is longer than %1 bytes").arg(kMaxBytes); }

}  // namespace

Page Page::OfLength(qint64 length) {
  Page page;
  page.left_ = length;
  // Refused on the announced length alone, before any of the body is read.
  if (length > kMaxBytes) {
    page.Fail(TooLong());
  } else if (length <= 0) {
    page.stage_ = Stage::kDone;
  }
  return page;
}

Page Page::Chunked() {
  Page page;
  page.chunked_ = true;
  page.stage_ = Stage::kSize;
  return page;
}

void Page::Fail(const QString& why) {
  stage_ = Stage::kFault;
  fault_ = why;
}

bool Page::Line(const QByteArray& sent, int at, QByteArray& line, int& taken) {
  const int end = sent.indexOf('\n', at);
  // False means either that the line is not complete yet or that it is too long, and only the
  // second sets the fault. 4095 bytes before the newline pass, 4096 do not, and as many waiting
  // without a newline fail too.
  if (end < 0 || end - at >= kMaxLineBytes) {
    if (end >= 0 || sent.size() - at >= kMaxLineBytes) {
      Fail(Garbled());
    }
    return false;
  }
  line = sent.mid(at, end - at);
  if (line.endsWith('\r')) line.chop(1);
  taken = end - at + 1;
  return true;
}

// In one call, 5\r\nhello\r\n0\r\n\r\n passes through size, data, data end, size and trailer to
// done, and 15 is returned. Bytes behind the page's end are not taken.
qint64 Page::Take(const QByteArray& sent) {
  int at = 0;
  while (stage_ != Stage::kDone && stage_ != Stage::kFault) {
    const int before = at;
    QByteArray line;
    int taken = 0;
    switch (stage_) {
      case Stage::kData: {
        const qint64 part = std::min<qint64>(left_, sent.size() - at);
        // Something is still left of the body here, so a part of 0 means that the bytes given are
        // used up.
        if (part == 0) return at;
        at += int(part);
        left_ -= part;
        if (left_ == 0) stage_ = chunked_ ? Stage::kDataEnd : Stage::kDone;
        break;
      }
      case Stage::kSize: {
        if (!Line(sent, at, line, taken)) return at;
        at += taken;
        const int extension = line.indexOf(';');
        QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
        while (digits.size() > 1 && digits[0] == '0') digits.remove(0, 1);
        // More digits than the bound has would overflow: such a page is too long anyway.
        const qint64 size = digits.size() <= 8 ? digits.toLongLong(nullptr, 16) : kMaxBytes + 1;
        // The number parser would also take a sign, so the digits are checked before size is used.
        // 0000001A has become 1A by now, which is 26.
        if (!HexDigits(digits)) {
          Fail(Garbled());
        } else if (size > kMaxBytes) {
          Fail(TooLong());
        } else if (size == 0) {
          stage_ = Stage::kTrailer;
        } else {
          left_ = size;
          stage_ = Stage::kData;
        }
        break;
      }
      case Stage::kDataEnd:
        if (!Line(sent, at, line, taken)) return at;
        at += taken;
        // A chunk's data is followed by a line end of its own; anything else there means the size
        // was wrong.
        if (line.isEmpty()) {
          stage_ = Stage::kSize;
        } else {
          Fail(Garbled());
        }
        break;
      case Stage::kTrailer:
        if (!Line(sent, at, line, taken)) return at;
        at += taken;
        if (line.isEmpty()) stage_ = Stage::kDone;
        break;
      case Stage::kDone:
      case Stage::kFault:
        break;
    }
    // Size lines and trailers count as well, so a page of many tiny chunks or endless trailers
    // also meets the limit. The returns above lose nothing, as they leave before the position has
    // moved.
    taken_ += at - before;
    if (taken_ > kMaxBytes && stage_ != Stage::kFault) {
      Fail(TooLong());
    }
  }
  return at;
}

}  // namespace proxy_page
