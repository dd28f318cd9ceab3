// The note item on its own: group colours, fill, outline and the fitted, turned label, read
// from what it hands a painter (a recording paint device) and from its pixels.
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include "editor/items/NoteGraphicsItem.h"

namespace {

using internal::NoteGraphicsItem;

// What the item asked the painter for: the pen and brush of its rectangle, and the text,
// font size and world transform of its label.
struct Recorded {
  int rect_calls = 0;
  QPen rect_pen;
  QBrush rect_brush;
  QString text;
  int text_px = -1;
  QTransform text_transform;
};

class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(Recorded* out) : QPaintEngine(QPaintEngine::AllFeatures), out_(out) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  Type type() const override { return QPaintEngine::User; }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawRects(const QRectF*, int) override {
    ++out_->rect_calls;
    out_->rect_pen = painter()->pen();
    out_->rect_brush = painter()->brush();
  }
  void drawTextItem(const QPointF&, const QTextItem& item) override {
    out_->text = item.text();
    out_->text_px = item.font().pixelSize();
    out_->text_transform = painter()->worldTransform();
  }

 private:
  Recorded* out_;
};

class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice() : engine_(&recorded_) {}
  QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine_); }
  Recorded recorded_;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: case PdmHeight: return 4000;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  RecordingEngine engine_;
};

// A note row from x to x + width whose key row is `row` pixels high, built the way the plots
// manager builds it: from the row's lower boundary upward, so with a negative height.
NoteGraphicsItem MakeItem(double width, double row, std::string label = "C") {
  return NoteGraphicsItem(QRectF(100, 300, width, -row), std::move(label));
}

Recorded Paint(NoteGraphicsItem& item, const QTransform& view = QTransform()) {
  RecordingDevice device;
  QPainter painter(&device);
  painter.setWorldTransform(view);
  item.paint(&painter, nullptr, nullptr);
  painter.end();
  return device.recorded_;
}

TEST(NoteItemTest, GroupsWrapOntoFifteenColours) {
  const struct {
    int group;
    const char* color;
  } cases[] = {{1, "#baeaf8"}, {2, "#f8e2ba"}, {7, "#f8f7ba"}, {8, "#00f5d8"}, {15, "#f2ee00"},
               {16, "#baeaf8"}, {0, "#f8e2ba"}, {-1, "#f8baba"}, {-14, "#baeaf8"}};
  for (const auto& c : cases) {
    EXPECT_EQ(NoteGraphicsItem::GroupColor(c.group), QColor(c.color)) << "group " << c.group;
  }
  EXPECT_EQ(NoteGraphicsItem::DarkerShade(QColor("#baeaf8")), QColor(133, 183, 213));
}

TEST(NoteItemTest, FillRunsDarkToFullColourToDarkAcrossTheRow) {
  NoteGraphicsItem item = MakeItem(200, 12);
  item.group_ = 3;
  const Recorded r = Paint(item);
  ASSERT_EQ(r.rect_calls, 1);
  ASSERT_EQ(r.rect_brush.style(), Qt::LinearGradientPattern);
  const auto* gradient = static_cast<const QLinearGradient*>(r.rect_brush.gradient());
  EXPECT_EQ(gradient->spread(), QGradient::ReflectSpread);
  EXPECT_EQ(gradient->start(), QPointF(0, 288));
  EXPECT_EQ(gradient->finalStop(), QPointF(0, 294));
  ASSERT_EQ(gradient->stops().size(), 2);
  EXPECT_EQ(gradient->stops()[0].second, NoteGraphicsItem::DarkerShade(QColor("#f8baba")));
  EXPECT_EQ(gradient->stops()[1].second, QColor("#f8baba"));
  // The item paints its rectangle as given and reports it unchanged.
  EXPECT_EQ(item.boundingRect(), QRectF(100, 300, 200, -12));
}

TEST(NoteItemTest, LockedOutlineFollowsTheUiScale) {
  const struct {
    double scale;
    int width;
  } cases[] = {{0.5, 1}, {1.0, 2}, {1.6, 2}, {2.0, 3}, {4.0, 6}, {5.0, 8}};
  for (const auto& c : cases) {
    NoteGraphicsItem item = MakeItem(200, 12);
    item.locked_ = true;
    item.ui_scale_ = c.scale;
    const Recorded r = Paint(item);
    EXPECT_EQ(r.rect_pen.width(), c.width) << "scale " << c.scale;
    EXPECT_EQ(r.rect_pen.color(), QColor(Qt::black));
    item.locked_ = false;
    EXPECT_EQ(Paint(item).rect_pen.widthF(), 1.0) << "unlocked, scale " << c.scale;
  }
}

