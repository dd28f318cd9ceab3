// The plots manager's layer tables as construction leaves them, and what the edit modes
// change in them.
#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <gtest/gtest.h>

#include "editor/items/BeatGraphicsItem.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/plots/PlotsManager.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/Spectrogram.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"

namespace {

// One expected entry across the three layer tables. The layer is kept as a plain int and cast to
// PlotLayer in the test, so renumbering the enum breaks the expectations just as a changed default
// does.
struct LayerRow {
  int layer;
  int z;
  bool visible;
  double opacity;
};

// Bottom to top: background, spectrogram, key lines, notes, candidates, playback line,
// selection, harmonic lines, measure highlight, beats.
const LayerRow kConstructed[] = {
    {0, 0, true, 1.0},  {1, 1, false, 1.0}, {2, 2, false, 0.8},  {3, 5, false, 1.0},
    {4, 4, false, 1.0}, {5, 8, false, 1.0}, {6, 6, false, 1.0},  {9, 7, true, 1.0},
    {10, 10, true, 1.0}, {11, 9, true, 0.35},
};

// The size checks and the rows work together: ten entries in each table, with ten different layers
// found in them, leave no room for an extra layer that nobody listed.
TEST(PlotsLayersTest, ConstructionFillsTenLayersAndNoSideViews) {
  Spectrogram geometry;
  internal::PlotsManager plots(&geometry, nullptr);
  ASSERT_EQ(plots.layer_z_.size(), 10u);
  ASSERT_EQ(plots.layer_visible_.size(), 10u);
  ASSERT_EQ(plots.layer_opacity_.size(), 10u);
  for (const LayerRow& row : kConstructed) {
    const PlotLayer layer = static_cast<PlotLayer>(row.layer);
    SCOPED_TRACE(row.layer);
    // Reads with at(), which throws for a missing layer. Indexing would quietly insert a zero
    // entry and change the size just checked.
    EXPECT_EQ(plots.layer_z_.at(layer), row.z);
    EXPECT_EQ(plots.layer_visible_.at(layer), row.visible);
    EXPECT_DOUBLE_EQ(plots.layer_opacity_.at(layer), row.opacity);
  }
  EXPECT_EQ(plots.layer_z_.count(PlotLayer::Keyboard), 0u);
  EXPECT_EQ(plots.layer_z_.count(PlotLayer::Timeline), 0u);
  EXPECT_EQ(plots.spectrogram_, &geometry);
  EXPECT_FALSE(plots.spectrogram_shown_);
  EXPECT_EQ(plots.selected_measure_, -1);
  EXPECT_EQ(plots.candidate_threshold_, 0.0f);
  EXPECT_TRUE(plots.scene_.items().isEmpty());
}

// Walks one manager through Notes and then Measures, so the second half also proves that each
// value set by note mode is replaced and does not linger.
TEST(PlotsLayersTest, EditModesSetOpacityStackingAndHighlight) {
  Spectrogram geometry;
  internal::PlotsManager plots(&geometry, nullptr);
  plots.SetEditMode(EditMode::Notes);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Notes], 1.0);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Candidates], 1.0);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Beats], 0.5);
  // 3 is the z value that construction leaves free, between the 2 and the 4 of kConstructed, so
  // beats can slip under the notes without moving another layer.
  EXPECT_EQ(plots.layer_z_[PlotLayer::Beats], 3);
  EXPECT_FALSE(plots.layer_visible_[PlotLayer::MeasureHighlight]);

  // Hidden on purpose before the mode change: only then does the visible flag found afterwards
  // show that entering measure mode switches beats on.
  plots.SetLayerVisible(PlotLayer::Beats, false);
  EXPECT_FALSE(plots.layer_visible_[PlotLayer::Beats]);
  plots.SetEditMode(EditMode::Measures);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Notes], 0.5);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Candidates], 0.5);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Beats], 1.0);
  EXPECT_EQ(plots.layer_z_[PlotLayer::Beats], 10);
  EXPECT_TRUE(plots.layer_visible_[PlotLayer::Beats]);
  EXPECT_TRUE(plots.layer_visible_[PlotLayer::MeasureHighlight]);
  // Beats are what measure mode edits: they cannot be hidden there.
  plots.SetLayerVisible(PlotLayer::Beats, false);
  EXPECT_TRUE(plots.layer_visible_[PlotLayer::Beats]);
  // The indexing above would have added any layer the tables lacked, so a size still at ten shows
  // that the modes and these checks touched existing entries only.
  EXPECT_EQ(plots.layer_z_.size(), 10u);
}

