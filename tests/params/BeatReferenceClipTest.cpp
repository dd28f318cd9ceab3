// Beat detection against figures made outside the project: the reference clip's activations
// and beats from the research library the trained networks were published with, and the
// clip's band music retimed to a slow and a fast tempo.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/beats/ActivationText.h"
#include "engine/beats/BeatHMMSolver.h"
#include "engine/beats/DownbeatDetector.h"
#include "model/job/TranscriptionJob.h"
#include "params/BeatNetWeights.h"
#include "tests/common/TestPaths.h"
#include "tests/params/RenderedPiece.h"

namespace {

using Truth = std::vector<std::pair<double, int>>;

QString ClipPath(const QString& suffix) { return testpaths::SharedDir() + "/fixtures/beats/beat_clip_72" + suffix; }

std::string ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

Truth ReferenceBeats() {
  Truth beats;
  std::istringstream lines(ReadText(ClipPath(".beats.tsv")));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    double time;
    int number;
    if (line.rfind('#', 0) != 0 && fields >> time >> number) beats.emplace_back(time, number);
  }
  return beats;
}

std::shared_ptr<TranscriptionJob> JobFor(std::vector<float> mono) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->mono = std::move(mono);
  job->sample_rate = 44100.0;
  job->thread_count = 4;
  job->stop_time = job->mono.size() / 44100.0;
  return job;
}

// Every true beat has a found beat of its number within `window`, nothing else is found
// between the first and last true beats, and the list runs on past the end of the audio.
void ExpectBeats(const std::vector<Beat>& found, const Truth& truth, double window, double stop_time) {
  ASSERT_FALSE(found.empty());
  for (const auto& [time, number] : truth) {
    const Beat* nearest = &found.front();
    for (const Beat& b : found)
      if (std::abs(b.time - time) < std::abs(nearest->time - time)) nearest = &b;
    EXPECT_LE(std::abs(nearest->time - time), window) << "true beat at " << time;
    EXPECT_EQ(nearest->number, number) << "true beat at " << time;
  }
  const auto inside = std::count_if(found.begin(), found.end(), [&](const Beat& b) {
    return b.time > truth.front().first - window && b.time < truth.back().first + window;
  });
  EXPECT_EQ(inside, static_cast<long>(truth.size()));
  EXPECT_GT(found.back().time, stop_time);
}

}  // namespace

TEST(BeatReferenceClip, FeaturesAndEnsembleGiveTheReferenceActivations) {
  std::vector<std::array<float, 3>> reference;
  std::string why;
  ASSERT_TRUE(ReadActivationText(ReadText(ClipPath(".activations.tsv")), &reference, &why)) << why;
  std::vector<float> mono;
  ASSERT_TRUE(renderedpiece::LoadMono(ClipPath(".flac").toStdString(), mono, why)) << why;

  DownbeatDetector detector(BeatNetMemberLoaders{});
  const Tensor features = detector.Features(DownbeatDetector::IntegerSignal(mono, 44100.0));
  const Tensor out = BiBeatNetEnsemble(BeatNetParameterSet()).Run(features, 4);
  ASSERT_EQ(out.data[0].size(), reference.size());
  float worst = 0.0f;
  for (size_t t = 0; t < reference.size(); ++t)
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(out.data[0][t][k] - reference[t][k]));
  // The reference allows 0.01; ours agrees to rounding. 0.001 still catches a one-step loss
  // of every sample in decoding (0.004) or a wrong activation between the layers (0.4).
  EXPECT_LT(worst, 1e-3f);
}

TEST(BeatReferenceClip, OurDecoderGivesTheReferenceBeats) {
  const Truth reference = ReferenceBeats();
  ASSERT_EQ(reference.size(), 20u);
  std::vector<float> mono;
  std::string why;
  ASSERT_TRUE(renderedpiece::LoadMono(ClipPath(".flac").toStdString(), mono, why)) << why;

  // Through the whole detection, and the decoder alone on the reference's own activations.
  auto detected = JobFor(mono);
  DownbeatDetector(BeatNetParameterSet()).Run(detected);
  auto decoded = JobFor(mono);
  std::vector<std::array<float, 3>> rows;
  ASSERT_TRUE(ReadActivationText(ReadText(ClipPath(".activations.tsv")), &rows, &why)) << why;
  BeatHMMSolver().DecodeDownbeats(DecoderRows(rows), decoded);
  for (const auto& job : {detected, decoded}) {
    SCOPED_TRACE(job == detected ? "detected" : "decoded");
    ASSERT_FALSE(job->cancelled);
    EXPECT_EQ(job->beats.front().time_signature_top, 4);
    ExpectBeats(job->beats, reference, 0.01, job->stop_time);
  }
}

TEST(BeatReferenceClip, BandMusicKeepsItsTempoSlowAndFast) {
  const QByteArray midi = QByteArray::fromStdString(ReadText(ClipPath(".mid")));
  const int tempo_at = midi.indexOf(QByteArray("\xff\x51\x03", 3));
  ASSERT_GT(tempo_at, 0);
  // 76 bpm came out doubled with an extra activation between the layers.
  for (double bpm : {76.0, 180.0}) {
    SCOPED_TRACE(bpm);
    QByteArray retimed = midi;
    const int tempo = static_cast<int>(std::lround(60e6 / bpm));
    for (int i = 0; i < 3; ++i) retimed[tempo_at + 3 + i] = static_cast<char>((tempo >> (16 - 8 * i)) & 0xff);
    const QString folder = testpaths::BinaryDir() + "/test_fixtures";
    QDir().mkpath(folder);
    const QString stem = folder + QString("/band_%1").arg(bpm);
    std::string why;
    if (!QFile::exists(stem + ".wav")) {
      const QString scratch = stem + "." + QUuid::createUuid().toString(QUuid::Id128);
      QFile file(scratch + ".mid");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(retimed);
      file.close();
      const bool rendered = renderedpiece::RenderMidi((scratch + ".mid").toStdString(), (scratch + ".wav").toStdString(), why);
      QFile::remove(scratch + ".mid");
      if (!rendered) GTEST_SKIP() << why;
      QFile::rename(scratch + ".wav", stem + ".wav");  // fails harmlessly when another test won
      QFile::remove(scratch + ".wav");
    }
    std::vector<float> mono;
    ASSERT_TRUE(renderedpiece::LoadMono((stem + ".wav").toStdString(), mono, why)) << why;
    auto job = JobFor(mono);
    DownbeatDetector(BeatNetParameterSet()).Run(job);
    ASSERT_FALSE(job->cancelled);
    // Five bars of 4/4 from the first note at 0 s, closed by the next bar line.
    Truth truth;
    for (int k = 0; k <= 20; ++k) truth.emplace_back(k * 60.0 / bpm, k % 4 + 1);
    EXPECT_EQ(job->beats.front().time_signature_top, 4);
    ExpectBeats(job->beats, truth, 0.07, job->stop_time);
  }
}
