// A piece whose first beat is found at 0.74 s after a pickup of three notes: the editor draws
// the pickup where it sounds, edits notes there on the lead-in's grid, and a note moved there
// is still there after the project is saved and opened again.
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "editor/items/NoteGraphicsItem.h"
#include "editor/views/PlotsGraphicsView.h"
#include "formats/project/Pvxd.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/ShownJob.h"

namespace {

using editor_test::EditorFixture;

constexpr double kFirstBeat = 0.74;
constexpr double kBeat = 0.36;  // grid steps of 0.09 s
constexpr double kSeconds = 5.0;
constexpr int kBass = 29;       // D3 on the first beat

// The pickup (F#5 over C#3 at 0.02 s, G5 at 0.38 s), then A5 over D3 on the first beat.
std::shared_ptr<TranscriptionJob> PickupJob() {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  editor_test::FillShownJob(*job, kSeconds);
  std::vector<Beat> beats;
  for (int i = 0; i < 12; ++i) beats.emplace_back(i % 4 + 1, kFirstBeat + i * kBeat);
  beats.front() = Beat(1, kFirstBeat, 4, 4, 167, 0);
  beats.emplace_back(1, kFirstBeat + 12 * kBeat);
  job->beats = beats;
  job->beats_analyzer.UpdateMeasures();
  job->sample_rate = 44100;
  job->channel_count = 1;
  job->frame_count = int32_t(kSeconds * 44100);
  for (int32_t i = 0; i < job->frame_count; ++i)
    job->samples.push_back(int16_t(6000 * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
  job->duration = kSeconds;
  job->whole_song = true;
  std::vector<Note> notes;
  for (const auto& [key, start, stop] : std::vector<std::tuple<int, double, double>>{
           {57, 0.02, 0.38}, {28, 0.02, 0.38}, {58, 0.38, 0.74}, {60, 0.74, 1.10}, {kBass, 0.74, 2.18}}) {
    Note note(key, start, stop);
    note.probability = 0.9f;
    notes.push_back(note);
  }
  job->note_data.SetNotes({}, notes);
  job->notes_ready = true;
  return job;
}

class PickupNotes : public ::testing::Test {
 protected:
  void Show(const std::shared_ptr<TranscriptionJob>& job) {
    job_ = job;
    d_.SetTimeVertical(false);
    d_.SetJob(job_);
    d_.SetSpectrogram(&job_->spectrogram, &d_.ColorMaps()[0]);
    d_.OnNotesReady();
    d_.SetHorizontalZoom(0.5);
    d_.SetVerticalZoom(0.3);
    QApplication::processEvents();
  }
  double X(double t) { return d_.plots_manager_.TimeToX(t); }
  double Y(int key) { return d_.plots_manager_.KeyToY(key); }
  QPoint At(double t, int key) {
    f_.plots_view_->centerOn(X(t), Y(key));
    QApplication::processEvents();
    return f_.plots_view_->mapFromScene(QPointF(X(t), Y(key)));
  }
  QWidget* Viewport() { return f_.plots_view_->viewport(); }
  // The drawn note of a key that starts nearest t, or null.
  const internal::NoteGraphicsItem* ItemAt(int key, double t) {
    const internal::NoteGraphicsItem* best = nullptr;
    for (const internal::NoteGraphicsItem* item : d_.plots_manager_.note_items_)
      if (item->key_ == key && (!best || std::abs(item->rect_.left() - X(t)) < std::abs(best->rect_.left() - X(t))))
        best = item;
    return best;
  }
  void ExpectDrawnAt(int key, double start, double stop) {
    SCOPED_TRACE("key " + std::to_string(key) + " at " + std::to_string(start) + " s");
    const internal::NoteGraphicsItem* item = ItemAt(key, start);
    ASSERT_NE(item, nullptr);
    EXPECT_NEAR(item->rect_.left(), X(start), 1e-6);
    EXPECT_NEAR(item->rect_.right(), X(stop), 1e-6);
  }

  EditorFixture f_;
  DisplayManager& d_ = *f_.display_;
  std::shared_ptr<TranscriptionJob> job_;
};

}  // namespace

TEST_F(PickupNotes, ThePickupIsDrawnWhereItSoundsNotOnTheFirstBeat) {
  Show(PickupJob());
  ASSERT_EQ(d_.plots_manager_.note_items_.size(), 5u);
  ExpectDrawnAt(57, 0.02, 0.38);
  ExpectDrawnAt(28, 0.02, 0.38);
  ExpectDrawnAt(58, 0.38, 0.74);
  ExpectDrawnAt(60, 0.74, 1.10);
  ExpectDrawnAt(kBass, 0.74, 2.18);
}

TEST_F(PickupNotes, ANoteMovedBeforeTheFirstBeatStaysThereAfterSaveAndReopen) {
  Show(PickupJob());
  ASSERT_TRUE(job_->IsEditable());
  // The bass dragged six steps back, grabbed inside its first step.
  const QPoint press = At(kFirstBeat + 0.03, kBass);
  const QPoint to = f_.plots_view_->mapFromScene(QPointF(X(0.20 + 0.03), Y(kBass)));
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, press);
  for (const QPoint& at : {press + QPoint(-1, 0), to}) {
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
  }
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, to);
  ExpectDrawnAt(kBass, 0.20, 1.64);
  // A click in the lead-in adds a note on its grid.
  QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(0.30, 40));
  ASSERT_EQ(job_->note_data.NotesCopy().size(), 6u);
  ExpectDrawnAt(40, 0.29, 0.38);  // an open stop: to the next onset

  QTemporaryDir folder;
  const QString path = folder.filePath("pickup.pvxd");
  job_->output_paths[TranscriptionJob::kSlotProject] = path;
  ASSERT_TRUE(Pvxd().Save(job_));
  auto reopened = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  Pvxd().Load(path, reopened);
  ASSERT_FALSE(reopened->cancelled);
  reopened->beats_ready = reopened->spectrogram_ready = reopened->notes_ready = true;
  Show(reopened);
  ASSERT_EQ(d_.plots_manager_.note_items_.size(), 6u);
  ExpectDrawnAt(kBass, 0.20, 1.64);
  ExpectDrawnAt(40, 0.29, 0.38);
  ExpectDrawnAt(57, 0.02, 0.38);
  for (const Note& note : reopened->note_data.NotesCopy()) {
    if (note.key == kBass) {
      EXPECT_NEAR(note.start_time, 0.20, 1e-9);
    }
  }
}
