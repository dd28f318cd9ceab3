// The plots manager's layer tables as construction leaves them, and what the edit modes
// change in them.
#include <QGraphicsRectItem>
#include <gtest/gtest.h>

#include "editor/plots/PlotsManager.h"
#include "model/job/Spectrogram.h"

namespace {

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

TEST(PlotsLayersTest, ConstructionFillsTenLayersAndNoSideViews) {
  Spectrogram geometry;
  internal::PlotsManager plots(&geometry, nullptr);
  ASSERT_EQ(plots.layer_z_.size(), 10u);
  ASSERT_EQ(plots.layer_visible_.size(), 10u);
  ASSERT_EQ(plots.layer_opacity_.size(), 10u);
  for (const LayerRow& row : kConstructed) {
    const PlotLayer layer = static_cast<PlotLayer>(row.layer);
    SCOPED_TRACE(row.layer);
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

TEST(PlotsLayersTest, EditModesSetOpacityStackingAndHighlight) {
  Spectrogram geometry;
  internal::PlotsManager plots(&geometry, nullptr);
  plots.SetEditMode(EditMode::Notes);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Notes], 1.0);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Candidates], 1.0);
  EXPECT_DOUBLE_EQ(plots.layer_opacity_[PlotLayer::Beats], 0.5);
  EXPECT_EQ(plots.layer_z_[PlotLayer::Beats], 3);
  EXPECT_FALSE(plots.layer_visible_[PlotLayer::MeasureHighlight]);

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
  EXPECT_EQ(plots.layer_z_.size(), 10u);
}

TEST(PlotsLayersTest, CandidatesBelowTheThresholdStayHidden) {
  Spectrogram geometry;
  internal::PlotsManager plots(&geometry, nullptr);
  plots.SetLayerVisible(PlotLayer::Candidates, true);
  plots.SetCandidateThreshold(0.3);
  QGraphicsRectItem weak, strong, exact;
  plots.ApplyLayer(PlotLayer::Candidates, &weak, 0.29);
  plots.ApplyLayer(PlotLayer::Candidates, &strong, 0.8);
  plots.ApplyLayer(PlotLayer::Candidates, &exact, static_cast<double>(0.3f));
  EXPECT_FALSE(weak.isVisible());
  EXPECT_TRUE(strong.isVisible());
  EXPECT_TRUE(exact.isVisible());
  EXPECT_EQ(strong.zValue(), 5);
}

}  // namespace
