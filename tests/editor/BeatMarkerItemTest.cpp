// The beat marker and the measure number: their style (sizes, numbers, colours), the badges
// a beat shows, the bounding rectangles and what the painting puts where.
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <gtest/gtest.h>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/BeatMarkerStyle.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "model/job/TranscriptionJob.h"

namespace {

// A job holding `beats` with its measure model built.
std::unique_ptr<TranscriptionJob> JobWithBeats(std::vector<Beat> beats) {
  auto job = std::make_unique<TranscriptionJob>(nullptr, nullptr);
  job->beats = std::move(beats);
  job->beats_analyzer.UpdateMeasures();
  return job;
}

// Two 4/4 measures a beat per 0.5 s, the first beat carrying 4/4, 120 and C, and a closing
// downbeat.
std::vector<Beat> TwoMeasures() {
  std::vector<Beat> beats;
  for (int i = 0; i <= 8; ++i) beats.emplace_back(i % 4 + 1, 0.5 * i);
  beats[0] = Beat(1, 0.0, 4, 4, 120, 0);
  return beats;
}

// Paints an item into a transparent picture with the item origin at (origin_x, 0).
QImage Paint(QGraphicsItem& item, int width, int height, int origin_x) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(origin_x, 0);
  QStyleOptionGraphicsItem option;
  option.exposedRect = item.boundingRect();
  item.paint(&painter, &option, nullptr);
  return image;
}

bool Opaque(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }

struct SizeRow {
  double scale;
  int marker_width, radius, downbeat_length, beat_length, thickness, badge_radius;
};

TEST(BeatMarkerStyleTest, SizesFollowTheUiScale) {
  auto job = JobWithBeats(TwoMeasures());
  const Beat* downbeat = &job->beats[0];
  const Beat* second = &job->beats[1];
  for (const SizeRow& row : {SizeRow{1.0, 80, 40, 50, 30, 20, 15},
                             SizeRow{1.25, 100, 50, 63, 38, 25, 19},
                             SizeRow{0.5, 40, 20, 25, 15, 10, 8}}) {
    SCOPED_TRACE(row.scale);
    const BeatMarkerStyle down(downbeat, &job->beats_analyzer, false, row.scale, 0);
    const BeatMarkerStyle other(second, &job->beats_analyzer, false, row.scale, 0);
    EXPECT_EQ(down.marker_width, row.marker_width);
    EXPECT_DOUBLE_EQ(down.gradient.radius(), row.radius);
    EXPECT_EQ(down.badge_length, row.downbeat_length);
    EXPECT_EQ(other.badge_length, row.beat_length);
    EXPECT_EQ(down.badge_thickness, row.thickness);
    EXPECT_EQ(down.text_alignment, int(Qt::AlignCenter));
    internal::BeatGraphicsItem marker(300, false, downbeat, 4, 100.0, row.scale,
                                      &job->beats_analyzer, 0);
    EXPECT_EQ(marker.badge_radius_, row.badge_radius);
  }
}

TEST(BeatMarkerStyleTest, NumbersAndColoursOfDownbeatsOtherBeatsAndTheClosingMarker) {
  auto job = JobWithBeats(TwoMeasures());
  const BeatsAnalyzer* analyzer = &job->beats_analyzer;
  const BeatMarkerStyle first(&job->beats[0], analyzer, false, 1.0, 0);
  EXPECT_EQ(first.measure_number, 1);
  EXPECT_EQ(first.beat_number, 1);
  EXPECT_EQ(first.base_color, QColor(37, 118, 199));
  EXPECT_EQ(first.light_color.rgb(), QColor(157, 193, 230).rgb());
  EXPECT_EQ(first.text_color, QColor(Qt::black));
  const BeatMarkerStyle third(&job->beats[2], analyzer, false, 1.0, 0);
  EXPECT_EQ(third.beat_number, 3);
  EXPECT_EQ(third.base_color, QColor(144, 144, 144));
  EXPECT_EQ(third.light_color.rgb(), QColor(205, 205, 205).rgb());
  EXPECT_EQ(BeatMarkerStyle(&job->beats[4], analyzer, false, 1.0, 4).measure_number, 6);
  EXPECT_EQ(BeatMarkerStyle(&job->beats[0], analyzer, false, 1.0, -3).measure_number, -2);
  const BeatMarkerStyle closing(nullptr, analyzer, false, 1.0, 4);
  EXPECT_EQ(closing.measure_number, 0);
  EXPECT_EQ(closing.beat_number, 1);
  EXPECT_EQ(closing.base_color, QColor(37, 118, 199));
  EXPECT_EQ(closing.badge_length, 50);
}