// Calls ApplyLayer directly on loose items that belong to no scene, which isolates the rule: the
// layer must be on and the probability, if one is passed, must be at least the threshold.
TEST(PlotsLayersTest, CandidatesBelowTheThresholdStayHidden) {
  Spectrogram geometry;
  internal::PlotsManager plots(&geometry, nullptr);
  // Needed first, because candidates start switched off and every item would then be hidden
  // whatever its probability.
  plots.SetLayerVisible(PlotLayer::Candidates, true);
  plots.SetCandidateThreshold(0.3);
  QGraphicsRectItem weak, strong, exact, unknown;
  const float p_weak = 0.29f, p_strong = 0.8f, p_exact = 0.3f;
  plots.ApplyLayer(PlotLayer::Candidates, &weak, &p_weak);
  plots.ApplyLayer(PlotLayer::Candidates, &strong, &p_strong);
  plots.ApplyLayer(PlotLayer::Candidates, &exact, &p_exact);
  // Without a probability only the switch counts.
  plots.ApplyLayer(PlotLayer::Candidates, &unknown);
  EXPECT_FALSE(weak.isVisible());
  EXPECT_TRUE(strong.isVisible());
  EXPECT_TRUE(exact.isVisible());
  EXPECT_TRUE(unknown.isVisible());
  EXPECT_EQ(strong.zValue(), 5);
}

// A shown job with three candidates of probabilities 0.2, 0.4 and 0.6 and two notes.
std::shared_ptr<TranscriptionJob> ShowCandidates(DisplayManager& d, bool notes_ready = true) {
  auto job = editor_test::MakeShownJob();
  std::vector<Note> candidates;
  for (int i = 0; i < 3; ++i) {
    Note c(50 + i, 1.0 + i, 1.5 + i);
    // Doubling a float is exact, so the second candidate holds precisely 0.4f. The test of a
    // candidate exactly at the threshold depends on that.
    c.probability = 0.2f * (i + 1);
    candidates.push_back(c);
  }
  job->note_data.SetNotes(candidates, {Note(40, 1.0, 1.5), Note(42, 2.0, 2.5)});
  // Has to be set before the job is shown: with false, the display leaves the notes undrawn and
  // the item lists empty.
  job->notes_ready = notes_ready;
  d.SetTimeVertical(false);
  // The job goes in before its spectrogram, since a spectrogram set without a job is ignored.
  d.SetJob(job);
  d.SetSpectrogram(&job->spectrogram, &d.ColorMaps()[0]);
  QApplication::processEvents();
  return job;
}

// Lists the visible flags in item order, which here is the order of rising probability: 0.2, 0.4,
// 0.6. With a threshold of 0.5 the result is false, false, true.
std::vector<bool> CandidatesShown(internal::PlotsManager& p) {
  std::vector<bool> shown;
  for (auto* item : p.candidate_items_) shown.push_back(item->isVisible());
  return shown;
}

