// Draws the compiled-in pictures of the dialogs and the main window as PNG files: a white
// padlock, closed and open, a white cross on a red disc, and the main window's command and
// control pictures. Usage: draw_icons OUTDIR
// The pictures are ours; rerun this and commit the PNGs when a drawing changes.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

#include "tools/common/Usage.h"

namespace {

// The fill is needed because QImage leaves the pixels of a new image uninitialised.
QImage Blank(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The padlock on a 222-pixel square: a rounded body with a keyhole cut out, and a shackle
// that, when open, is lifted and swung to the right.
QImage Padlock(bool open) {
  QImage image = Blank(222);
  // Declared after the image, so it is destroyed first; a painter must not outlive the image it
  // paints on.
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor white(255, 255, 255);

  // Flat caps end each leg exactly at its last point. The closed legs run down to y = 106 while
  // the body starts at y = 100, so the later body hides the joint.
  QPen shackle_pen(white, 22, Qt::SolidLine, Qt::FlatCap);
  p.setPen(shackle_pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  if (open) {
    // The left leg sits free above the body; the right leg stays in its socket.
    shackle.moveTo(150, 106);
    shackle.lineTo(150, 62);
    shackle.arcTo(QRectF(106, 18, 88, 88), 0, 180);
    shackle.lineTo(106, 78);
  } else {
    shackle.moveTo(67, 106);
    shackle.lineTo(67, 72);
    // The arc's box is centred on (111, 72) with radius 44. It starts at 180 degrees, where the
    // left leg ended, and the negative sweep runs clockwise over the top to (155, 72), directly
    // above the right leg's end.
    shackle.arcTo(QRectF(67, 28, 88, 88), 180, -180);
    shackle.lineTo(155, 106);
  }
  p.drawPath(shackle);

  QPainterPath body;
  body.addRoundedRect(QRectF(38, 100, 146, 108), 18, 18);
  QPainterPath keyhole;
  keyhole.addEllipse(QPointF(111, 143), 14, 14);
  QPolygonF slot;
  slot << QPointF(104, 148) << QPointF(118, 148) << QPointF(123, 182) << QPointF(99, 182);
  keyhole.addPolygon(slot);
  // addPolygon leaves its outline open, so the slot is closed here.
  keyhole.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(white);
  // The keyhole is taken out of the shape rather than painted over, so those pixels stay
  // transparent and show whatever lies behind the icon.
  p.drawPath(body.subtracted(keyhole.simplified()));
  return image;
}

// A white diagonal cross on a red disc, 72 pixels square.
QImage Cancel() {
  QImage image = Blank(72);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(214, 40, 40));
  p.drawEllipse(QRectF(2, 2, 68, 68));
  // Both strokes cross at (36, 36), the disc's centre. With the round caps they reach about 23
  // pixels from it, well inside the disc's radius of 34.
  p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(23, 23), QPointF(49, 49));
  p.drawLine(QPointF(49, 23), QPointF(23, 49));
  return image;
}


// The main window's pictures: light strokes for the dark window, one accent colour.
const QColor kInk(230, 230, 230);
const QColor kAccent(42, 130, 218);
const QColor kGrey(140, 140, 140);

// An image with a painter already open on it. The painter holds the image's address, so the image
// is declared first and destroyed last. Pen widths are in grid units too: a width of 8 is 8 pixels
// on a 100-pixel canvas but 2.4 on a 30-pixel one, and on an oblong canvas strokes are thicker
// along the longer side.
struct Canvas {
  QImage image;
  QPainter p;
  Canvas(int w, int h) : image(w, h, QImage::Format_ARGB32_Premultiplied) {
    image.fill(Qt::transparent);
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Draw on a 100 x 100 grid whatever the size, so the shapes below read as percentages.
    p.scale(w / 100.0, h / 100.0);
  }
  // Closes the painter before handing out the image, so this must be the last call on a canvas.
  // The returned QImage shares its pixels by reference count and stays valid after the canvas is
  // gone.
  QImage Done() {
    p.end();
    return image;
  }
  // Sets up outlines and switches filling off, the reverse of Fill. Each replaces the whole pen
  // and brush, so the latest call decides how the next shape looks. Round caps add half the width
  // beyond each end of a line.
  void Pen(const QColor& c, double width) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
  }
  void Fill(const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
  }
};

