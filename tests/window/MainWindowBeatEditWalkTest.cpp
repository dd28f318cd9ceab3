// A walk through the window's beat and measure gestures: a fixed-seed random sequence of the
// measure panel's buttons and value controls, both shifts, beat drags, tapping runs, undo and
// redo, on the first, a middle and the last measure. Single-gesture tests do not reach the
// states such a sequence builds up (spacings halved many times over, measures doubled after a
// drag); after every step the beats must be ones the save takes, and every few steps a save
// and a reopen must give them back with the notes.
#include <QComboBox>
#include <QSpinBox>
#include <functional>
#include <random>
#include <sstream>

#include "MeasurePanelFixture.h"
#include "formats/project/ProjectFileLimits.h"
#include "model/beats/Beat.h"

namespace {

class BeatEditWalk : public MeasurePanel {
 protected:
  // Seeded draws, the same on every machine.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  double Uniform(double from, double to) { return from + (to - from) * (rng_() / 4294967296.0); }

  TranscriptionJob& Job() { return *job_; }
  int MeasureCount() { return static_cast<int>(Job().beats_analyzer.measures_.size()); }
  // The first, a middle or the last measure.
  int PickMeasure(std::string& said) {
    const int count = MeasureCount();
    switch (Pick(3)) {
      case 0:
        said += " first";
        return 0;
      case 1:
        said += " middle";
        return count / 2;
      default:
        said += " last";
        return count - 1;
    }
  }
  int DownbeatOf(int measure) {
    const BeatsAnalyzer& a = Job().beats_analyzer;
    return static_cast<int>(a.BeatIndex(a.measures_.at(size_t(measure)).front()));
  }
  double X(double t) { return window_->Display()->plots_manager_.TimeToX(t); }