TEST(BeatMarkerItemTest, TheFirstBeatShowsEveryChangeItCarries) {
  auto job = JobWithBeats(TwoMeasures());
  internal::BeatGraphicsItem first(300, false, &job->beats[0], 4, 100.0, 1.0,
                                   &job->beats_analyzer, 0);
  EXPECT_TRUE(first.show_tempo_);
  EXPECT_TRUE(first.show_key_);
  EXPECT_TRUE(first.show_time_signature_);
  EXPECT_EQ(first.tempo_, 120);
  EXPECT_EQ(first.key_text_, QStringLiteral("C"));
  EXPECT_EQ(first.time_signature_top_, 4);
  EXPECT_EQ(first.time_signature_bottom_, 4);
  EXPECT_FALSE(first.closing_marker_);
  // 0.5 s to the next beat at 100 px/s.
  EXPECT_EQ(first.beat_width_, 50);
  EXPECT_DOUBLE_EQ(first.subdivision_spacing_, 12.5);
}

TEST(BeatMarkerItemTest, OnlyRealChangesGetBadges) {
  std::vector<Beat> beats = TwoMeasures();
  beats[4].tempo = 120;                      // the tempo in force: no badge
  beats[4].key_signature = 0;                // the key in force: no badge
  beats[4].time_signature_top = 4;           // the signature in force: no badge
  beats[4].time_signature_bottom = 4;
  beats[5].tempo = 90;                       // a new tempo on a beat inside the measure
  beats[8] = Beat(1, 4.0, 0, 0, 0, -3);      // a new key at the closing downbeat
  auto job = JobWithBeats(beats);
  const BeatsAnalyzer* analyzer = &job->beats_analyzer;
  internal::BeatGraphicsItem repeated(300, false, &job->beats[4], 4, 100.0, 1.0, analyzer, 0);
  EXPECT_FALSE(repeated.show_tempo_);
  EXPECT_FALSE(repeated.show_key_);
  EXPECT_FALSE(repeated.show_time_signature_);
  EXPECT_TRUE(repeated.key_text_.isEmpty());
  internal::BeatGraphicsItem faster(300, false, &job->beats[5], 4, 100.0, 1.0, analyzer, 0);
  EXPECT_TRUE(faster.show_tempo_);
  EXPECT_EQ(faster.tempo_, 90);
  internal::BeatGraphicsItem plain(300, false, &job->beats[6], 4, 100.0, 1.0, analyzer, 0);
  EXPECT_FALSE(plain.show_tempo_ || plain.show_key_ || plain.show_time_signature_);
  EXPECT_EQ(plain.tempo_, 0);
  internal::BeatGraphicsItem flats(300, false, &job->beats[8], 4, 100.0, 1.0, analyzer, 0);
  EXPECT_TRUE(flats.show_key_);
  EXPECT_TRUE(flats.key_text_.startsWith(QLatin1Char('E')));
}

TEST(BeatMarkerItemTest, AKeyWithoutANameGetsNoBadge) {
  std::vector<Beat> beats = TwoMeasures();
  beats[0].key_signature = 9;
  auto job = JobWithBeats(beats);
  internal::BeatGraphicsItem marker(300, false, &job->beats[0], 4, 100.0, 1.0,
                                    &job->beats_analyzer, 0);
  EXPECT_FALSE(marker.show_key_);
}