TEST(NoteItemTest, LabelsNameTheNoteAndItsThirdOfATriplet) {
  NoteGraphicsItem item = MakeItem(200, 12, "F\u266f");
  EXPECT_EQ(Paint(item).text, QString::fromUtf8(" F\u266f"));
  item.triplet_index_ = 1;
  EXPECT_EQ(Paint(item).text, QString::fromUtf8(" F\u266f")) << "not in a valid triplet";
  item.in_triplet_ = true;
  EXPECT_EQ(Paint(item).text, QString::fromUtf8(" F\u266f 2/3"));
  NoteGraphicsItem unnamed = MakeItem(200, 12, "");
  EXPECT_EQ(unnamed.LabelText(), QStringLiteral(" "));
}

TEST(NoteItemTest, LabelFontFitsTheRowAndShrinksForShortNotes) {
  // Along time the font fills the row less 2 pixels, never below 5.
  for (const auto& [row, px] : std::vector<std::pair<double, int>>{{12, 10}, {20, 18}, {7, 5}, {3, 5}}) {
    NoteGraphicsItem item = MakeItem(400, row);
    EXPECT_EQ(Paint(item).text_px, px) << "row " << row;
  }
  // A label wider than the note less 2 pixels shrinks in proportion.
  NoteGraphicsItem item = MakeItem(32, 24, "Bb");
  QFont font;
  font.setPixelSize(22);
  const double wide = QFontMetricsF(font).horizontalAdvance(item.LabelText());
  ASSERT_GT(wide, 30);
  const int shrunk = Paint(item).text_px;
  EXPECT_LT(shrunk, 22);
  EXPECT_GT(shrunk, 5);
  EXPECT_NEAR(shrunk, 22 * 30 / wide, 1.0);
  NoteGraphicsItem thin = MakeItem(2, 24);
  EXPECT_EQ(Paint(thin).text_px, 5) << "two pixels wide";

  // Across time only the key column's width counts, three quarters of it.
  for (const auto& [row, px] : std::vector<std::pair<double, int>>{{12, 7}, {30, 21}, {8, 5}}) {
    for (double length : {3.0, 400.0}) {
      NoteGraphicsItem turned = MakeItem(length, row);
      turned.time_vertical_ = true;
      EXPECT_EQ(Paint(turned).text_px, px) << "column " << row << ", length " << length;
    }
  }
}

TEST(NoteItemTest, TurnedLabelReadsUprightInTheTurnedView) {
  // The plots view's transform for time running upward.
  QTransform view;
  view.scale(-1, 1);
  view.rotate(270);
  NoteGraphicsItem item = MakeItem(120, 30);
  item.time_vertical_ = true;
  const Recorded r = Paint(item, view);
  const QTransform& t = r.text_transform;
  // A pure translation on screen: the text is neither turned nor mirrored.
  EXPECT_NEAR(t.m11(), 1, 1e-9);
  EXPECT_NEAR(t.m22(), 1, 1e-9);
  EXPECT_NEAR(t.m12(), 0, 1e-9);
  EXPECT_NEAR(t.m21(), 0, 1e-9);
  const double x = 100, y = 300;
  EXPECT_NEAR(t.dy(), -x - y + 2, 1e-9);
  // Centred across the 28-pixel column: the offset is half of what the text leaves free.
  const double m = t.dx() + x + y;
  EXPECT_GT(m, 0);
  EXPECT_LT(m, 14);
}

TEST(NoteItemTest, PixelsShowTheGroupColourOnTheMiddleLineAndABlackOutline) {
  QGraphicsScene scene;
  auto* item = new NoteGraphicsItem(QRectF(10.5, 40.5, 100, -20), "");
  item->group_ = 9;
  scene.addItem(item);
  QImage image(130, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  scene.render(&painter, QRectF(0, 0, 130, 60), QRectF(0, 0, 130, 60));
  painter.end();
  const QColor full("#00bef5");
  const QColor dark = NoteGraphicsItem::DarkerShade(full);
  const QColor middle = image.pixelColor(90, 30);
  EXPECT_LE(std::abs(middle.red() - full.red()) + std::abs(middle.green() - full.green()) +
                std::abs(middle.blue() - full.blue()),
            12);
  // Toward both long edges the fill darkens alike.
  const QColor upper = image.pixelColor(90, 22), lower = image.pixelColor(90, 38);
  EXPECT_LT(upper.green(), middle.green());
  EXPECT_NEAR(upper.green(), lower.green(), 4);
  EXPECT_NEAR(upper.green(), dark.green(), 26);
  EXPECT_EQ(image.pixelColor(110, 30), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(90, 40), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(90, 45), QColor(Qt::white)) << "nothing below the row";
}

}  // namespace
