/*
 * Picks the flat and sharp texts through a glyph test that the other two constructors supply from
 * font metrics. Each sign is tested separately, so a font that has only one of them gives a mixed
 * pair.
 */
#include "model/pitch/AccidentalSymbols.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

namespace {
constexpr char16_t kFlatSign = 0x266D;
constexpr char16_t kSharpSign = 0x266F;
}  // namespace

AccidentalSymbols::AccidentalSymbols(const std::function<bool(QChar)>& has_glyph) {
  // A failed test leaves the default letter from the member initializer.
  if (has_glyph(QChar(kFlatSign))) flat = QString(QChar(kFlatSign)).toStdString();
  if (has_glyph(QChar(kSharpSign))) sharp = QString(QChar(kSharpSign)).toStdString();
}

AccidentalSymbols::AccidentalSymbols(const QFont& font)
    : AccidentalSymbols([metrics = QFontMetrics(font)](QChar c) { return metrics.inFont(c); }) {}

AccidentalSymbols::AccidentalSymbols()
    : AccidentalSymbols([](QChar c) {
        // Font metrics need a GUI application; without one keep the plain letters.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
        return QFontMetrics(QGuiApplication::font()).inFont(c);
      }) {}