TEST(BeatMarkerItemTest, BoundingRectanglesReachToTheNextBeat) {
  auto job = JobWithBeats(TwoMeasures());
  const BeatsAnalyzer* analyzer = &job->beats_analyzer;
  // 0.5 s at 400 px/s is 200 px; at 80 px/s it is 40 px, no wider than the head.
  internal::BeatGraphicsItem wide(300, false, &job->beats[1], 4, 400.0, 1.0, analyzer, 0);
  EXPECT_EQ(wide.boundingRect(), QRectF(-40, 0, 240, 300));
  internal::BeatGraphicsItem narrow(300, false, &job->beats[1], 4, 80.0, 1.0, analyzer, 0);
  EXPECT_EQ(narrow.boundingRect(), QRectF(-40, 0, 80, 300));
  // Closer than half a pixel: no width at all.
  internal::BeatGraphicsItem crowded(300, false, &job->beats[1], 4, 0.9, 1.0, analyzer, 0);
  EXPECT_EQ(crowded.beat_width_, 0);
  EXPECT_EQ(crowded.boundingRect(), QRectF(-40, 0, 80, 300));
  internal::BeatGraphicsItem closing(300, false, nullptr, 0, 400.0, 1.0, analyzer, 0);
  EXPECT_TRUE(closing.closing_marker_);
  EXPECT_EQ(closing.beat_width_, 0);
  EXPECT_EQ(closing.subdivision_count_, 0);
  EXPECT_EQ(closing.tempo_, -1);
  EXPECT_EQ(closing.boundingRect(), QRectF(-40, 0, 80, 300));
}

TEST(BeatMarkerPaintTest, TheClosingMarkerIsALineOnly) {
  auto job = JobWithBeats(TwoMeasures());
  internal::BeatGraphicsItem closing(300, false, nullptr, 0, 200.0, 1.0, &job->beats_analyzer, 0);
  const QImage image = Paint(closing, 100, 300, 50);
  for (int y : {0, 5, 150, 299}) {
    EXPECT_TRUE(Opaque(image, 50, y)) << y;
    EXPECT_FALSE(Opaque(image, 60, y)) << y;
  }
  // Blue, lightest along the middle.
  const QColor middle(image.pixel(50, 150));
  EXPECT_GT(middle.blue(), middle.red());
}

TEST(BeatMarkerPaintTest, TicksSplitTheWayToTheNextBeat) {
  auto job = JobWithBeats(TwoMeasures());
  // 0.5 s at 200 px/s: 100 px, four grid steps of 25 px.
  internal::BeatGraphicsItem marker(300, false, &job->beats[1], 4, 200.0, 1.0,
                                    &job->beats_analyzer, 0);
  const QImage image = Paint(marker, 200, 300, 50);
  for (int x : {25, 50, 75}) {
    EXPECT_TRUE(Opaque(image, 50 + x, 290)) << x;
    EXPECT_EQ(image.pixel(50 + x, 290), QColor(Qt::gray).rgb());
  }
  for (int x : {12, 37, 62, 90}) EXPECT_FALSE(Opaque(image, 50 + x, 290)) << x;

  for (int count : {0, 1}) {
    internal::BeatGraphicsItem bare(300, false, &job->beats[1], count, 200.0, 1.0,
                                    &job->beats_analyzer, 0);
    const QImage none = Paint(bare, 200, 300, 50);
    for (int x = 10; x < 140; ++x) EXPECT_FALSE(Opaque(none, 50 + x, 290)) << count << " " << x;
  }
}