TEST(PlotsLayersTest, TheThresholdAndTheSwitchTogetherShowCandidates) {
  editor_test::EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowCandidates(d);
  internal::PlotsManager& p = d.plots_manager_;
  ASSERT_EQ(p.candidate_items_.size(), 3u);
  using Shown = std::vector<bool>;
  // Switched off, no threshold shows any.
  for (double threshold : {0.0, 0.4, 1.0}) {
    d.SetCandidateThreshold(threshold);
    EXPECT_EQ(CandidatesShown(p), Shown(3, false)) << threshold;
  }
  // The last threshold of the loop, 1.0, was stored while the layer was off and takes effect now,
  // so even the 0.6 candidate stays hidden.
  d.SetLayerVisible(PlotLayer::Candidates, true);
  EXPECT_EQ(CandidatesShown(p), Shown({false, false, false})) << "threshold 1.0";
  // A candidate exactly at the threshold is shown (the threshold given as the stored f32).
  d.SetCandidateThreshold(static_cast<double>(0.4f));
  EXPECT_EQ(CandidatesShown(p), Shown({false, true, true}));
  d.SetCandidateThreshold(0.0);
  EXPECT_EQ(CandidatesShown(p), Shown({true, true, true}));
  // Moving the threshold hides and shows; it never rebuilds.
  const auto* first = p.candidate_items_[0];
  d.SetCandidateThreshold(0.5);
  EXPECT_EQ(p.candidate_items_[0], first);
  EXPECT_EQ(CandidatesShown(p), Shown({false, false, true}));
  // Switching the layer back on must apply the stored threshold of 0.5 again, not simply show
  // every candidate.
  d.SetLayerVisible(PlotLayer::Candidates, false);
  d.SetLayerVisible(PlotLayer::Candidates, true);
  EXPECT_EQ(CandidatesShown(p), Shown({false, false, true}));
}

TEST(PlotsLayersTest, BeforeTheNotesAreDrawnSwitchesOnlySetTheTables) {
  editor_test::EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowCandidates(d, false);
  internal::PlotsManager& p = d.plots_manager_;
  EXPECT_FALSE(job->notes_drawn);
  EXPECT_TRUE(p.note_items_.empty());
  d.SetLayerVisible(PlotLayer::Notes, true);
  d.SetLayerVisible(PlotLayer::Candidates, true);
  d.SetCandidateThreshold(0.3);
  EXPECT_TRUE(p.layer_visible_[PlotLayer::Notes]);
  EXPECT_FLOAT_EQ(p.candidate_threshold_, 0.3f);
  // The items made when the notes arrive follow the tables.
  job->notes_ready = true;
  // The items are checked straight after the signal with no event processing between, so they must
  // be built while it is being emitted.
  emit job->note_data.DataChanged();
  ASSERT_EQ(p.note_items_.size(), 2u);
  EXPECT_TRUE(p.note_items_[0]->isVisible());
  EXPECT_EQ(CandidatesShown(p), (std::vector<bool>{false, true, true}));
}