void Note(Canvas& c, double x, double y, double scale, const QColor& colour) {
  c.Fill(colour);
  // The tilt applies to the head alone; without save and restore the stem would be turned and
  // shifted as well.
  c.p.save();
  c.p.translate(x, y);
  c.p.rotate(-20);
  c.p.drawEllipse(QRectF(-9 * scale, -6 * scale, 18 * scale, 12 * scale));
  c.p.restore();
  c.Pen(colour, 4 * scale);
  c.p.drawLine(QPointF(x + 7.5 * scale, y - 3 * scale), QPointF(x + 7.5 * scale, y - 42 * scale));
}

// The tip is the middle of the box's right edge: a box from (18, 30) to (82, 70) gives the points
// (18, 30), (82, 50) and (18, 70).
void PlayTriangle(Canvas& c, QRectF box, const QColor& colour) {
  c.Fill(colour);
  QPolygonF t;
  t << box.topLeft() << QPointF(box.right(), box.center().y()) << box.bottomLeft();
  c.p.drawPolygon(t);
}

// Three sine periods inside a half-sine envelope, so the line starts and ends flat on y and swells
// in the middle. The highest crest reaches about 0.97 of the amplitude.
void Wave(Canvas& c, double x0, double x1, double y, double amplitude, const QColor& colour) {
  c.Pen(colour, 4);
  QPainterPath path(QPointF(x0, y));
  for (double x = x0; x <= x1; x += 1) {
    // Runs from 0 to 1 across the wave; x1 must be greater than x0, or this would divide by zero.
    // The step of 1 lands on x1 when the span is a whole number.
    const double t = (x - x0) / (x1 - x0);
    // Subtracted because y grows downwards, so positive values rise.
    path.lineTo(x, y - amplitude * std::sin(t * 6 * M_PI) * std::sin(t * M_PI));
  }
  c.p.drawPath(path);
}

// The flags choose what accompanies the triangle; with neither set it stands alone. With both, the
// note is smaller and moves to the top right, since the wave takes the space below.
QImage PlayButton(bool audio, bool notes) {
  Canvas c(300, 434);
  PlayTriangle(c, QRectF(18, 30, 64, 40), kInk);
  if (audio && notes) {
    Wave(c, 10, 90, 84, 7, kAccent);
    Note(c, 75, 22, 0.45, kAccent);
  } else if (audio) {
    Wave(c, 10, 90, 84, 9, kAccent);
  } else if (notes) {
    Note(c, 72, 90, 0.55, kAccent);
  }
  return c.Done();
}

QImage Pause() {
  Canvas c(300, 434);
  c.Fill(kInk);
  c.p.drawRoundedRect(QRectF(22, 30, 20, 40), 3, 3);
  c.p.drawRoundedRect(QRectF(58, 30, 20, 40), 3, 3);
  return c.Done();
}

QImage Stop() {
  Canvas c(300, 434);
  c.Fill(kInk);
  // The canvas is taller than wide, so a square needs unequal grid sides: 56 * 3 = 168 pixels
  // across and 36 * 4.34 = about 156 down.
  c.p.drawRoundedRect(QRectF(22, 32, 56, 36), 4, 4);
  return c.Done();
}

QImage Folder() {
  Canvas c(100, 100);
  c.Fill(QColor(230, 190, 90));
  QPolygonF f;
  f << QPointF(8, 24) << QPointF(38, 24) << QPointF(46, 32) << QPointF(92, 32) << QPointF(92, 82) << QPointF(8, 82);
  c.p.drawPolygon(f);
  // The lighter front goes on after the back and covers its lower part, leaving the tab and a
  // strip of the back visible.
  c.Fill(QColor(250, 215, 120));
  QPolygonF front;
  front << QPointF(14, 42) << QPointF(98, 42) << QPointF(88, 82) << QPointF(8, 82);
  c.p.drawPolygon(front);
  return c.Done();
}

