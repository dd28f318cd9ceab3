#pragma once
// The text of a message box as the screen can hold it. A box grows with its text: a word
// wider than the box runs it off the screen sideways, and many lines push its buttons off
// the bottom. Main thread only (it measures with the font).
#include <QFont>
#include <QRect>
#include <QString>

// text with every word wider than the screen broken where it reaches the screen's edge, then cut
// (at a line's end where one is near, never inside a surrogate pair) so that its lines and
// cut_note below them fit a box on screen, the room of the box's buttons and margins kept
// free. A text that fits comes back as it is.
QString ScreenFitText(const QString& text, const QFont& font, const QRect& screen, const QString& cut_note);