TEST(BeatMarkerPaintTest, HeadBadgesAndLineStackDownTheKeys) {
  auto job = JobWithBeats(TwoMeasures());
  // A plain beat: a 30 x 20 head, then the line from y 20.
  internal::BeatGraphicsItem plain(300, false, &job->beats[1], 0, 200.0, 1.0,
                                   &job->beats_analyzer, 0);
  const QImage bare = Paint(plain, 200, 300, 50);
  EXPECT_TRUE(Opaque(bare, 50 + 10, 10));
  EXPECT_FALSE(Opaque(bare, 50 + 10, 25));
  EXPECT_TRUE(Opaque(bare, 50, 25));

  // The first beat: head 0..20, tempo 20..50 (60 wide), key 50..80 (42 wide), time signature
  // 80..130 (30 wide, standing), then the line.
  internal::BeatGraphicsItem first(300, false, &job->beats[0], 0, 200.0, 1.0,
                                   &job->beats_analyzer, 0);
  const QImage full = Paint(first, 200, 300, 50);
  EXPECT_TRUE(Opaque(full, 50 + 25, 35));   // tempo badge, wider than the head
  EXPECT_TRUE(Opaque(full, 50 + 15, 65));   // key badge
  EXPECT_FALSE(Opaque(full, 50 + 25, 65));  // beyond the key badge
  EXPECT_TRUE(Opaque(full, 50 + 10, 105));  // time-signature badge
  EXPECT_FALSE(Opaque(full, 50 + 20, 105));
  // The fraction line across the badge's middle, black.
  EXPECT_LT(QColor(full.pixel(50 + 4, 105)).lightness(), 80);
  EXPECT_FALSE(Opaque(full, 50 + 10, 135));  // below the badges only the line
  EXPECT_TRUE(Opaque(full, 50, 135));

  // Time vertical: the head is 50 long along the line, the tempo badge 60, the key 42 and
  // the time signature 30, each only 30 (20 for the head) across.
  internal::BeatGraphicsItem turned(300, true, &job->beats[0], 0, 200.0, 1.0,
                                    &job->beats_analyzer, 0);
  const QImage upright = Paint(turned, 200, 300, 50);
  EXPECT_TRUE(Opaque(upright, 50, 45));
  EXPECT_FALSE(Opaque(upright, 50 + 20, 80));       // the tempo badge is narrow now
  EXPECT_TRUE(Opaque(upright, 50 + 10, 80));        // tempo 50..110
  EXPECT_TRUE(Opaque(upright, 50 + 10, 130));       // key 110..152
  EXPECT_TRUE(Opaque(upright, 50 + 20, 167));       // time signature 152..182, lying
  EXPECT_FALSE(Opaque(upright, 50 + 10, 190));
  EXPECT_TRUE(Opaque(upright, 50, 190));
}

TEST(MeasureNumberItemTest, BoundingRectangleAndHead) {
  auto job = JobWithBeats(TwoMeasures());
  internal::BeatNumberGraphicsItem number(&job->beats[4], &job->beats_analyzer, false, 1.0, 0);
  EXPECT_EQ(number.style_.measure_number, 2);
  EXPECT_EQ(number.boundingRect(), QRectF(-25, 0, 51, 20));
  internal::BeatNumberGraphicsItem small(&job->beats[4], &job->beats_analyzer, false, 0.5, 0);
  EXPECT_EQ(small.boundingRect(), QRectF(-12, 0, 26, 10));
  EXPECT_DOUBLE_EQ(small.style_.gradient.radius(), 20);
  internal::BeatNumberGraphicsItem turned(&job->beats[4], &job->beats_analyzer, true, 1.0, 0);
  EXPECT_TRUE(turned.boundingRect().contains(QRectF(-10, 0, 20, 50)));

  const QImage image = Paint(number, 100, 30, 50);
  EXPECT_TRUE(Opaque(image, 50, 10));
  EXPECT_TRUE(Opaque(image, 50 + 20, 10));
  EXPECT_FALSE(Opaque(image, 50 + 27, 10));
  EXPECT_FALSE(Opaque(image, 50, 25));
  // The head never reaches its full colour: its ends lie well inside the gradient's radius.
  const QColor rim(image.pixel(50 + 23, 10));
  EXPECT_GT(rim.green(), 118);
}

}  // namespace
