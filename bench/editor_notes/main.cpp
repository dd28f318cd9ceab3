// bench_editor_notes [notes] [seconds] [WxH], or bench_editor_notes <audio file> [WxH]: the
// editor's note drawing for a synthetic song of that length (default 300 s, 4/4 at 120 bpm)
// holding that many notes (default 10,000) and half as many candidates, or for a recording
// taken through the pipeline first, in a window of that size (default 1920x1080), offscreen. Prints, each timed
// until the window has repainted: a full redraw of the plots, the rebuild after a note edit,
// zoom steps, scrolls, and repaints of the visible notes. Goals: a zoom step or a note edit
// within 100 ms (no visible stall), a scroll within 16 ms (one frame at 60 Hz).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "app/language/LanguageStrings.h"
#include "bench/common/TranscribedSong.h"
#include "editor/display/DisplayManager.h"
#include "editor/items/CandidateGraphicsItem.h"
#include "editor/items/NoteGraphicsItem.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"
#include "tools/common/Usage.h"

namespace {

// Processor time of this process in ms: on a shared machine wall time mostly measures the load.
double CpuMs() { return std::clock() * 1000.0 / CLOCKS_PER_SEC; }

struct Timing {
  std::vector<double> wall, cpu;
  void Add(double wall_ms, double cpu_ms) {
    wall.push_back(wall_ms);
    cpu.push_back(cpu_ms);
  }
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  }
  static double Max(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  }
  void Print(const char* what) const {
    std::printf("%-44s median %7.1f ms processor, %7.1f ms wall; slowest %7.1f ms wall\n", what,
                Median(cpu), Median(wall), Max(wall));
  }
};

// Times one call, wall and processor.
template <typename F>
void Time(Timing& timing, F&& f) {
  QElapsedTimer timer;
  timer.start();
  const double cpu = CpuMs();
  f();
  timing.Add(timer.nsecsElapsed() / 1e6, CpuMs() - cpu);
}

// Runs the event loop until the window has shown the change: the scene's deferred work
// (polish, dirty regions, index), the queued side-view work and the repaint of the views,
// which the event loop itself paints (a repaint() after it would paint the plots twice).
void Settle(QApplication& app, PlotsGraphicsView&) {
  app.processEvents();
  app.processEvents();
}