TEST(PlotsLayersTest, EditModesRestackAndRefadeTheItemsOnScreen) {
  editor_test::EditorFixture f;
  DisplayManager& d = *f.display_;
  auto job = ShowCandidates(d);
  internal::PlotsManager& p = d.plots_manager_;
  d.SetLayerVisible(PlotLayer::Notes, true);
  d.SetLayerVisible(PlotLayer::Candidates, true);
  ASSERT_FALSE(p.beat_items_.empty());
  ASSERT_EQ(p.selected_measure_, -1);

  // Measure mode needs a measure to highlight. With the selection at -1 it picks measure 0, and an
  // existing selection is not covered here.
  d.SetEditMode(EditMode::Measures);
  EXPECT_EQ(d.edit_mode_, EditMode::Measures);
  EXPECT_EQ(p.selected_measure_, 0) << "the first measure, as none was selected";
  EXPECT_DOUBLE_EQ(p.note_items_[0]->opacity(), 0.5);
  EXPECT_DOUBLE_EQ(p.candidate_items_[2]->opacity(), 0.5);
  EXPECT_DOUBLE_EQ(p.beat_items_[0]->opacity(), 1.0);
  EXPECT_EQ(p.beat_items_[0]->zValue(), 10);
  ASSERT_FALSE(p.measure_highlight_items_.empty());
  EXPECT_TRUE(p.measure_highlight_items_[0]->isVisible());

  // Hiding beats in measure mode keeps the markers but hides the ruler's measure numbers.
  ASSERT_FALSE(d.timeline_.measure_numbers_.empty());
  d.SetLayerVisible(PlotLayer::Beats, false);
  EXPECT_TRUE(p.layer_visible_[PlotLayer::Beats]);
  EXPECT_TRUE(p.beat_items_[0]->isVisible());
  // The timeline keeps its own visibility table, so the same switch can be refused by the plots
  // and still be obeyed by the ruler.
  EXPECT_FALSE(d.timeline_.layer_visible_[PlotLayer::Beats]);
  EXPECT_FALSE(d.timeline_.measure_numbers_[0]->isVisible());

  // An opacity set for beats reaches only markers made later, until the next mode change.
  d.SetLayerOpacity(PlotLayer::Beats, 0.2);
  EXPECT_DOUBLE_EQ(p.beat_items_[0]->opacity(), 1.0);
  d.SetEditMode(EditMode::Notes);
  // The mode writes its own 0.5 over the 0.2 set above, so a custom beat opacity does not outlive
  // a mode change.
  EXPECT_DOUBLE_EQ(p.layer_opacity_[PlotLayer::Beats], 0.5);
  EXPECT_DOUBLE_EQ(p.beat_items_[0]->opacity(), 0.5);
  EXPECT_EQ(p.beat_items_[0]->zValue(), 3) << "under the notes";
  EXPECT_DOUBLE_EQ(p.note_items_[0]->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(p.candidate_items_[2]->opacity(), 1.0);
  EXPECT_FALSE(p.measure_highlight_items_[0]->isVisible());
  // In note mode beats can be hidden.
  d.SetLayerVisible(PlotLayer::Beats, false);
  EXPECT_FALSE(p.beat_items_[0]->isVisible());
  // Notes opacity applies at once.
  d.SetLayerOpacity(PlotLayer::Notes, 0.3);
  EXPECT_DOUBLE_EQ(p.note_items_[1]->opacity(), 0.3);
}

TEST(PlotsLayersTest, TheSpectrogramSwitchTakesItsBackdropButNotTheMargins) {
  editor_test::EditorFixture f;
  DisplayManager& d = *f.display_;
  ShowCandidates(d);
  internal::PlotsManager& p = d.plots_manager_;
  // The spectrogram layer starts off, so it is turned on first; otherwise the hidden tiles below
  // would prove nothing about the switch.
  d.SetLayerVisible(PlotLayer::Spectrogram, true);
  ASSERT_FALSE(p.tile_items_.empty());
  ASSERT_FALSE(p.margin_items_.empty());
  d.SetLayerVisible(PlotLayer::Spectrogram, false);
  EXPECT_FALSE(p.tile_items_[0]->isVisible());
  EXPECT_FALSE(p.background_items_[0]->isVisible());
  // The background has its own table entry, which follows the spectrogram switch in both
  // directions. The margin items are not tied to it and stay visible throughout.
  EXPECT_FALSE(p.layer_visible_[PlotLayer::Background]);
  EXPECT_TRUE(p.margin_items_[0]->isVisible());
  EXPECT_TRUE(p.margin_items_[1]->isVisible());
  d.SetLayerVisible(PlotLayer::Spectrogram, true);
  EXPECT_TRUE(p.background_items_[0]->isVisible());
}

TEST(PlotsLayersTest, TheTimelineSwitchShowsItsViewUntilTheNextLayout) {
  editor_test::EditorFixture f;
  DisplayManager& d = *f.display_;
  d.SetTimeVertical(false);
  // isVisibleTo tells whether the view would show if the window did, so the result does not depend
  // on the window being on screen.
  ASSERT_FALSE(f.below_view_->isVisibleTo(&f.window_));
  d.SetLayerVisible(PlotLayer::Timeline, true);
  EXPECT_TRUE(f.below_view_->isVisibleTo(&f.window_));
  // A layout decides the view's visibility afresh and overrides the switch: with no spectrogram
  // shown, the view that was just turned on disappears again.
  d.UpdateLayout();
  EXPECT_FALSE(f.below_view_->isVisibleTo(&f.window_)) << "no spectrogram shown";
  d.SetLayerVisible(PlotLayer::Keyboard, false);
  EXPECT_FALSE(f.beside_view_->isVisibleTo(&f.window_));
}

}  // namespace
