#include "app/manager/ScreenFitText.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

// A message box wraps a long text at half the screen's width, at most 500 pixels; its icon
// and margins take some of that.
int TextWidth(const QRect& screen) { return std::max(120, std::min(screen.width() / 2, 500) - 80); }

// A word the box cannot wrap widens it; only one wider than the screen is broken (a file's
// path shown whole can still be copied whole).
int WordWidth(const QRect& screen) { return std::max(120, screen.width() - 160); }

// What the title, the margins and the buttons take of the screen's height.
int ReservedHeight(const QFontMetrics& metrics) { return std::max(200, 10 * metrics.lineSpacing()); }

bool IsBreak(QChar c) { return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; }

// Breaks every run without white space where it grows wider than width.
QString BreakLongWords(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  out.reserve(text.size());
  int run_width = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isSpace()) {
      run_width = 0;
      out += c;
      continue;
    }
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    const QString character = pair ? text.mid(i, 2) : QString(c);
    const int advance = metrics.horizontalAdvance(character);
    if (run_width > 0 && run_width + advance > width) {
      out += QLatin1Char('\n');
      run_width = 0;
    }
    run_width += advance;
    out += character;
    if (pair) ++i;
  }
  return out;
}

int HeightOf(const QString& text, const QFontMetrics& metrics, int width) {
  return metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, text).height();
}

}  // namespace

QString ScreenFitText(const QString& text, const QFont& font, const QRect& screen, const QString& cut_note) {
  const QFontMetrics metrics(font);
  const int width = TextWidth(screen);
  const int room = std::max(metrics.lineSpacing() * 3, screen.height() - ReservedHeight(metrics));
  const QString broken = BreakLongWords(text, metrics, WordWidth(screen));
  if (HeightOf(broken, metrics, width) <= room) return broken.size() == text.size() ? text : broken;

  // The longest beginning that fits with the note below it.
  const auto fits = [&](int n) {
    return HeightOf(broken.left(n) + QLatin1Char('\n') + cut_note, metrics, width) <= room;
  };
  int low = 0;
  int high = broken.size();
  while (low < high) {
    const int middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  int end = low;
  // A line's end close before the cut reads better than a line cut short.
  for (int i = end; i > end * 3 / 4 && i > 0; --i) {
    if (IsBreak(broken.at(i - 1))) {
      end = i;
      break;
    }
  }
  if (end > 0 && broken.at(end - 1).isHighSurrogate()) --end;
  while (end > 0 && (IsBreak(broken.at(end - 1)) || broken.at(end - 1).isSpace())) --end;
  return broken.left(end) + QLatin1Char('\n') + cut_note;
}
