// Draws the button icons of the dialogs as PNG files: a white padlock, closed and open, on a
// transparent ground, and a white cross on a red disc. Usage: draw_icons OUTDIR
// The pictures are ours; rerun this and commit the PNGs when a drawing changes.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage Blank(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The padlock on a 222-pixel square: a rounded body with a keyhole cut out, and a shackle
// that, when open, is lifted and swung to the right.
QImage Padlock(bool open) {
  QImage image = Blank(222);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor white(255, 255, 255);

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
  keyhole.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(white);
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
  p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(23, 23), QPointF(49, 49));
  p.drawLine(QPointF(49, 23), QPointF(23, 49));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_icons OUTDIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create folder %s\n", argv[1]);
    return 1;
  }
  const struct {
    const char* name;
    QImage image;
  } icons[] = {{"lock_icon.png", Padlock(false)},
               {"unlock_icon.png", Padlock(true)},
               {"cancel_icon.png", Cancel()}};
  for (const auto& icon : icons) {
    const QString path = out.filePath(QString::fromLatin1(icon.name));
    if (!icon.image.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