QImage SheetMusic() {
  Canvas c(100, 100);
  c.Fill(QColor(245, 245, 240));
  c.p.drawRoundedRect(QRectF(14, 6, 72, 88), 4, 4);
  c.Pen(QColor(60, 60, 60), 2);
  // The staff lines fall at y = 30, 38, 46, 54 and 62, so the two note heads below, at 54 and 46,
  // sit on lines.
  for (int i = 0; i < 5; ++i) c.p.drawLine(QPointF(20, 30 + i * 8), QPointF(80, 30 + i * 8));
  Note(c, 40, 54, 0.6, QColor(30, 30, 30));
  Note(c, 62, 46, 0.6, QColor(30, 30, 30));
  return c.Done();
}

QImage Save() {
  Canvas c(100, 100);
  c.Fill(kAccent);
  QPolygonF body;
  body << QPointF(10, 10) << QPointF(78, 10) << QPointF(90, 22) << QPointF(90, 90) << QPointF(10, 90);
  c.p.drawPolygon(body);
  c.Fill(kInk);
  c.p.drawRect(QRectF(26, 10, 40, 26));
  c.p.drawRoundedRect(QRectF(22, 52, 56, 34), 3, 3);
  // Painted last in the body's colour, so it looks like a slot cut through the light shutter.
  c.Fill(kAccent);
  c.p.drawRect(QRectF(52, 14, 9, 18));
  return c.Done();
}

QImage Gear() {
  Canvas c(100, 100);
  c.Fill(kInk);
  QPainterPath gear;
  for (int i = 0; i < 8; ++i) {
    // Each tooth is drawn around the origin and then turned and moved to the centre. Restoring
    // afterwards keeps the turns from adding up: tooth 2 stands at 90 degrees, not at 45 + 90.
    c.p.save();
    c.p.translate(50, 50);
    c.p.rotate(i * 45);
    c.p.drawRoundedRect(QRectF(-8, -46, 16, 22), 3, 3);
    c.p.restore();
  }
  QPainterPath ring;
  ring.addEllipse(QPointF(50, 50), 32, 32);
  QPainterPath hole;
  hole.addEllipse(QPointF(50, 50), 13, 13);
  // The ring's radius of 32 covers the teeth's inner ends, which start 24 from the centre. The
  // hole's radius of 13 stays clear of them and remains transparent.
  c.p.drawPath(ring.subtracted(hole));
  return c.Done();
}

QImage Arrow(bool redo) {
  Canvas c(100, 100);
  // Mirrors the grid, so x becomes 100 - x and one set of coordinates serves both arrows: the tip
  // at (8, 48) lands at (92, 48). The scale alone would put everything left of the image.
  if (redo) {
    c.p.translate(100, 0);
    c.p.scale(-1, 1);
  }
  c.Pen(kInk, 10);
  QPainterPath path(QPointF(30, 40));
  path.cubicTo(QPointF(60, 20), QPointF(95, 45), QPointF(80, 80));
  c.p.drawPath(path);
  c.Fill(kInk);
  QPolygonF head;
  head << QPointF(8, 48) << QPointF(40, 20) << QPointF(44, 58);
  c.p.drawPolygon(head);
  return c.Done();
}

QImage Printer() {
  Canvas c(100, 100);
  c.Fill(QColor(245, 245, 240));
  c.p.drawRect(QRectF(28, 8, 44, 30));
  c.Fill(kInk);
  c.p.drawRoundedRect(QRectF(8, 36, 84, 36), 6, 6);
  // The order makes the layers: the body hides the foot of the upper sheet, and this lower sheet
  // then lies over the body's front.
  c.Fill(QColor(245, 245, 240));
  c.p.drawRect(QRectF(26, 60, 48, 32));
  c.Pen(kGrey, 3);
  c.p.drawLine(QPointF(34, 72), QPointF(66, 72));
  c.p.drawLine(QPointF(34, 82), QPointF(60, 82));
  return c.Done();
}