// A piano song: chords and runs over the middle five octaves, notes of a sixteenth to a
// half note on the 16th-note grid, in two groups (hands), a few locked.
std::shared_ptr<TranscriptionJob> MakeSong(int note_count, double seconds) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  job->start_time = 0.0;
  job->stop_time = seconds;
  std::vector<Beat> beats;
  int number = 1;
  for (double t = 0.0; t <= seconds + 1e-9; t += 0.5) {
    const bool first = beats.empty();
    beats.emplace_back(number, t, first ? 4 : 0, first ? 4 : 0, first ? 120 : 0,
                       first ? 0 : Beat::kKeyUnchanged);
    number = number % 4 + 1;
  }
  while (beats.back().number != 1) {
    beats.emplace_back(number, beats.back().time + 0.5);
    number = number % 4 + 1;
  }
  job->beats = beats;
  job->beats_analyzer.UpdateMeasures();
  job->beats_ready = true;

  Spectrogram& s = job->spectrogram;
  s.time_step = 0.01;
  s.Init(0.0, seconds, 4.0);
  for (int b = 0; b < s.bin_count; ++b) {
    for (int f = 0; f < s.frame_count; ++f) {
      s.data[b][f] = static_cast<float>(0.5 + 0.5 * std::sin(b * 0.05 + f * 0.003));
    }
  }
  s.ComputeLevels();
  job->spectrogram_ready = true;

  std::mt19937 random(7);
  const int steps = static_cast<int>(seconds / 0.125) - 8;
  auto make = [&](float probability) {
    const int step = std::uniform_int_distribution<int>(0, steps)(random);
    const int length = 1 << std::uniform_int_distribution<int>(0, 3)(random);
    Note note(std::uniform_int_distribution<int>(24, 80)(random), step * 0.125,
              (step + length) * 0.125);
    note.probability = probability;
    note.group = note.key >= 39 ? 1 : 2;
    note.locked = std::uniform_int_distribution<int>(0, 20)(random) == 0;
    return note;
  };
  std::vector<Note> notes, candidates;
  for (int i = 0; i < note_count; ++i) notes.push_back(make(0.9f));
  for (int i = 0; i < note_count / 2; ++i) {
    candidates.push_back(make(std::uniform_real_distribution<float>(0.05f, 0.5f)(random)));
  }
  job->note_data.SetNotes(candidates, notes);
  job->notes_ready = true;
  return job;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_editor_notes [notes=10000] [seconds=300] [WxH=1920x1080]\n"
        "       bench_editor_notes <audio file> [WxH]\n"
        "Times the editor's note drawing, offscreen, for a synthetic song with that many\n"
        "notes or for a recording taken through the pipeline first: full redraws, note edits,\n"
        "zoom steps, scrolls.\n");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool recording = argc > 1 && QFileInfo(QString::fromLocal8Bit(argv[1])).isFile();
  const int size_arg = recording ? 2 : 3;
  const int note_count = argc > 1 && !recording ? std::atoi(argv[1]) : 10000;
  double seconds = argc > 2 && !recording ? std::atof(argv[2]) : 300.0;
  QSize size(1920, 1080);
  if (argc > size_arg) {
    const QStringList wh = QString(argv[size_arg]).split('x');
    size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
  }
  if (note_count < 1 || seconds < 10 || size.width() < 100 || size.height() < 100) {
    std::fprintf(stderr,
                 "usage: bench_editor_notes [notes > 0] [seconds >= 10] [WxH]\n"
                 "       bench_editor_notes <audio file> [WxH]\n");
    return 2;
  }
  TranscribedSong song;
  std::shared_ptr<TranscriptionJob> job;
  if (recording) {
    song = TranscribeSong(QString::fromLocal8Bit(argv[1]));
    if (!song.job) return 1;
    job = song.job;
    seconds = job->stop_time - job->start_time;
  } else {
    job = MakeSong(note_count, seconds);
  }

  QWidget window;
  auto* beside = new SideGraphicsView(&window);
  auto* below = new SideGraphicsView(&window);
  auto* plots = new PlotsGraphicsView(&window);
  auto* column = new QVBoxLayout(&window);
  auto* row = new QHBoxLayout();
  row->addWidget(beside);
  row->addWidget(plots);
  auto* lower = new QHBoxLayout();
  auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
  lower->addItem(spacer);
  lower->addWidget(below);
  column->addLayout(row, 1);
  column->addLayout(lower);
  window.resize(size);
  window.show();
  app.processEvents();
  LanguageStrings strings(QDir(QStringLiteral("/nonexistent")), QString());
  NoteNames names;
  DisplayManager display(plots, below, beside, spacer, &strings, &names);
  display.SetTimeVertical(false);
  for (PlotLayer layer : {PlotLayer::Spectrogram, PlotLayer::NoteLines, PlotLayer::Candidates,
                          PlotLayer::Notes, PlotLayer::Beats}) {
    display.SetLayerVisible(layer, true);
  }
  display.SetJob(job);
  display.SetSpectrogram(&job->spectrogram, &display.ColorMaps()[0]);
  display.SetEditMode(EditMode::Notes);
  app.processEvents();
  internal::PlotsManager& p = display.plots_manager_;
  std::printf("song %.0f s, %zu notes, %zu candidates, %zu beats; viewport %dx%d\n", seconds,
              job->note_data.Notes().size(), job->note_data.Candidates().size(), job->beats.size(),
              plots->viewport()->width(), plots->viewport()->height());

  // The zoom the window starts with: 2 pixels per 10 ms frame, keys fitted.
  display.SetHorizontalZoom(display.ZoomFractionForPixels(2.0, false));
  Settle(app, *plots);
  // Every step below is timed until the window has repainted, as the user waits for it.
  Timing full, edit, zoom, scroll, paint_near, paint_far, twice;
  for (int i = 0; i < 5; ++i) {
    Time(full, [&] {
      display.UpdateLayout();
      Settle(app, *plots);
    });
  }
  full.Print("full redraw of every layer");
  std::printf("  items in the plots scene: %d (%zu notes, %zu candidates)\n",
              static_cast<int>(p.scene_.items().size()), p.note_items_.size(),
              p.candidate_items_.size());
  // Two layouts in one pass of the event loop (a zoom slider set right after a spectrogram).
  for (int i = 0; i < 3; ++i) {
    Time(twice, [&] {
      display.UpdateLayout();
      display.UpdateLayout();
      Settle(app, *plots);
    });
  }
  twice.Print("two full redraws in one pass");

  // A note edit: add one note, then take it away again; each rebuilds notes and candidates.
  for (int i = 0; i < 5; ++i) {
    Note extra(86, 1.0 + i, 1.25 + i);
    std::set<size_t> added;
    Time(edit, [&] {
      added = job->note_data.AddNotes({extra}, false);
      Settle(app, *plots);
    });
    Time(edit, [&] {
      job->note_data.RemoveNotes(added, false);
      Settle(app, *plots);
    });
  }
  edit.Print("note edit (model, notes, candidates, selection)");

  display.CenterOnTime(seconds / 2);
  for (int i = 1; i <= 8; ++i) {
    Time(zoom, [&] {
      display.SetHorizontalZoom(0.05 * i);
      Settle(app, *plots);
    });
  }
  zoom.Print("zoom step (time 0.05 .. 0.4)");
  // Where a layout's time goes, at the last zoom (processor time).
  Timing keys, ruler, plot;
  const int key_px = static_cast<int>(display.key_extent_px_);
  const int time_px = static_cast<int>(display.time_extent_px_);
  // The margins of the song's beats at this zoom, near enough for timing.
  const std::pair<int, int> margins(static_cast<int>(2.0 * display.pixels_per_frame_ * 100),
                                    static_cast<int>(15.0 * display.pixels_per_frame_ * 100));
  for (int i = 0; i < 5; ++i) {
    Time(keys, [&] { display.DrawKeyboard(display.keyboard_, key_px, false); });
    Time(ruler, [&] {
      display.DrawTimeline(display.timeline_, time_px, margins.first + 100, margins.second + 100, true,
                           job, display.pixels_per_frame_ / job->spectrogram.time_step);
    });
    Time(plot, [&] { p.DrawPlots(key_px, time_px, margins.first, margins.second, false); });
  }
  keys.Print("  of a layout: keyboard");
  ruler.Print("  of a layout: time ruler");
  plot.Print("  of a layout: plots (every layer)");
  Settle(app, *plots);

  display.SetHorizontalZoom(display.ZoomFractionForPixels(2.0, false));
  Settle(app, *plots);
  for (int i = 0; i < 20; ++i) {
    Time(scroll, [&] {
      display.CenterOnTime(10.0 + i * (seconds - 20.0) / 20);
      Settle(app, *plots);
    });
  }
  scroll.Print("scroll, jumps of a fifteenth of the song");
  // A hand on the scroll bar or playback following: a tenth of the view per step.
  Timing glide;
  const double px_per_second = display.pixels_per_frame_ / job->spectrogram.time_step;
  const double tenth = plots->viewport()->width() / 10.0 / px_per_second;
  for (int i = 0; i < 40; ++i) {
    Time(glide, [&] {
      display.CenterOnTime(seconds / 3 + i * tenth);
      Settle(app, *plots);
    });
  }
  glide.Print("scroll, a tenth of the view per step");
  for (int i = 0; i < 10; ++i) Time(paint_near, [&] { plots->viewport()->repaint(); });
  paint_near.Print("repaint (2 px per frame)");

  // Everything on screen at once: the densest picture there is.
  display.SetHorizontalZoom(0.0);
  display.SetVerticalZoom(0.0);
  Settle(app, *plots);
  for (int i = 0; i < 5; ++i) Time(paint_far, [&] { plots->viewport()->repaint(); });
  paint_far.Print("repaint of the whole song (zoom 0)");
  display.CloseJob();
  return 0;
}
