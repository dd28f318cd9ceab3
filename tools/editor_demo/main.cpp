// editor_demo [FILE] [--screenshot OUT.png] [--size WxH] [--color-map N] [--zoom T[,K]]
//             [--time-vertical] [--all-color-maps] [--measure-mode] [--ui-scale S]
//             [--groups N] [--candidate-threshold X] [--layers L,...] [--centre T[,K]]
//             [--select T0,K0,T1,K1] [--play-key K] [--position MS]
// Opens the editor's views in a plain window. With FILE it processes the file through the
// JobManager as the program does and shows each part as it arrives. With --screenshot it
// writes a PNG of the window once the job is shown (at once without FILE) and exits; this
// works on the offscreen platform. --zoom gives the time and key zoom fractions (0..1); by
// default time is zoomed to 2 pixels per frame, as the window does. --all-color-maps writes one
// PNG per colour map, OUT_0.png .. OUT_3.png, from one run. --measure-mode shows the editor in
// measure mode (the first measure selected); --ui-scale sets the editor's UI scale.
// --groups spreads the transcribed notes over N groups by pitch, highest voice first, as a
// pianist's staves or a band's parts would; --candidate-threshold hides weaker candidates;
// --layers names the plots layers shown (default 1,2,3,4,10: spectrogram, key lines,
// candidates, notes, beats); --centre puts time T (and key K, 0..87) mid-view. --select
// selects the notes from time T0 to T1 and key K0 to K1; --play-key lights key K as a click;
// --position shows playback at MS milliseconds: the playback line and the sounding keys.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QSpacerItem>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "model/pitch/NoteNames.h"
#include "params/NoteNetWeights.h"
#include "tools/editor_demo/EditorDemoWindow.h"

namespace {

struct Options {
  QString file;
  QString screenshot;
  QSize size{1400, 800};
  int color_map = 0;
  double time_zoom = -1.0;  // below 0: 2 pixels per frame
  double key_zoom = 0.0;
  bool time_vertical = false;
  bool all_color_maps = false;
  bool measure_mode = false;
  double ui_scale = 1.0;
  int groups = 1;
  double candidate_threshold = 0.0;
  std::vector<PlotLayer> layers{PlotLayer::Spectrogram, PlotLayer::NoteLines,
                                PlotLayer::Candidates, PlotLayer::Notes, PlotLayer::Beats};
  double centre_time = -1.0;  // below 0: where the editor puts the song's start
  double centre_key = -1.0;
  std::vector<double> select;  // empty, or T0, K0, T1, K1
  int play_key = -1;
  double position_ms = -1.0;
};

// A number of the option's value within [low, high], or a message and false.
bool ReadNumber(const QCommandLineParser& parser, const QString& name, double low, double high,
                double* out) {
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const double value = parser.value(name).toDouble(&ok);
  if (!ok || value < low || value > high) {
    std::cerr << "--" << name.toStdString() << " wants a number from " << low << " to " << high
              << std::endl;
    return false;
  }
  *out = value;
  return true;
}

// Note i of the job goes to group 1 + band of its key: N bands of equal key span over the
// keys the notes use, the highest first.
void SpreadOverGroups(TranscriptionJob& job, int groups) {
  NoteData& data = job.note_data;
  const std::vector<Note> notes = data.NotesCopy();
  if (groups <= 1 || notes.empty()) return;
  const auto [low, high] = std::minmax_element(notes.begin(), notes.end(), NoteKeyLess);
  const int span = high->key - low->key + 1;
  std::vector<std::set<size_t>> bands(groups);
  for (size_t i = 0; i < notes.size(); ++i) {
    const int band = (high->key - notes[i].key) * groups / span;
    bands[std::min(band, groups - 1)].insert(i);
  }
  for (int g = 0; g < groups; ++g) data.SetGroup(bands[g], g + 1);
}

void AddOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Shows a job in the editor's views."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Audio, MIDI or project file."));
  parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Write a PNG and exit."),
                    QStringLiteral("png")});
  parser.addOption({QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size")});
  parser.addOption({QStringLiteral("color-map"), QStringLiteral("0 rainbow, 1 blue, 2 green, 3 orange."),
                    QStringLiteral("n")});
  parser.addOption({QStringLiteral("zoom"), QStringLiteral("Zoom fractions T[,K]."), QStringLiteral("t,k")});
  parser.addOption({QStringLiteral("time-vertical"), QStringLiteral("Time runs upward.")});
  parser.addOption({QStringLiteral("all-color-maps"), QStringLiteral("One PNG per colour map.")});
  parser.addOption({QStringLiteral("measure-mode"), QStringLiteral("Measure mode.")});
  parser.addOption({QStringLiteral("ui-scale"), QStringLiteral("UI scale, 0.5 to 3."), QStringLiteral("s")});
  parser.addOption({QStringLiteral("groups"), QStringLiteral("Spread the notes over N groups (1..15)."),
                    QStringLiteral("n")});
  parser.addOption({QStringLiteral("candidate-threshold"),
                    QStringLiteral("Hide candidates below this probability (0..1)."), QStringLiteral("x")});
  parser.addOption({QStringLiteral("layers"), QStringLiteral("Plots layers shown, e.g. 1,2,3,4,10."),
                    QStringLiteral("list")});
  parser.addOption({QStringLiteral("select"), QStringLiteral("Select notes in T0,K0,T1,K1."),
                    QStringLiteral("t0,k0,t1,k1")});
  parser.addOption({QStringLiteral("position"), QStringLiteral("Show playback at MS ms."),
                    QStringLiteral("ms")});
  parser.addOption({QStringLiteral("play-key"), QStringLiteral("Light key K (0..87)."), QStringLiteral("k")});
  parser.addOption({QStringLiteral("centre"), QStringLiteral("Time T s (and key K) mid-view."),
                    QStringLiteral("t,k")});
}

// The help and a mistyped option need no display: they are answered before the window's
// application, which aborts without one. False: the run ends with exit_code.
bool AnswerWithoutDisplay(int argc, char** argv, int* exit_code) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  AddOptions(parser);
  if (!parser.parse(arguments)) {
    std::cerr << parser.errorText().toStdString() << std::endl;
    *exit_code = 2;
    return false;
  }
  if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
    QCoreApplication app(argc, argv);
    parser.process(app);  // prints the help and exits
  }
  return true;
}