QImage Export() {
  Canvas c(100, 100);
  c.Pen(kInk, 8);
  c.p.drawPolyline(QPolygonF() << QPointF(40, 24) << QPointF(12, 24) << QPointF(12, 88) << QPointF(76, 88) << QPointF(76, 60));
  // The shaft ends 6 units inside both outer edges of the head, so its round cap, 4 in radius,
  // does not blunt the point.
  c.p.drawLine(QPointF(44, 56), QPointF(86, 14));
  c.Fill(kInk);
  c.p.drawPolygon(QPolygonF() << QPointF(56, 8) << QPointF(92, 8) << QPointF(92, 44));
  return c.Done();
}

QImage SettingsLines() {
  Canvas c(100, 100);
  const double ys[] = {24, 50, 76};
  const double knobs[] = {66, 34, 58};
  for (int i = 0; i < 3; ++i) {
    c.Pen(kInk, 7);
    c.p.drawLine(QPointF(10, ys[i]), QPointF(90, ys[i]));
    c.Fill(kAccent);
    c.p.drawEllipse(QPointF(knobs[i], ys[i]), 10, 10);
  }
  return c.Done();
}

QImage Globe() {
  Canvas c(100, 100);
  c.Pen(kInk, 6);
  c.p.drawEllipse(QPointF(50, 50), 40, 40);
  c.p.drawEllipse(QRectF(32, 10, 36, 80));
  c.p.drawLine(QPointF(50, 10), QPointF(50, 90));
  c.p.drawLine(QPointF(10, 50), QPointF(90, 50));
  c.p.drawLine(QPointF(18, 30), QPointF(82, 30));
  c.p.drawLine(QPointF(18, 70), QPointF(82, 70));
  return c.Done();
}

QImage Loop() {
  Canvas c(100, 100);
  c.Pen(kInk, 9);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This one
  // runs from 30 to 300 degrees, leaving a quarter open at the lower right, with the arrowhead at
  // the 30-degree end.
  c.p.drawArc(QRectF(14, 14, 72, 72), 30 * 16, 270 * 16);
  c.Fill(kInk);
  c.p.drawPolygon(QPolygonF() << QPointF(64, 6) << QPointF(94, 26) << QPointF(62, 38));
  return c.Done();
}

QImage PlaybackLine() {
  Canvas c(30, 30);
  c.Pen(kAccent, 8);
  c.p.drawLine(QPointF(50, 28), QPointF(50, 96));
  c.Fill(kAccent);
  c.p.drawPolygon(QPolygonF() << QPointF(20, 4) << QPointF(80, 4) << QPointF(50, 34));
  return c.Done();
}

QImage Speed() {
  Canvas c(100, 100);
  c.Pen(kInk, 8);
  // The box is centred on (50, 58), the point where the needle starts and the hub sits. The hub is
  // drawn last to cover the needle's end.
  c.p.drawArc(QRectF(10, 18, 80, 80), 0, 180 * 16);
  c.Pen(kAccent, 8);
  c.p.drawLine(QPointF(50, 58), QPointF(28, 38));
  c.Fill(kInk);
  c.p.drawEllipse(QPointF(50, 58), 8, 8);
  return c.Done();
}

QImage Speaker(bool note) {
  Canvas c(100, 100);
  c.Fill(kInk);
  c.p.drawPolygon(QPolygonF() << QPointF(8, 38) << QPointF(26, 38) << QPointF(50, 16) << QPointF(50, 84) << QPointF(26, 62)
                              << QPointF(8, 62));
  if (note) {
    Note(c, 74, 72, 0.7, kAccent);
  } else {
    c.Pen(kInk, 6);
    // From -50 to +50 degrees, so both arcs are symmetrical about the horizontal through the
    // cone's middle.
    c.p.drawArc(QRectF(40, 30, 30, 40), -50 * 16, 100 * 16);
    c.p.drawArc(QRectF(40, 16, 50, 68), -50 * 16, 100 * 16);
  }
  return c.Done();
}

