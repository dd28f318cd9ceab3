// Draws the editor's pictures into a folder: make_editor_images OUT_DIR (offscreen works).
// candidate_note.png: 89 x 156 with alpha, a pale blue quarter note with a dark grey
// outline and a question mark in its head, the head at the bottom and the stem on the right.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "tools/common/Usage.h"

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: make_editor_images OUT_DIR\n"
        "Draws the editor's compiled-in pictures (candidate_note.png) into the folder OUT_DIR\n"
        "(resources/images/ of the checkout).\n");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_editor_images OUT_DIR\n");
    return 2;
  }
  QImage image(89, 156, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill(188, 220, 255), outline(58, 58, 58);
  QPainterPath note;
  note.addRect(73, 5, 10, 116);
  QPainterPath head;
  head.addEllipse(QPointF(0, 0), 36, 24);
  QTransform tilt;
  tilt.translate(44, 124);
  tilt.rotate(-22);
  note = note.united(tilt.map(head));
  p.setPen(QPen(outline, 4));
  p.setBrush(fill);
  p.drawPath(note);
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(34);
  p.setFont(font);
  p.setPen(QColor(30, 30, 30));
  p.drawText(QRectF(8, 100, 72, 48), Qt::AlignCenter, QStringLiteral("?"));
  p.end();
  const QString path = QString::fromLocal8Bit(argv[1]) + "/candidate_note.png";
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  return 0;
}
