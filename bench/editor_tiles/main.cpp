// bench_editor_tiles [seconds | audio file] [WxH]: the editor's spectrogram drawing for a
// synthetic song of that length (default 300 s, 352 bins at 10 ms), or for a recording taken
// through the pipeline first, in a window of that size (default 1920x1080), offscreen. Prints the tile build, the first paint, later paints of the visible tiles, and
// zoom steps (layout and repaint). Goals: later paints at most 16 ms, a zoom step at most 50 ms.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/language/LanguageStrings.h"
#include "bench/common/TranscribedSong.h"
#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"
#include "tools/common/Usage.h"

namespace {

// Processor time of this process in ms: on a shared machine wall time mostly measures the load.
double CpuMs() { return std::clock() * 1000.0 / CLOCKS_PER_SEC; }

// Takes its own copy, so sorting leaves the caller's samples in the order they were measured. The
// list must not be empty. With an even count it gives the upper of the two middle values: of 10
// samples, index 5, the sixth smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Paints the plots viewport into an image, as a repaint of the window would.
double PaintMs(PlotsGraphicsView& view, QImage& target) {
  QElapsedTimer timer;
  timer.start();
  QPainter painter(&target);
  // The empty target rectangle means the whole image. The image has the viewport's size, so the
  // picture is drawn one to one and no scaling is timed.
  view.render(&painter, QRectF(), view.viewport()->rect());
  painter.end();
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, false)) {
    return PrintUsage(
        "usage: bench_editor_tiles [seconds=300 | audio file] [WxH=1920x1080]\n"
        "Times the editor's spectrogram drawing, offscreen, for a synthetic song of that\n"
        "length or for a recording taken through the pipeline first: the tile build, paints\n"
        "and zoom steps.\n");
  }
  // Must come before the QApplication, which picks its platform while being built. A value already
  // set by the user wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // An existing file wins over a number. Text that is neither becomes 0 in atof, and the range
  // check below then ends the run with the usage line.
  const bool recording = argc > 1 && QFileInfo(QString::fromLocal8Bit(argv[1])).isFile();
  double seconds = argc > 1 && !recording ? std::atof(argv[1]) : 300.0;
  QSize size(1920, 1080);
  if (argc > 2) {
    // "1280x720" gives 1280 and 720. A missing or unreadable part becomes 0, which the check below
    // turns away.
    const QStringList wh = QString(argv[2]).split('x');
    size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
  }
  if (seconds <= 0 || size.width() < 100 || size.height() < 100) {
    std::fprintf(stderr, "usage: bench_editor_tiles [seconds > 0 | audio file] [WxH]\n");
    return 2;
  }

  // Declared at this level so that the manager lives until main returns. It stays empty for a
  // synthetic song.
  TranscribedSong song;
  std::shared_ptr<TranscriptionJob> job;
  if (recording) {
    song = TranscribeSong(QString::fromLocal8Bit(argv[1]));
    if (!song.job) return 1;
    job = song.job;
    seconds = job->stop_time - job->start_time;
  } else {
    job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
    job->stop_time = seconds;
    Spectrogram& synthetic = job->spectrogram;
    synthetic.time_step = 0.01;
    synthetic.Init(0.0, seconds, 4.0);
    for (int b = 0; b < synthetic.bin_count; ++b) {
      for (int f = 0; f < synthetic.frame_count; ++f) {
        // A ripple around 0.5 that stays within 0 and 1. Its swing fades over every 50 frames,
        // half a second at 10 ms, from full size to about 0.14 of it (exp(-49/25)), then jumps
        // back.
        synthetic.data[b][f] = static_cast<float>(
            0.5 + 0.5 * std::sin(b * 0.05 + f * 0.003) * std::exp(-((f % 50) / 25.0)));
      }
    }
    synthetic.ComputeLevels();
    job->spectrogram_ready = true;
  }
  Spectrogram& s = job->spectrogram;

  QWidget window;
  // The window owns the three views. The display, declared after the window, is destroyed first,
  // so its views outlive it.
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
  // Lets the layout give the viewport its real size before the display is built on it.
  app.processEvents();
  LanguageStrings strings(QDir(QStringLiteral("/nonexistent")), QString());
  NoteNames names;
  DisplayManager display(plots, below, beside, spacer, &strings, &names);
  display.SetTimeVertical(false);
  display.SetLayerVisible(PlotLayer::Spectrogram, true);
  display.SetLayerVisible(PlotLayer::Beats, true);
  display.SetJob(job);

  QElapsedTimer timer;
  timer.start();
  display.SetSpectrogram(&s, &display.ColorMaps()[0]);
  // Read before the events are processed, so work left to the event loop is not counted in the
  // build.
  const double build_ms = timer.nsecsElapsed() / 1e6;
  app.processEvents();
  QImage target(plots->viewport()->size(), QImage::Format_RGB32);
  std::printf("song %.0f s: %d frames x %d bins, %zu tiles; viewport %dx%d\n", seconds,
              s.frame_count, s.bin_count, display.plots_manager_.tile_pixmaps_.size(),
              plots->viewport()->width(), plots->viewport()->height());
  std::printf("tiles and first layout: %.1f ms\n", build_ms);

  for (double zoom : {0.0, 0.3, 1.0}) {
    timer.restart();
    display.SetHorizontalZoom(zoom);
    display.SetVerticalZoom(zoom);
    // Covers the horizontal and the vertical change together, and is read before centring so that
    // the scroll is left out.
    const double layout_ms = timer.nsecsElapsed() / 1e6;
    // The middle is counted from where the job starts: a stretch from 30 s to 130 s is centred on
    // 80 s.
    display.CenterOnTime(job->start_time + seconds / 2);
    const double first_ms = PaintMs(*plots, target);
    std::vector<double> later, later_cpu;
    for (int i = 0; i < 15; ++i) {
      const double cpu = CpuMs();
      later.push_back(PaintMs(*plots, target));
      later_cpu.push_back(CpuMs() - cpu);
    }
    std::printf("zoom %.1f: zoom step (layout) %.1f ms, first paint %.1f ms, later paints %.1f ms "
                "wall, %.1f ms processor (median of 15)\n",
                zoom, layout_ms, first_ms, Median(later), Median(later_cpu));
  }
  std::vector<double> steps, cpu_steps;
  // Only the time axis changes here; the vertical zoom stays at the 1.0 left by the loop above.
  // The first step therefore drops from 1.0 to 0.05, and the later ones grow by 0.05.
  for (int i = 1; i <= 10; ++i) {
    timer.restart();
    const double cpu = CpuMs();
    display.SetHorizontalZoom(0.05 * i);
    PaintMs(*plots, target);
    steps.push_back(timer.nsecsElapsed() / 1e6);
    cpu_steps.push_back(CpuMs() - cpu);
  }
  std::printf("zoom step with repaint, 0.05 to 0.5: median %.1f ms wall, %.1f ms processor; "
              "slowest %.1f ms wall\n",
              Median(steps), Median(cpu_steps), *std::max_element(steps.begin(), steps.end()));

  // Where a layout's time goes, at the last zoom (processor time, median of 5).
  std::vector<double> keys, ruler, plot, paint;
  const int key_px = static_cast<int>(display.key_extent_px_);
  const int time_px = static_cast<int>(display.time_extent_px_);
  for (int i = 0; i < 5; ++i) {
    // Neighbouring parts share one clock reading, so nothing between them goes uncounted: the end
    // of the keyboard, t1, is the start of the ruler.
    double t0 = CpuMs();
    display.DrawKeyboard(display.keyboard_, key_px, false);
    double t1 = CpuMs();
    // The last argument is pixels per second: 2 pixels per frame at 0.01 s a frame make 200. Both
    // margins are 100 larger than those given to the plots below.
    display.DrawTimeline(display.timeline_, time_px, 300, 1600, true, job,
                         display.pixels_per_frame_ / s.time_step);
    double t2 = CpuMs();
    display.plots_manager_.DrawPlots(key_px, time_px, 200, 1500, false);
    double t3 = CpuMs();
    PaintMs(*plots, target);
    double t4 = CpuMs();
    keys.push_back(t1 - t0);
    ruler.push_back(t2 - t1);
    plot.push_back(t3 - t2);
    paint.push_back(t4 - t3);
  }
  std::printf("layout parts (processor): keyboard %.1f ms, time ruler %.1f ms, plots %.1f ms; "
              "paint %.1f ms\n",
              Median(keys), Median(ruler), Median(plot), Median(paint));
  // Done while the job is still alive, since the display was given a pointer to the spectrogram
  // inside it.
  display.CloseJob();
  return 0;
}