QImage Zoom(bool vertical, int size) {
  Canvas c(size, size);
  // Turns the finished layout a quarter clockwise, sending (x, y) to (100 - y, x): the arrow along
  // y = 30 becomes a vertical one at x = 70. Without the shift by 100 it would fall outside the
  // left edge.
  if (vertical) {
    c.p.translate(100, 0);
    c.p.rotate(90);
  }
  c.Pen(kInk, 6);
  c.p.drawLine(QPointF(6, 30), QPointF(94, 30));
  c.Fill(kInk);
  c.p.drawPolygon(QPolygonF() << QPointF(2, 30) << QPointF(16, 20) << QPointF(16, 40));
  c.p.drawPolygon(QPolygonF() << QPointF(98, 30) << QPointF(84, 20) << QPointF(84, 40));
  c.Pen(kAccent, 7);
  c.p.drawEllipse(QPointF(44, 64), 18, 18);
  c.p.drawLine(QPointF(57, 77), QPointF(76, 96));
  return c.Done();
}

QImage NoteRectangle(bool hollow) {
  Canvas c(100, 100);
  if (hollow) {
    // The stroke straddles the rectangle's edge, so the hollow form reaches 4 units further out on
    // each side than the filled one.
    c.Pen(QColor(230, 170, 60), 8);
  } else {
    c.Fill(QColor(80, 200, 110));
  }
  c.p.drawRoundedRect(QRectF(8, 32, 84, 36), 8, 8);
  return c.Done();
}

QImage Selection() {
  Canvas c(100, 100);
  // Set directly on the painter because this shape needs an outline and a filling at once, and Pen
  // and Fill each switch one of them off. The alpha of 60 out of 255 lets about three quarters of
  // the background through.
  QPen pen(kAccent, 8, Qt::DashLine);
  c.p.setPen(pen);
  c.p.setBrush(QColor(42, 130, 218, 60));
  c.p.drawRect(QRectF(10, 10, 80, 80));
  return c.Done();
}

QImage Menu() {
  Canvas c(100, 100);
  c.Pen(kInk, 10);
  for (int y : {26, 50, 74}) c.p.drawLine(QPointF(16, y), QPointF(84, y));
  return c.Done();
}

// Three vertical bars on a transparent ground, the first blue and the others grey.
QImage MeasureLines() {
  Canvas c(223, 223);
  c.Fill(kAccent);
  c.p.drawRect(QRectF(16, 8, 10, 84));
  c.Fill(kGrey);
  c.p.drawRect(QRectF(46, 8, 7, 84));
  c.p.drawRect(QRectF(76, 8, 7, 84));
  return c.Done();
}

QImage Triplets(bool enabled) {
  Canvas c(100, 100);
  const QColor colour = enabled ? kInk : QColor(110, 110, 110);
  for (int i = 0; i < 3; ++i) Note(c, 22 + i * 26, 82, 0.55, colour);
  c.Pen(colour, 4);
  c.p.drawPolyline(QPolygonF() << QPointF(14, 26) << QPointF(14, 18) << QPointF(86, 18) << QPointF(86, 26));
  // Text needs a running QGuiApplication, so this picture can only be drawn after main has built
  // one. The pixel size is scaled with the grid like any other length.
  QFont font;
  font.setPixelSize(22);
  font.setBold(true);
  c.p.setFont(font);
  c.p.setPen(colour);
  c.p.fillRect(QRectF(40, 6, 20, 24), Qt::transparent);
  c.p.drawText(QRectF(38, 0, 24, 26), Qt::AlignCenter, QStringLiteral("3"));
  return c.Done();
}

QImage NoteOpacity() {
  Canvas c(100, 100);
  c.Fill(QColor(80, 200, 110));
  c.p.drawRoundedRect(QRectF(8, 32, 42, 36), 8, 8);
  c.Fill(QColor(80, 200, 110, 90));
  c.p.drawRoundedRect(QRectF(50, 32, 42, 36), 8, 8);
  return c.Done();
}

QImage GlowingNote() {
  Canvas c(100, 100);
  // The gradient fades to full transparency at radius 40, the same as the ellipse below, so the
  // glow shows no rim.
  QRadialGradient glow(QPointF(40, 70), 40);
  glow.setColorAt(0, QColor(120, 180, 255, 140));
  glow.setColorAt(1, QColor(120, 180, 255, 0));
  c.p.setPen(Qt::NoPen);
  c.p.setBrush(glow);
  c.p.drawEllipse(QPointF(40, 70), 40, 40);
  Note(c, 40, 76, 1.6, kInk);
  return c.Done();
}

