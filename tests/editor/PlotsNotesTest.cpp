// Notes, candidates and guides in the plots scene of a shown job: where their items stand,
// how they look in pixels, and which redraw rebuilds what, in which order.
#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/items/PlaybackLineItem.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "tests/editor/EditorFixture.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakeShownJob;
using internal::CandidateGraphicsItem;
using internal::NoteGraphicsItem;

// The probability decides only how a candidate fares against the threshold in these tests, so
// plain notes keep the default. Times are in seconds.
Note MakeNote(int key, double start, double stop, float probability = 0.9f) {
  Note note(key, start, stop);
  note.probability = probability;
  return note;
}

// Binds and shows a job whose notes and candidates are set, time zoomed so that a grid step
// (0.125 s) is several pixels wide.
void ShowWithNotes(EditorFixture& f, const std::shared_ptr<TranscriptionJob>& job,
                   const std::vector<Note>& notes, const std::vector<Note>& candidates = {}) {
  // SetNotes takes the candidates first, the reverse of this helper's own parameters. Data and
  // ready flag are both in place before the job is bound, because a job that is not marked ready
  // draws neither notes nor candidates.
  job->note_data.SetNotes(candidates, notes);
  job->notes_ready = true;
  DisplayManager& d = *f.display_;
  d.SetTimeVertical(false);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  d.SetHorizontalZoom(0.5);
  d.SetVerticalZoom(0.5);
  // Lets pending view events run, so that the tests read the geometry that belongs to the new
  // zoom.
  QApplication::processEvents();
}

