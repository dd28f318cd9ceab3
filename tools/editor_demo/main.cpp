// editor_demo [FILE] [--screenshot OUT.png] [--size WxH] [--color-map N] [--zoom T[,K]]
//             [--time-vertical] [--all-color-maps] [--measure-mode] [--ui-scale S]
// Opens the editor's views in a plain window. With FILE it processes the file through the
// JobManager as the program does and shows each part as it arrives. With --screenshot it
// writes a PNG of the window once the job is shown (at once without FILE) and exits; this
// works on the offscreen platform. --zoom gives the time and key zoom fractions (0..1); by
// default time is zoomed to 2 pixels per frame, as the window does. --all-color-maps writes one
// PNG per colour map, OUT_0.png .. OUT_3.png, from one run. --measure-mode shows the editor in
// measure mode (the first measure selected); --ui-scale sets the editor's UI scale.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPixmap>
#include <QSpacerItem>
#include <QTimer>
#include <iostream>
#include <memory>

#include "app/JobManager.h"
#include "app/QueuedTypes.h"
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
};

bool ParseOptions(const QApplication& app, Options* options) {
  QCommandLineParser parser;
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
  if (!options->file.isEmpty() && !QFileInfo(options->file).isFile()) {
    std::cerr << "Cannot find " << options->file.toStdString() << std::endl;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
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
  for (PlotLayer layer : {PlotLayer::Spectrogram, PlotLayer::NoteLines, PlotLayer::Candidates,
                          PlotLayer::Notes, PlotLayer::Beats}) {
    display->SetLayerVisible(layer, true);
  }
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
                   [&](std::shared_ptr<TranscriptionJob>) {
                     display->OnNotesReady();
                     if (options.measure_mode) display->SetEditMode(EditMode::Measures);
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