QImage Check() {
  Canvas c(64, 64);
  c.Pen(QColor(70, 190, 90), 14);
  c.p.drawPolyline(QPolygonF() << QPointF(14, 52) << QPointF(40, 78) << QPointF(88, 22));
  return c.Done();
}

QImage StaffLines() {
  Canvas c(100, 100);
  c.Pen(kInk, 5);
  for (int i = 0; i < 5; ++i) c.p.drawLine(QPointF(8, 18 + i * 16), QPointF(92, 18 + i * 16));
  return c.Done();
}

// Lines at the first harmonics of a low note: the gaps shrink as the pitch rises.
QImage HarmonicLines() {
  Canvas c(100, 100);
  c.Pen(kAccent, 5);
  for (int h = 1; h <= 6; ++h) {
    // Places harmonic h by the logarithm of its frequency ratio: h = 1 gives 94, h = 2 about 63, h
    // = 3 about 45 and h = 6 exactly 14.
    const double y = 94 - 80 * std::log2(double(h)) / std::log2(6.0);
    c.p.drawLine(QPointF(10, y), QPointF(90, y));
  }
  return c.Done();
}

QImage SpectrogramPicture() {
  Canvas c(100, 100);
  for (int x = 0; x < 10; ++x) {
    for (int y = 0; y < 10; ++y) {
      // A bell curve down each column, peaking at row 6 - 2 * sin(0.8 * x), which makes the bright
      // band wander. In column 0, row 6 gives 1 and row 4 gives about 0.37.
      const double level = std::exp(-std::pow((y - 6 + std::sin(x * 0.8) * 2) / 2.0, 2));
      // The level stays between 0 and 1, so hue and brightness keep within the range fromHsvF
      // accepts: 0 is dark blue, 1 is full red.
      c.Fill(QColor::fromHsvF(0.66 - 0.66 * level, 0.9, 0.3 + 0.7 * level));
      c.p.drawRect(QRectF(6 + x * 8.8, 6 + y * 8.8, 8.8, 8.8));
    }
  }
  return c.Done();
}

QImage Sun() {
  Canvas c(100, 100);
  const QColor yellow(250, 205, 70);
  c.Fill(yellow);
  c.p.drawEllipse(QPointF(50, 50), 20, 20);
  c.Pen(yellow, 8);
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    // The rays start 30 from the centre; less the cap of 4, that leaves a gap of 6 around the disc
    // of radius 20.
    c.p.drawLine(QPointF(50 + 30 * std::cos(a), 50 + 30 * std::sin(a)), QPointF(50 + 44 * std::cos(a), 50 + 44 * std::sin(a)));
  }
  return c.Done();
}

}  // namespace

// The main window's icon: a pale sheet with two notes over a blue sound wave.
QImage WindowIcon() {
  Canvas c(128, 128);
  c.Fill(kAccent);
  c.p.drawRoundedRect(QRectF(3, 3, 94, 94), 17, 17);
  c.Fill(QColor(245, 245, 240));
  c.p.drawRoundedRect(QRectF(17, 11, 66, 58), 5, 5);
  c.Pen(QColor(60, 60, 60), 2);
  for (int i = 0; i < 5; ++i) c.p.drawLine(QPointF(23, 27 + i * 7), QPointF(77, 27 + i * 7));
  Note(c, 39, 50, 0.6, QColor(30, 30, 30));
  Note(c, 60, 43, 0.6, QColor(30, 30, 30));
  // The crests rise to about y = 76, so the wave stays below the sheet, which ends at 69.
  Wave(c, 12, 88, 83, 7, QColor(255, 255, 255));
  return c.Done();
}

// The contribute button's picture: an arrow rising out of an open tray.
QImage Upload() {
  Canvas c(100, 100);
  c.Pen(kInk, 8);
  c.p.drawPolyline(QPolygonF() << QPointF(12, 60) << QPointF(12, 88) << QPointF(88, 88) << QPointF(88, 60));
  c.p.drawLine(QPointF(50, 70), QPointF(50, 30));
  c.Fill(kInk);
  c.p.drawPolygon(QPolygonF() << QPointF(28, 36) << QPointF(50, 8) << QPointF(72, 36));
  return c.Done();
}