// A note's row reaches half a key to either side of its number, so key 39 covers 38.5 to 39.5,
// while its left and right edges come straight from its start and stop times.
TEST(PlotsNotesTest, NoteRectanglesSpanTheirRowAndGridPositions) {
  EditorFixture f;
  auto job = MakeShownJob();
  ShowWithNotes(f, job,
                {MakeNote(39, 1.0, 1.5), MakeNote(50, 3.0, 3.5), MakeNote(51, 3.125, 3.5),
                 MakeNote(52, 3.25, 3.5)});
  internal::PlotsManager& p = f.display_->plots_manager_;
  ASSERT_EQ(p.note_items_.size(), 4u);
  EXPECT_TRUE(job->notes_drawn);
  const NoteGraphicsItem* c4 = p.note_items_[0];
  EXPECT_DOUBLE_EQ(c4->rect_.left(), p.TimeToX(1.0));
  EXPECT_DOUBLE_EQ(c4->rect_.width(), p.TimeToX(1.5) - p.TimeToX(1.0));
  EXPECT_DOUBLE_EQ(c4->rect_.top(), p.KeyToY(38.5));
  EXPECT_DOUBLE_EQ(c4->rect_.height(), p.KeyToY(39.5) - p.KeyToY(38.5));
  // y shrinks as keys rise, so the rectangle is not normalized: top() is the edge at key 38.5,
  // which lies lower on screen, and the height is negative. Code that needs the row's size has to
  // take the absolute value or normalize first.
  EXPECT_LT(c4->rect_.height(), 0);
  EXPECT_EQ(c4->boundingRect(), c4->rect_);
  EXPECT_EQ(c4->label_, "C");
  EXPECT_EQ(c4->zValue(), 4);
  EXPECT_FALSE(c4->in_triplet_);
  EXPECT_EQ(c4->triplet_index_, -1);

  // Three onsets over a quarter become a triplet: each note then spans its own third.
  NoteData& data = job->note_data;
  // The three notes start at 3.0, 3.125 and 3.25 and all stop at 3.5. As a triplet they share 3.0
  // to 3.5 evenly, so they are drawn from 3.0, about 3.167 and about 3.333. The items are looked
  // up again afterwards, since a change to the notes may free the old ones, c4 included.
  ASSERT_NE(data.MakeTripletAction(data.NotesAt({1, 2, 3}), true), nullptr);
  ASSERT_EQ(p.note_items_.size(), 4u);
  const double third = (p.TimeToX(3.5) - p.TimeToX(3.0)) / 3;
  for (int i = 0; i < 3; ++i) {
    const NoteGraphicsItem* item = p.note_items_[1 + i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(item->in_triplet_);
    EXPECT_EQ(item->triplet_index_, i);
    EXPECT_NEAR(item->rect_.left(), p.TimeToX(3.0) + i * third, 1e-6);
    EXPECT_NEAR(item->rect_.width(), third, 1e-6);
  }

  // A triplet that is held but not valid counts as none.
  std::vector<Note> notes = data.NotesCopy();
  // The index is set to 1 as well, so the -1 expected below shows that the triplet's validity
  // decides both fields of the item.
  notes[0].triplet = std::make_shared<Triplet>(notes[0].start, notes[0].stop);
  notes[0].triplet->valid = false;
  notes[0].triplet_index = 1;
  data.SetNoteList(notes);
  EXPECT_FALSE(p.note_items_[0]->in_triplet_);
  EXPECT_EQ(p.note_items_[0]->triplet_index_, -1);
}

// Each line runs along the lower border of its key's row, at key - 0.5. Keys count from 0 at the
// lowest A, so the C keys are 3, 15, 27 and so on up to 87, and the solid line of key 39 lies at
// 38.5, between B and C.
TEST(PlotsNotesTest, KeyLinesMarkEveryOctaveBetweenBAndC) {
  EditorFixture f;
  ShowWithNotes(f, MakeShownJob(), {});
  internal::PlotsManager& p = f.display_->plots_manager_;
  ASSERT_EQ(p.note_line_items_.size(), 88u);
  for (int key = 0; key < 88; ++key) {
    const QGraphicsLineItem* line = p.note_line_items_[key];
    SCOPED_TRACE(key);
    EXPECT_EQ(line->line(), QLineF(0, p.KeyToY(key - 0.5), p.scene_width_, p.KeyToY(key - 0.5)));
    const QPen pen = line->pen();
    EXPECT_EQ(pen.widthF(), 1.0);
    if (key % 12 == 3) {
      EXPECT_EQ(pen.style(), Qt::SolidLine);
      EXPECT_EQ(pen.color(), QColor(255, 255, 255, 229));
    } else {
      EXPECT_EQ(pen.style(), Qt::CustomDashLine);
      EXPECT_EQ(pen.dashPattern(), (QVector<qreal>{6, 4}));
      EXPECT_EQ(pen.color(), QColor(119, 213, 215, 224));
    }
    EXPECT_DOUBLE_EQ(line->opacity(), 0.8);
  }
  // None above the top key row.
  EXPECT_GT(p.note_line_items_.back()->line().y1(), p.KeyToY(87.5));
}

TEST(PlotsNotesTest, HarmonicLinesFollowThePointerUpTheHarmonics) {
  EditorFixture f;
  auto job = MakeShownJob();
  ShowWithNotes(f, job, {});
  internal::PlotsManager& p = f.display_->plots_manager_;
  p.SetLayerVisible(PlotLayer::HarmonicLines, true);
  ASSERT_EQ(p.harmonic_line_items_.size(), 10u);
  // The pointer is given in scene coordinates. Each line reaches 30 to either side of x = 400 and
  // rises by 1 over its length.
  p.PlaceHarmonicLines(400, 500);
  const std::vector<double>& offsets = job->spectrogram.harmonic_offsets;
  for (int i = 0; i < 10; ++i) {
    const QGraphicsLineItem* line = p.harmonic_line_items_[i];
    SCOPED_TRACE(i);
    // The offsets count spectrogram bins, and higher pitches have smaller y, so the scaled offset
    // is subtracted from the pointer's y.
    const double y = 500 - offsets[i] * p.pixels_per_bin_;
    // Endpoints are compared in scene coordinates, so the test holds whether an item is placed by
    // its position or by its line's own coordinates.
    EXPECT_EQ(line->mapToScene(line->line().p1()), QPointF(370, y));
    EXPECT_EQ(line->mapToScene(line->line().p2()), QPointF(430, y - 1));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->pen().color(), QColor(Qt::white));
    EXPECT_EQ(line->pen().widthF(), 3.0);
  }
  // Line 1 lies one octave above the pointer.
  EXPECT_NEAR(offsets[1], 12 * job->spectrogram.bins_per_key, 1e-4);
}