bool ParseOptions(const QApplication& app, Options* options) {
  QCommandLineParser parser;
  AddOptions(parser);
  parser.process(app);
  if (!parser.positionalArguments().isEmpty()) options->file = parser.positionalArguments().first();
  options->screenshot = parser.value(QStringLiteral("screenshot"));
  if (parser.isSet(QStringLiteral("size"))) {
    const QStringList wh = parser.value(QStringLiteral("size")).split('x');
    const int w = wh.value(0).toInt(), h = wh.size() == 2 ? wh.value(1).toInt() : 0;
    if (w < 100 || h < 100) {
      std::cerr << "--size wants WxH, each at least 100" << std::endl;
      return false;
    }
    options->size = QSize(w, h);
  }
  if (parser.isSet(QStringLiteral("color-map"))) {
    bool ok = false;
    options->color_map = parser.value(QStringLiteral("color-map")).toInt(&ok);
    if (!ok || options->color_map < 0 || options->color_map > 3) {
      std::cerr << "--color-map wants 0, 1, 2 or 3" << std::endl;
      return false;
    }
  }
  if (parser.isSet(QStringLiteral("zoom"))) {
    const QStringList parts = parser.value(QStringLiteral("zoom")).split(',');
    bool ok_t = false, ok_k = true;
    options->time_zoom = parts.value(0).toDouble(&ok_t);
    if (parts.size() > 1) options->key_zoom = parts.value(1).toDouble(&ok_k);
    if (!ok_t || !ok_k || options->time_zoom < 0 || options->time_zoom > 1 ||
        options->key_zoom < 0 || options->key_zoom > 1) {
      std::cerr << "--zoom wants fractions from 0 to 1" << std::endl;
      return false;
    }
  }
  options->time_vertical = parser.isSet(QStringLiteral("time-vertical"));
  options->all_color_maps = parser.isSet(QStringLiteral("all-color-maps"));
  options->measure_mode = parser.isSet(QStringLiteral("measure-mode"));
  if (parser.isSet(QStringLiteral("ui-scale"))) {
    bool ok = false;
    options->ui_scale = parser.value(QStringLiteral("ui-scale")).toDouble(&ok);
    if (!ok || options->ui_scale < 0.5 || options->ui_scale > 3.0) {
      std::cerr << "--ui-scale wants a number from 0.5 to 3" << std::endl;
      return false;
    }
  }
  double groups = 1;
  if (!ReadNumber(parser, QStringLiteral("groups"), 1, 15, &groups) ||
      !ReadNumber(parser, QStringLiteral("candidate-threshold"), 0, 1, &options->candidate_threshold)) {
    return false;
  }
  options->groups = static_cast<int>(groups);
  double play_key = -1;
  if (!ReadNumber(parser, QStringLiteral("play-key"), 0, 87, &play_key) ||
      !ReadNumber(parser, QStringLiteral("position"), 0, 1e9, &options->position_ms)) {
    return false;
  }
  options->play_key = static_cast<int>(play_key);
  if (parser.isSet(QStringLiteral("select"))) {
    for (const QString& part : parser.value(QStringLiteral("select")).split(',')) {
      bool ok = false;
      options->select.push_back(part.toDouble(&ok));
      if (!ok) options->select.clear();
      if (!ok) break;
    }
    if (options->select.size() != 4) {
      std::cerr << "--select wants four numbers: T0,K0,T1,K1" << std::endl;
      return false;
    }
  }
  if (parser.isSet(QStringLiteral("layers"))) {
    options->layers.clear();
    for (const QString& part : parser.value(QStringLiteral("layers")).split(',', Qt::SkipEmptyParts)) {
      bool ok = false;
      const int id = part.toInt(&ok);
      // The plots layers; the side views (7, 8) always show.
      if (!ok || id < 0 || id > 11 || id == 7 || id == 8) {
        std::cerr << "--layers wants plots layer ids 0..6 and 9..11" << std::endl;
        return false;
      }
      options->layers.push_back(static_cast<PlotLayer>(id));
    }
  }
  if (parser.isSet(QStringLiteral("centre"))) {
    const QStringList parts = parser.value(QStringLiteral("centre")).split(',');
    bool ok_t = false, ok_k = true;
    options->centre_time = parts.value(0).toDouble(&ok_t);
    if (parts.size() > 1) options->centre_key = parts.value(1).toDouble(&ok_k);
    if (!ok_t || !ok_k || options->centre_time < 0 || options->centre_key > 87) {
      std::cerr << "--centre wants a time of 0 s or more and a key up to 87" << std::endl;
      return false;
    }
  }
  if (!options->file.isEmpty() && !QFileInfo(options->file).isFile()) {
    std::cerr << "Cannot find " << options->file.toStdString() << std::endl;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int early_exit = 0;
  if (!AnswerWithoutDisplay(argc, argv, &early_exit)) return early_exit;
  QApplication app(argc, argv);
  RegisterQueuedTypes();
  Options options;
  if (!ParseOptions(app, &options)) return 2;

  auto job_manager = std::make_shared<JobManager>(true, QString());
  InitNoteNetWeights();
  // The log file and the start-up chores, as the program runs them before its first job.
  if (job_manager->StartupTasks()) return 0;
  NoteNames note_names(&job_manager->preferences_);
  EditorDemoWindow window;
  window.resize(options.size);
  auto display = std::make_shared<DisplayManager>(window.plots_view_, window.below_view_,
                                                  window.beside_view_, window.spacer_,
                                                  &job_manager->language_strings_, &note_names);
  display->SetTimeVertical(options.time_vertical);
  display->SetUiScale(options.ui_scale);
  // Every plots layer off but the background and the selection, then the ones asked for.
  for (PlotLayer layer : {PlotLayer::Spectrogram, PlotLayer::NoteLines, PlotLayer::Candidates,
                          PlotLayer::Notes, PlotLayer::HarmonicLines, PlotLayer::PlaybackLine,
                          PlotLayer::Beats, PlotLayer::MeasureHighlight}) {
    display->SetLayerVisible(layer, false);
  }
  for (PlotLayer layer : options.layers) display->SetLayerVisible(layer, true);
  display->SetCandidateThreshold(options.candidate_threshold);
  window.show();

  int exit_code = 0;
  auto write_screenshot = [&] {
    if (options.screenshot.isEmpty()) return;
    // Let queued layouts and repaints run first.
    QTimer::singleShot(300, &window, [&] {
      auto save = [&](const QString& path) {
        QApplication::processEvents();
        if (!window.grab().save(path)) {
          std::cerr << "Cannot write " << path.toStdString() << std::endl;
          exit_code = 1;
        }
      };
      const std::shared_ptr<TranscriptionJob> job = display->Job();
      if (job && job->spectrogram_ready && options.centre_time >= 0.0) {
        internal::PlotsManager& plots = display->plots_manager_;
        VisibleBounds visible;
        display->VisibleSceneRect(visible);
        const double key_position = options.centre_key >= 0.0
                                        ? display->key_extent_px_ - plots.KeyToY(options.centre_key)
                                        : (visible.low + visible.high) / 2;
        display->CenterOn(key_position, plots.TimeToX(options.centre_time));
      }
      if (job && job->spectrogram_ready && options.select.size() == 4) {
        // As a right-button drag over the plots would make it.
        internal::PlotsManager& plots = display->plots_manager_;
        const std::vector<double>& r = options.select;
        display->OnPlotsMouseDown(plots.TimeToX(r[0]), plots.KeyToY(r[1]), Qt::RightButton,
                                  Qt::NoModifier);
        display->OnPlotsMouseMove(plots.TimeToX(r[2]), plots.KeyToY(r[3]), Qt::NoModifier);
        display->OnPlotsMouseUp(plots.TimeToX(r[2]), plots.KeyToY(r[3]), Qt::RightButton);
        std::cerr << "Selected notes: " << display->SelectedNotes().size() << std::endl;
      }
      if (options.play_key >= 0) display->PlayKey(options.play_key);
      if (job && options.position_ms >= 0.0) {
        // One position report, as the playback engine sends them, with the line on.
        display->show_playback_line_ = true;
        const qint64 ms = static_cast<qint64>(options.position_ms);
        display->OnPlaybackPosition(ms, std::max<qint64>(ms + 1, job->stop_time * 1000), 1.0);
        display->OnPlaybackPaused();
        // Paused the line stays; the keys sounding there are lit again for the picture.
        display->OnPlaybackPosition(ms, std::max<qint64>(ms + 1, job->stop_time * 1000), 1.0);
        display->plots_manager_.StopPlaybackLine();
      }
      if (options.all_color_maps && job && job->spectrogram_ready) {
        QString base = options.screenshot;
        if (base.endsWith(QLatin1String(".png"))) base.chop(4);
        for (size_t i = 0; i < display->ColorMaps().size(); ++i) {
          display->SetSpectrogram(&job->spectrogram, &display->ColorMaps()[i]);
          save(QStringLiteral("%1_%2.png").arg(base).arg(i));
        }
      } else {
        save(options.screenshot);
      }
      app.exit(exit_code);
    });
  };
  QObject::connect(display.get(), &DisplayManager::Message, &window,
                   [](std::string text, bool) { std::cerr << text << std::endl; });

  QObject::connect(job_manager.get(), &JobManager::StartedJob, &window,
                   [&](std::shared_ptr<TranscriptionJob> job) { display->SetJob(job); });
  bool first_spectrogram = true;
  QObject::connect(job_manager.get(), &JobManager::SpectrogramReady, &window,
                   [&](bool display_to_user, bool, const Spectrogram* spectrogram) {
                     if (!display_to_user) return;
                     display->SetSpectrogram(spectrogram, &display->ColorMaps()[options.color_map]);
                     if (!first_spectrogram) return;
                     first_spectrogram = false;
                     const double time_zoom =
                         options.time_zoom >= 0.0
                             ? options.time_zoom
                             : display->ZoomFractionForPixels(2.0, options.time_vertical);
                     if (options.time_vertical) {
                       display->SetVerticalZoom(time_zoom);
                       display->SetHorizontalZoom(options.key_zoom);
                     } else {
                       display->SetHorizontalZoom(time_zoom);
                       display->SetVerticalZoom(options.key_zoom);
                     }
                   });
  QObject::connect(job_manager.get(), &JobManager::NotesReady, &window,
                   [&](std::shared_ptr<TranscriptionJob> job) {
                     display->OnNotesReady();
                     SpreadOverGroups(*job, options.groups);
                     display->SetEditMode(options.measure_mode ? EditMode::Measures : EditMode::Notes);
                   });
  QObject::connect(job_manager.get(), &JobManager::FinishedJob, &window,
                   [&](std::shared_ptr<TranscriptionJob>) { write_screenshot(); });
  QObject::connect(job_manager.get(), &JobManager::CancelledJob, &window,
                   [&](std::shared_ptr<TranscriptionJob>) {
                     std::cerr << "The job did not finish." << std::endl;
                     exit_code = 1;
                     write_screenshot();
                   });

  if (options.file.isEmpty()) {
    write_screenshot();
  } else {
    auto job = job_manager->CreateJob();
    job->input_filename = QFileInfo(options.file).absoluteFilePath();
    job->whole_song = true;
    job->find_notes = true;
    job_manager->AddJob(job);
  }
  const int code = app.exec();
  display->CloseJob();
  display.reset();
  job_manager->Shutdown(nullptr);
  return code != 0 ? code : exit_code;
}