// Qt 5.15 converts a picture of 128 KiB or more on its thread pool, and its pool's semaphore
// can still be written to after the converting call has returned: now and then a write into
// the caller's finished stack frame. So every picture is shrunk below that before it is saved.
QImage SmallEnough(const QImage& image) {
  // Four bytes to a pixel, which gives 32768 pixels; an image must stay under this count, not just
  // reach it.
  const qint64 limit_pixels = 128 * 1024 / 4;
  // Widened before multiplying, so a large image cannot overflow int.
  const qint64 pixels = qint64(image.width()) * image.height();
  if (pixels < limit_pixels) return image;
  // The area shrinks with the square of the scale, hence the root. For 300 x 434, 130200 pixels,
  // it is about 0.502; truncating the sides gives 150 x 217, or 32550 pixels. Rounding up instead
  // could pass the limit.
  const double scale = std::sqrt(double(limit_pixels - 1) / double(pixels));
  return image.scaled(int(image.width() * scale), int(image.height() * scale), Qt::KeepAspectRatio,
                      Qt::SmoothTransformation);
}

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: draw_icons OUTDIR\n"
        "Draws the compiled-in button and window pictures as PNG files into OUTDIR\n"
        "(resources/images/ of the checkout), making the folder when it is missing.\n");
  }
  // Drawing needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Reads the platform variable while it is being constructed, so the default has to be set before
  // this line. It also takes the arguments Qt recognises out of argc and argv, which is why the
  // count is checked only afterwards.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icons OUTDIR\n");
    // Status 2 means wrong arguments; a folder or picture that cannot be written ends with 1.
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates missing parent folders.
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create folder %s\n", argv[1]);
    return 1;
  }
  // Every picture is drawn while this table is being built, before the first file is written, so
  // the application object must already exist here. A new picture needs only another row.
  const struct {
    const char* name;
    QImage image;
  } icons[] = {{"lock_icon.png", Padlock(false)},
               {"unlock_icon.png", Padlock(true)},
               {"cancel_icon.png", Cancel()},
               {"open_icon.png", Folder()},
               {"sheet_music_icon.png", SheetMusic()},
               {"save_icon.png", Save()},
               {"settings_gear.png", Gear()},
               {"undo_arrow.png", Arrow(false)},
               {"redo_arrow.png", Arrow(true)},
               {"print.png", Printer()},
               {"export_icon.png", Export()},
               {"settings_lines.png", SettingsLines()},
               {"languages_icon.png", Globe()},
               {"play_audio.png", PlayButton(true, false)},
               {"play_notes.png", PlayButton(false, true)},
               {"play_audio_notes.png", PlayButton(true, true)},
               {"pause_icon.png", Pause()},
               {"stop_icon.png", Stop()},
               {"loop_icon.png", Loop()},
               {"playback_icon.png", PlaybackLine()},
               {"slow_icon.png", Speed()},
               {"audio_volume_icon.png", Speaker(false)},
               {"note_volume_icon.png", Speaker(true)},
               {"vertical_with_zoom.png", Zoom(true, 200)},
               {"horizontal_with_zoom.png", Zoom(false, 100)},
               {"note_rectangle.png", NoteRectangle(false)},
               {"candidate_icon.png", NoteRectangle(true)},
               {"selection_icon.png", Selection()},
               {"menu_button.png", Menu()},
               {"measure_lines.png", MeasureLines()},
               {"triplets.png", Triplets(true)},
               {"triplets_disabled.png", Triplets(false)},
               {"note_opacity_icon.png", NoteOpacity()},
               {"glowing_note.png", GlowingNote()},
               {"check.png", Check()},
               {"staff_lines_icon.png", StaffLines()},
               {"harmonic_lines_icon.png", HarmonicLines()},
               {"spectrogram_icon.png", SpectrogramPicture()},
               {"sun_icon.png", Sun()},
               {"window_icon.png", WindowIcon()},
               {"upload.png", Upload()}};
  for (const auto& icon : icons) {
    const QString path = out.filePath(QString::fromLatin1(icon.name));
    // The first failure ends the run; pictures saved before it stay in the folder.
    if (!SmallEnough(icon.image).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