TEST(PlotsNotesTest, CandidatePicturesStandOnTheirKeyInTheMiddleOfTheirStep) {
  EditorFixture f;
  auto job = MakeShownJob();
  ShowWithNotes(f, job, {}, {MakeNote(30, 2.0, 2.5, 0.3f), MakeNote(60, 4.0, 4.5, 0.1f)});
  DisplayManager& d = *f.display_;
  internal::PlotsManager& p = d.plots_manager_;
  d.SetLayerVisible(PlotLayer::Candidates, true);
  // Hiding works through visibility alone: the candidate at 0.1 falls below 0.2 but keeps its
  // item, so the list still has two entries in the order of the data.
  d.SetCandidateThreshold(0.2);
  ASSERT_EQ(p.candidate_items_.size(), 2u);
  const CandidateGraphicsItem* item = p.candidate_items_[0];
  // The row is 0.4 of the picture's height, so a picture is two and a half rows tall.
  const double height = (p.KeyToY(29.5) - p.KeyToY(30.5)) / 0.4;
  // Both sizes are truncated to whole pixels. For a height of 40, the width is 40 / 156 * 89 =
  // 22.8, so 22, and the height stays 40.
  const int w = static_cast<int>(height / 156 * 89), h = static_cast<int>(height);
  EXPECT_EQ(item->pixmap().size(), QSize(w, h));
  EXPECT_EQ(item->pos(), QPointF(p.TimeToX(2.0 + 0.5 * 0.125), p.KeyToY(30)));
  // The item's position is the point on the key's centre line, and the offset hangs the picture
  // around it. With w = 22 and h = 40 it is (-11, -31.86): centred sideways, with the point 0.37
  // widths above the bottom edge. The integer division in w / 2 is part of the expected value.
  EXPECT_EQ(item->offset(), QPointF(-(w / 2), -(h - 0.37 * w)));
  EXPECT_TRUE(item->transform().isIdentity());
  EXPECT_FLOAT_EQ(item->probability_, 0.3f);
  EXPECT_TRUE(item->isVisible());
  EXPECT_FALSE(p.candidate_items_[1]->isVisible()) << "below the threshold";
  EXPECT_EQ(item->zValue(), 5);

  // Turned views get pictures turned back upright: a quarter turn, then the mirror.
  d.SetTimeVertical(true);
  // Qt applies the later call to a point first, so a point is mirrored and then turned: (x, y)
  // lands on (-y, -x). Swapping the two calls would give (y, x) instead.
  QTransform upright;
  upright.rotate(90);
  upright.scale(-1, 1);
  ASSERT_EQ(p.candidate_items_.size(), 2u);
  for (const CandidateGraphicsItem* turned : p.candidate_items_) {
    EXPECT_EQ(turned->transform(), upright);
  }
  EXPECT_FALSE(p.candidate_items_[1]->isVisible()) << "the threshold outlives the redraw";
}

TEST(PlotsNotesTest, PixelsShowGroupColoursOutlinesAndCandidateHeads) {
  EditorFixture f;
  auto job = MakeShownJob();
  Note second_group = MakeNote(44, 2.0, 3.0);
  second_group.group = 2;
  ShowWithNotes(f, job, {MakeNote(40, 1.0, 2.0), second_group}, {MakeNote(48, 4.0, 4.5, 0.4f)});
  DisplayManager& d = *f.display_;
  internal::PlotsManager& p = d.plots_manager_;
  for (PlotLayer layer : {PlotLayer::Notes, PlotLayer::Candidates}) d.SetLayerVisible(layer, true);
  // With the spectrogram and its backdrop off, only items draw over the white page.
  d.SetLayerVisible(PlotLayer::Spectrogram, false);
  d.SetLayerVisible(PlotLayer::Beats, false);
  // The rectangle starts at key 52 because the higher key has the smaller y; its height down to
  // key 36 is therefore positive. It takes in both notes and the candidate.
  const QRectF area(p.TimeToX(0.5), p.KeyToY(52), p.TimeToX(5.0) - p.TimeToX(0.5),
                    p.KeyToY(36) - p.KeyToY(52));
  QImage image(area.size().toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The target is as large as the source, so one scene unit is one pixel, and the lookup below
  // only has to subtract the area's corner.
  p.scene_.render(&painter, QRectF(QPointF(0, 0), area.size()), area);
  painter.end();
  auto at = [&](double time, double key) {
    return image.pixelColor(QPointF(p.TimeToX(time) - area.left(), p.KeyToY(key) - area.top()).toPoint());
  };
  // Compares the summed difference of the three channels, leaving room for shading and blending.
  auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <= 24;
  };
  EXPECT_TRUE(near(at(1.6, 40), QColor("#baeaf8"))) << at(1.6, 40).name().toStdString();
  EXPECT_TRUE(near(at(2.6, 44), QColor("#f8e2ba"))) << at(2.6, 44).name().toStdString();
  // The row's long edges are darker than its middle line, and outlined in black.
  EXPECT_LT(at(1.6, 40.4).green(), at(1.6, 40).green());
  const QPointF right(p.TimeToX(2.0) - area.left(), p.KeyToY(40) - area.top());
  bool outline = false;
  // The note's right edge can fall between two pixels, so its neighbours on both sides are
  // searched too.
  for (int dx = -1; dx <= 1; ++dx) {
    outline |= image.pixelColor(right.toPoint() + QPoint(dx, 0)) == QColor(Qt::black);
  }
  EXPECT_TRUE(outline);
  EXPECT_EQ(at(1.6, 42), QColor(Qt::white)) << "no note on key 42";
  // The candidate's head, pale blue, sits on its key's centre line.
  const QColor head = at(4.0 + 0.0625 - 0.02, 48);
  EXPECT_GT(head.blue(), 200);
  // This rules out the bare page, which would pass the blue check but has equal red and blue.
  EXPECT_LT(head.red(), head.blue());
}