  void Click(QAbstractButton* button, std::string& said) {
    if (!button->isEnabled()) {
      said += " (greyed)";
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // A beat of the measure (its downbeat, an inner beat) or the closing beat, dragged by a
  // few mouse moves, with Ctrl (the later beats along) now and then; sometimes far.
  void Drag(std::string& said) {
    const int measure = PickMeasure(said);
    size_t beat = size_t(DownbeatOf(measure));
    const int which = Pick(3);
    if (which == 1 && Job().beats_analyzer.measures_[size_t(measure)].size() > 1) {
      beat += 1 + size_t(Pick(int(Job().beats_analyzer.measures_[size_t(measure)].size()) - 1));
      said += " inner";
    } else if (which == 2) {
      beat = Job().beats.size() - 1;
      said += " closing";
    }
    const bool later = Pick(3) == 0;
    const Qt::KeyboardModifiers mods = later ? Qt::ControlModifier : Qt::NoModifier;
    const double from = Job().beats[beat].time;
    const double by = Pick(5) == 0 ? Uniform(-30.0, 30.0) : Uniform(-2.0, 2.0);
    said += " beat " + std::to_string(beat) + (later ? " with the later beats" : "") + " by " +
            std::to_string(by);
    DisplayManager& d = *window_->Display();
    const double y = d.plots_manager_.KeyToY(40);
    d.OnPlotsMouseDown(X(from), y, Qt::LeftButton, mods);
    for (int step = 1; step <= 3; ++step) d.OnPlotsMouseMove(X(from + by * step / 3.0), y, mods);
    d.OnPlotsMouseUp(X(from + by), y, Qt::LeftButton);
    QApplication::processEvents();
  }

  // A run armed at the measure and played, one to three taps at the song's positions after
  // its downbeat (now and then past the song's end), and the engine's stop.
  void TapRun(std::string& said) {
    MainWindow& w = *window_;
    const Ui_MainWindow& f = *w.Form();
    DisplayManager& d = *w.Display();
    const int measure = PickMeasure(said);
    if (measure < 0) return;
    Select(DownbeatOf(measure));
    f.tap_downbeats_button->click();
    if (!d.IsTapping()) {
      said += " (not armed)";
      return;
    }
    f.action_tap_downbeat->trigger();  // plays from the selected beat
    SettlePlayback(w);
    w.Playback()->state_ = PlaybackState::Playing;
    double at = Job().beats[size_t(DownbeatOf(measure))].time;
    const int taps = 1 + Pick(3);
    for (int i = 0; i < taps; ++i) {
      at += Uniform(0.2, 3.5);
      said += " tap " + std::to_string(at);
      // Rate 0: the tap falls on the reported position itself, whenever the key comes.
      emit w.Playback()->PositionChanged(qlonglong(at * 1000.0),
                                         qlonglong(Job().stop_time * 1000.0), 0.0);
      QApplication::processEvents();
      f.action_tap_downbeat->trigger();
    }
    EngineStops(w);
  }

  // A value of 1..largest in a spin box of the panel, for a measure drawn at random.
  void SetNumber(QSpinBox* box, int largest, std::string& said) {
    Select(DownbeatOf(PickMeasure(said)));
    const int value = 1 + Pick(largest);
    said += " " + std::to_string(value);
    if (box->isEnabled()) box->setValue(value);
  }

  // An item of one of the panel's lists, for a measure drawn at random.
  void SetItem(QComboBox* box, std::string& said) {
    Select(DownbeatOf(PickMeasure(said)));
    const int index = Pick(box->count());
    said += " item " + std::to_string(index);
    if (box->isEnabled()) box->setCurrentIndex(index);
  }

  // One gesture, drawn by its share of the draws (the shifts three shares each: what they do
  // builds up over many presses); true when it is one that records an edit when it does
  // anything (not undo or redo).
  bool Step(std::string& said) {
    const Ui_MainWindow& f = *window_->Form();
    const auto on_measure = [&](const char* name, QAbstractButton* button) {
      said = name;
      Select(DownbeatOf(PickMeasure(said)));
      Click(button, said);
    };
    const auto shift = [&](const char* name, QAbstractButton* button) {
      said = name;
      Click(button, said);
    };
    const auto key = [&](const char* name, Qt::Key k) {
      said = name;
      Type(k, Qt::ControlModifier);
    };
    const std::vector<std::pair<int, std::function<void()>>> gestures = {
        {1, [&] { on_measure("add measure", f.beat_add_button); }},
        {1, [&] { on_measure("remove measure", f.beat_remove_button); }},
        {1, [&] { on_measure("x2", f.beat_double_button); }},
        {1, [&] { on_measure("x1/2", f.beat_halve_button); }},
        {3, [&] { shift("<", f.shift_beats_left_button); }},
        {3, [&] { shift(">", f.shift_beats_right_button); }},
        {1, [&] { Drag(said = "drag"); }},
        {1, [&] { TapRun(said = "tapping run"); }},
        {1, [&] { SetNumber(f.beat_time_top_spinbox, 30, said = "top"); }},
        {1, [&] { SetItem(f.beat_time_bottom_combobox, said = "bottom"); }},
        {1, [&] { SetNumber(f.beat_tempo_spinbox, 999, said = "tempo"); }},
        {1, [&] { SetItem(f.beat_key_combobox, said = "key"); }},
        {1, [&] { key("undo", Qt::Key_Z); }},
        {1, [&] { key("redo", Qt::Key_Y); }},
    };
    int shares = 0;
    for (const auto& gesture : gestures) shares += gesture.first;
    int draw = Pick(shares);
    for (const auto& gesture : gestures) {
      if (draw < gesture.first) {
        gesture.second();
        break;
      }
      draw -= gesture.first;
    }
    return said != "undo" && said != "redo";
  }

  // The steps so far, for the failure message: the seed and these replay the walk.
  std::string History() const {
    std::ostringstream out;
    const size_t from = history_.size() > 40 ? history_.size() - 40 : 0;
    for (size_t i = from; i < history_.size(); ++i) out << "\n  " << i + 1 << ": " << history_[i];
    return out.str();
  }

  void Walk(uint32_t seed, int steps) {
    rng_.seed(seed);
    MainWindow& w = MakeWindow();
    std::vector<Note> notes;
    for (int i = 0; i < 16; ++i)
      notes.emplace_back(40 + (i * 7) % 30, 0.05 + i * 0.7, 0.35 + i * 0.7);
    job_ = ShowJob(6, 11.2, notes);
    const QString project = GiveProjectFile(*job_);
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    for (int step = 1; step <= steps; ++step) {
      const std::vector<Beat> before = Job().beats;
      const int mark = Mark();
      std::string said;
      const bool edit = Step(said);
      QApplication::processEvents();
      history_.push_back(said);
      ASSERT_FALSE(w.Display()->IsTapping()) << History();
      ASSERT_TRUE(project_limits::BeatsStorable(Job().beats, Job().start_time, Job().stop_time))
          << "seed " << seed << ", step " << step << ": beats a save refuses" << History();
      // A gesture that records a step changes the beats; one that would not is refused.
      if (edit && SameBeats(before, Job().beats)) {
        ASSERT_TRUE(LogSince(mark).filter("Do/Redo").isEmpty())
            << "seed " << seed << ", step " << step << ": an undo step that changes nothing"
            << History();
      }
      if (step % 25 == 0) {
        const auto reopened = SaveAndReopen(Job(), project);
        ASSERT_NE(reopened, nullptr) << "seed " << seed << ", step " << step << History();
        ASSERT_TRUE(box_texts_.isEmpty()) << "seed " << seed << ", step " << step << History();
        const std::vector<Note> kept = reopened->note_data.NotesCopy();
        const std::vector<Note> shown = Job().note_data.NotesCopy();
        ASSERT_EQ(kept.size(), shown.size()) << History();
        for (size_t i = 0; i < kept.size(); ++i) {
          EXPECT_EQ(kept[i].key, shown[i].key);
          EXPECT_DOUBLE_EQ(kept[i].start_time, shown[i].start_time);
          EXPECT_DOUBLE_EQ(kept[i].stop_time, shown[i].stop_time);
        }
      }
    }
  }

  std::mt19937 rng_;
  std::shared_ptr<TranscriptionJob> job_;
  std::vector<std::string> history_;
};

}  // namespace

// Each row a seed and what its walk tries that the window must refuse or hold back: seed 1 a
// shift that would put two beats at one time (step 43), a time signature that would be refused
// on standard output only and recorded as a step that changed nothing (step 81) and a drag
// past what a project file stores (step 213); seeds 6 and 39 drags with the later beats that
// would take the beats further past the song's end than a project file stores (steps 31 and 29).
TEST_F(BeatEditWalk, EveryStateOfAFixedSeedWalkSavesAndReopens) {
  struct Row {
    uint32_t seed;
    int steps;
  };
  const Row rows[] = {{1, 300}, {6, 300}, {39, 300}};
  CloseBoxesAsTheyCome();
  for (const Row& row : rows) {
    SCOPED_TRACE("seed " + std::to_string(row.seed));
    window_.reset();
    history_.clear();
    box_texts_.clear();
    Walk(row.seed, row.steps);
    if (HasFatalFailure()) return;
  }
}
