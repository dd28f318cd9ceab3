// The trained ensemble on rendered music against the independent NumPy forward pass, and its
// repeatability over thread counts and runs.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "engine/beats/DownbeatDetector.h"
#include "params/BeatNetWeights.h"
#include "tests/common/TestPaths.h"
#include "tests/params/RenderedPiece.h"

namespace {

constexpr int kFrames = 400;  // four seconds: the NumPy loop is slow

// Raw floats, row after row, with no header or row length; the script and this test must agree on
// the shape.
bool WriteFloats(const QString& path, const std::vector<std::vector<float>>& rows) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const auto& row : rows)
    file.write(reinterpret_cast<const char*>(row.data()), static_cast<qint64>(row.size() * sizeof(float)));
  return true;
}

std::vector<float> ReadFloats(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives an empty list, which the size checks in the test then
  // report.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(float));
  return values;
}

class BeatNetOnMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    renderedpiece::Piece piece;
    std::string why;
    // Skipping in SetUp also keeps the test body from running, so no test sees unset features.
    if (!renderedpiece::Render(4, 120.0, 3, piece, why)) GTEST_SKIP() << why;
    // Features are computed from the signal alone, so no trained weights are loaded for this
    // detector.
    DownbeatDetector detector(BeatNetMemberLoaders{});
    features_ = detector.Features(DownbeatDetector::IntegerSignal(piece.mono, 44100.0));
    // Needed before the cut: resize would otherwise fill a shorter piece up with empty rows.
    ASSERT_GE(features_.shape[1], kFrames);
    features_.data[0].resize(kFrames);
    // The shape is kept apart from the data and must be shortened with it, or the networks would
    // be told of more frames than there are.
    features_.shape[1] = kFrames;
  }
  Tensor features_;
};

}  // namespace

TEST_F(BeatNetOnMusic, MatchesTheNumPyReference) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(WriteFloats(dir.filePath("features.f32"), features_.data[0]));
  std::string why;
  const std::string script = (testpaths::SourceDir() + "/tools/beat_net_reference/beat_net_reference.py").toStdString();
  // The script reads the features and writes two results, the whole ensemble's and member 3's.
  // Comparing a single member as well helps tell a fault in a network from one in combining them.
  if (!renderedpiece::RunPython({script, (testpaths::SharedDir() + "/models/downbeats").toStdString(),
                                 dir.filePath("features.f32").toStdString(), dir.filePath("ensemble.f32").toStdString(),
                                 "--member", "3", dir.filePath("member3.f32").toStdString()},
                                nullptr, why))
    GTEST_SKIP() << why;
  const std::vector<float> reference = ReadFloats(dir.filePath("ensemble.f32"));
  const std::vector<float> member_reference = ReadFloats(dir.filePath("member3.f32"));
  // Three values per frame, 1200 in all. Frame t's value k is at t * 3 + k, so frame 2's value 1
  // is at 7.
  ASSERT_EQ(reference.size(), kFrames * 3u);
  ASSERT_EQ(member_reference.size(), kFrames * 3u);

  const BeatNetMemberLoaders loaders = BeatNetParameterSet();
  BeatNetMember member;
  loaders.loaders[3](member);
  const Tensor member_out = member.Forward(features_, 1);
  const Tensor ensemble_out = BiBeatNetEnsemble(loaders).Run(features_, 4);
  float worst_member = 0.0f, worst_ensemble = 0.0f, beat_peak = 0.0f;
  for (int t = 0; t < kFrames; ++t)
    for (int k = 0; k < 3; ++k) {
      worst_member = std::max(worst_member, std::abs(member_out.data[0][t][k] - member_reference[t * 3 + k]));
      worst_ensemble = std::max(worst_ensemble, std::abs(ensemble_out.data[0][t][k] - reference[t * 3 + k]));
      // Leaves out value 0 and keeps the larger of the other two, so that agreement on an output
      // without any beats does not pass.
      if (k > 0) beat_peak = std::max(beat_peak, ensemble_out.data[0][t][k]);
    }
  EXPECT_LT(worst_member, 1e-4f);
  EXPECT_LT(worst_ensemble, 1e-4f);
  EXPECT_GT(beat_peak, 0.3f);  // the music has beats the networks hear
}

TEST_F(BeatNetOnMusic, SameOutputWithOneOrEightThreadsAndOnASecondRun) {
  BiBeatNetEnsemble ensemble(BeatNetParameterSet());
  const Tensor one = ensemble.Run(features_, 1);
  // Compared exactly, not within a tolerance. Float sums depend on the order of adding, so the
  // members must be combined in an order that does not follow the threads.
  EXPECT_EQ(ensemble.Run(features_, 8).data, one.data);
  // The same object runs again, so nothing may carry over from the earlier runs.
  EXPECT_EQ(ensemble.Run(features_, 1).data, one.data);
}