TEST(PlotsNotesTest, ADataChangeRebuildsNotesThenCandidatesThenTheSelection) {
  EditorFixture f;
  auto job = MakeShownJob();
  ShowWithNotes(f, job, {MakeNote(40, 1.0, 1.5)}, {MakeNote(50, 2.0, 2.5, 0.3f)});
  DisplayManager& d = *f.display_;
  internal::PlotsManager& p = d.plots_manager_;
  // The area spans all 88 keys and the first ten seconds, so it also catches the note added later,
  // and the rebuilt selection must hold two.
  p.selection_areas_.Add(SpectrogramArea(0, 87, 0, 10));
  // On one z the scene stacks items in the order they were made.
  p.layer_z_[PlotLayer::Candidates] = p.layer_z_[PlotLayer::Notes];
  // Freed items' addresses may come back: mark the old ones instead.
  p.note_items_[0]->setData(0, QStringLiteral("old"));
  p.candidate_items_[0]->setData(0, QStringLiteral("old"));
  size_t selected_when_told = 0;
  bool items_new_when_told = false;
  // The state is recorded while the signal is being sent. Looking only after the edit would not
  // show whether the items were already new when listeners heard of the selection.
  QObject::connect(&p, &internal::PlotsManager::SelectionChanged, [&] {
    selected_when_told = p.selected_notes_.size();
    items_new_when_told = p.note_items_.size() == 2 && p.candidate_items_.size() == 1 &&
                          !p.candidate_items_[0]->data(0).isValid();
  });
  // Edits hand over notes placed on the grid.
  Note added = MakeNote(45, 3.0, 3.5);
  added.start = job->note_data.PositionAtTime(3.0, 0);
  added.stop = job->note_data.PositionAtTime(3.5, 1);
  // This one edit sets off the whole rebuild; nothing below asks for a redraw.
  job->note_data.AddNotes({added}, false);
  ASSERT_EQ(p.note_items_.size(), 2u);
  EXPECT_FALSE(p.note_items_[0]->data(0).isValid()) << "items are made anew, never edited";
  EXPECT_TRUE(items_new_when_told);
  EXPECT_EQ(selected_when_told, 2u);
  std::vector<QGraphicsItem*> order;
  // Ascending order lists items from the bottom up. With equal z values that is the order in which
  // they were added, so the filtered list shows that the notes were made before the candidate.
  for (QGraphicsItem* item : p.scene_.items(Qt::AscendingOrder)) {
    if (dynamic_cast<NoteGraphicsItem*>(item) || dynamic_cast<CandidateGraphicsItem*>(item)) {
      order.push_back(item);
    }
  }
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], p.note_items_[0]);
  EXPECT_EQ(order[1], p.note_items_[1]);
  EXPECT_EQ(order[2], p.candidate_items_[0]);

  // A cancelled job keeps its candidates on screen but loses its notes.
  job->cancelled = true;
  // Setting the flag redraws nothing, so the signal is sent by hand. The data still holds both
  // notes, which means the empty item list comes from the cancelled state.
  emit job->note_data.DataChanged();
  EXPECT_TRUE(p.note_items_.empty());
  EXPECT_EQ(p.candidate_items_.size(), 1u);
}

TEST(PlotsNotesTest, RedrawingNamedNotesReplacesOnlyTheirItems) {
  EditorFixture f;
  auto job = MakeShownJob();
  std::vector<Note> notes;
  for (int i = 0; i < 7; ++i) notes.push_back(MakeNote(30 + i, 1.0 + i, 1.5 + i));
  ShowWithNotes(f, job, notes);
  internal::PlotsManager& p = f.display_->plots_manager_;
  // These are kept for comparing addresses only. The entries at 2 and 5 must not be dereferenced
  // once their notes have been redrawn.
  const std::vector<NoteGraphicsItem*> before = p.note_items_;
  // An unchanged count later shows that replaced items left the scene too, and not just the list.
  const int scene_items = p.scene_.items().size();
  emit job->note_data.RedrawNoteIdxs({2, 5});
  ASSERT_EQ(p.note_items_.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(p.note_items_[i] != before[i], i == 2 || i == 5) << i;
  }
  EXPECT_EQ(p.scene_.items().size(), scene_items) << "the old two are gone";
  // An empty list of indexes means no notes, not all of them.
  emit job->note_data.RedrawNoteIdxs({});
  EXPECT_EQ(p.note_items_[0], before[0]);
}

TEST(PlotsNotesTest, SelectionBoxesCoverTheirAreaAsDrawn) {
  EditorFixture f;
  ShowWithNotes(f, MakeShownJob(), {});
  internal::PlotsManager& p = f.display_->plots_manager_;
  // The arguments are the lower and upper key, then the start and end time. The fractions survive
  // into the box: its edges are not rounded to rows or grid steps.
  p.selection_areas_.Add(SpectrogramArea(10.2, 20.7, 1.0, 2.0));
  p.RedrawSelectionBoxes();
  ASSERT_EQ(p.selection_box_items_.size(), 1u);
  const QGraphicsRectItem* box = p.selection_box_items_[0];
  EXPECT_DOUBLE_EQ(box->rect().top(), p.KeyToY(20.7));
  EXPECT_DOUBLE_EQ(box->rect().bottom(), p.KeyToY(10.2));
  EXPECT_DOUBLE_EQ(box->rect().left(), p.TimeToX(1.0));
  EXPECT_DOUBLE_EQ(box->rect().right(), p.TimeToX(2.0));
  EXPECT_EQ(box->brush().color(), QColor(198, 219, 255, 130));
  EXPECT_EQ(box->pen().widthF(), 3.0);
}

TEST(PlotsNotesTest, PitchNamesFollowTheKeySignatureAndThePreferences) {
  Preferences preferences;
  // The names keep using the preferences, and the display uses the names. Declared in this order,
  // they are destroyed in reverse, so the fixture's display goes first.
  NoteNames names(&preferences);
  EditorFixture f;
  // A display that spells with tables of the preferences, rebuilt below.
  f.display_ = std::make_unique<DisplayManager>(f.plots_view_, f.below_view_, f.beside_view_,
                                                f.spacer_, &f.strings_, &names);
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob();
  job->note_data.SetNotes({}, {MakeNote(40, 1.0, 1.5), MakeNote(46, 2.5, 3.0)});
  job->notes_ready = true;
  d.SetTimeVertical(false);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  internal::PlotsManager& p = d.plots_manager_;
  ASSERT_EQ(p.note_items_.size(), 2u);
  // Key 40 is the C sharp above middle C: named without its octave.
  EXPECT_EQ(p.note_items_[0]->label_.rfind("C", 0), 0u);
  // A longer label means that something follows the C, without tying the test to one way of
  // writing the sharp.
  EXPECT_GT(p.note_items_[0]->label_.size(), 1u);
  EXPECT_EQ(p.note_items_[1]->label_, "G");
  // Index 3 is the fourth C of the keyboard: C1 to C4 are the keys 3, 15, 27 and 39.
  EXPECT_EQ(d.keyboard_.key_labels_[3]->toPlainText(), QStringLiteral("C4"));
  preferences.do_re_mi = true;
  // The order matters: the flag alone changes no text, the tables have to be rebuilt from it, and
  // only then can the refresh put the new names on notes and keyboard.
  names.BuildTables();
  d.RefreshAfterPreferences();
  ASSERT_EQ(p.note_items_.size(), 2u);
  EXPECT_EQ(p.note_items_[1]->label_, "SOL");
  EXPECT_EQ(d.keyboard_.key_labels_[3]->toPlainText(), QStringLiteral("DO4"));
}

}  // namespace

namespace {

TEST(PlotsNotesTest, NotesReadyDrawsTheNotesAndTheCandidatesAnnouncedBeforeIt) {
  EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = MakeShownJob();
  d.SetTimeVertical(false);
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  // The note search sets notes and candidates (a data change) before it marks them ready.
  job->note_data.SetNotes({MakeNote(50, 2.0, 2.5, 0.3f)}, {MakeNote(40, 1.0, 1.5)});
  internal::PlotsManager& p = d.plots_manager_;
  // The data is already there, but the job is not marked ready, so the data change must leave the
  // scene without items.
  EXPECT_TRUE(p.note_items_.empty());
  EXPECT_TRUE(p.candidate_items_.empty());
  EXPECT_FALSE(job->IsEditable());
  job->notes_ready = true;
  // No second data change follows, so this call has to draw what was set earlier. The flag must be
  // up before it.
  d.OnNotesReady();
  EXPECT_EQ(p.note_items_.size(), 1u);
  EXPECT_EQ(p.candidate_items_.size(), 1u);
  EXPECT_TRUE(job->IsEditable());
}

}  // namespace
