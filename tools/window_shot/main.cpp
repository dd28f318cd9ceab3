// window_shot OUT.png WIDTHxHEIGHT [UI_SCALE] [SONG [MORE_SONGS...]]
// Builds the main window as the program does (its preferences in a scratch folder), sizes
// it, processes SONG in it when given, and writes a picture of the window once SONG is done
// (further songs wait in the file queue meanwhile, so the picture shows their rows). Runs on
// any Qt platform; under xvfb-run it shows what a user sees.
// With SONG it prints, on standard error, when the window was shown, the first spectrogram
// drawn, the notes drawn and editing on.
// Views before the picture, from the environment: SHOT_MEASURE_BEAT=N opens the measure tab
// with beat N selected; SHOT_TIME_VERTICAL=1 puts time on the vertical axis;
// SHOT_HIDE_KEYBOARD=1 and SHOT_HIDE_TIMELINE=1 hide those side views; SHOT_BACK_TO_NOTES=1
// goes back to the note tab after the measure tab has shown, SHOT_BACK_TO_NOTES=2 resizes the
// window by 40x30 and back after that. It prints where the plots begin.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "app/manager/JobManager.h"
#include "app/start/CommandLine.h"
#include "app/start/QueuedTypes.h"
#include "desktop/MainWindowStart.h"
#include "editor/display/DisplayManager.h"
#include "model/job/TranscriptionJob.h"
#include "params/NoteNetWeights.h"
#include "tools/common/Usage.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: window_shot OUT.png WIDTHxHEIGHT [UI_SCALE] [SONG [MORE_SONGS...]]\n"
        "Builds the main window at that size and UI scale, processes SONG in it when given\n"
        "and writes a picture of the window to OUT.png. Needs a Qt platform (a display, Xvfb\n"
        "or QT_QPA_PLATFORM=offscreen).\n");
  }
  QElapsedTimer since_start;
  since_start.start();
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  // As the program does it: the score page's web engine cannot start its sandbox as root.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Partivox"));
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: window_shot OUT.png WIDTHxHEIGHT [UI_SCALE] [SONG]\n");
    return 2;
  }
  const QStringList size = args[2].split(QLatin1Char('x'));
  if (size.size() != 2) return 2;
  RegisterQueuedTypes();
  InitNoteNetWeights();
  auto manager = std::make_shared<JobManager>(false, QString());
  // No start-up chores here: jobs may run at once. The score window would cover the picture.
  manager->startup_done_ = true;
  manager->preferences_.open_sheet_music_after_processing = false;
  manager->preferences_.initialized_scale_factor = true;
  manager->preferences_.ui_scale_factor = args.size() > 3 ? args[3].toDouble() : 1.0;
  // The job the command line makes for a song given to the window.
  auto make_job = [&](const QString& song) {
    std::shared_ptr<TranscriptionJob> made;
    QCommandLineParser parser;
    DeclareCommandLine(parser);
    if (!parser.parse({args[0], song}) || MakeStartJob(parser, false, *manager, &made) != StartJobResult::kStart) {
      std::fprintf(stderr, "cannot make a job of %s\n", qPrintable(song));
      made.reset();
    }
    return made;
  };
  std::shared_ptr<TranscriptionJob> job;
  if (args.size() > 4 && !(job = make_job(args[4]))) return 2;
  bool finished = !job;
  QObject::connect(manager.get(), &JobManager::FinishedJob, [&finished](auto) { finished = true; });
  std::unique_ptr<QObject> window = StartMainWindow(manager, job);
  auto* w = static_cast<MainWindow*>(window.get());
  // Connected after the window's own handlers, so each time is taken once the window has
  // handled the report.
  auto at = [&since_start](const char* what) {
    std::fprintf(stderr, "%-26s %7.3f s\n", what, since_start.elapsed() / 1000.0);
  };
  at("window shown");
  bool spectrogram_seen = false;
  QObject::connect(manager.get(), &JobManager::SpectrogramReady, [&](bool shown, bool, auto, auto) {
    if (!shown || spectrogram_seen) return;
    spectrogram_seen = true;
    at("first spectrogram shown");
  });
  QObject::connect(manager.get(), &JobManager::NotesReady, [&](auto) { at("notes drawn"); });
  QObject::connect(manager.get(), &JobManager::FinishedJob, [&](auto) {
    if (w->editing_enabled_) at("notes editable");
  });
  w->resize(size[0].toInt(), size[1].toInt());
  for (int i = 5; i < args.size(); ++i) {
    std::shared_ptr<TranscriptionJob> more = make_job(args[i]);
    if (!more) return 2;
    w->ShowQueueItem(more, true);
    manager->AddJob(more);
  }
  QElapsedTimer timer;
  timer.start();
  while (!finished && timer.elapsed() < 120000) app.processEvents(QEventLoop::AllEvents, 50);
  const Ui_MainWindow& form = *w->Form();
  if (qEnvironmentVariableIsSet("SHOT_MEASURE_BEAT")) {
    form.editor_tabs->setCurrentWidget(form.measures_tab);
    w->Display()->plots_manager_.SelectMeasure(qEnvironmentVariableIntValue("SHOT_MEASURE_BEAT"));
  }
  if (qEnvironmentVariableIntValue("SHOT_TIME_VERTICAL") == 1) form.action_time_vertical_checkbox->setChecked(true);
  if (qEnvironmentVariableIntValue("SHOT_HIDE_KEYBOARD") == 1) form.action_keyboard_checkbox->setChecked(false);
  if (qEnvironmentVariableIntValue("SHOT_HIDE_TIMELINE") == 1) form.action_timeline_checkbox->setChecked(false);
  auto settle = [&app] {
    for (int i = 0; i < 20; ++i) app.processEvents(QEventLoop::AllEvents, 20);
  };
  const int back_to_notes = qEnvironmentVariableIntValue("SHOT_BACK_TO_NOTES");
  if (back_to_notes > 0) {
    settle();
    form.editor_tabs->setCurrentWidget(form.notes_tab);
  }
  if (back_to_notes == 2) {
    settle();
    w->resize(w->size() + QSize(40, 30));
    settle();
    w->resize(size[0].toInt(), size[1].toInt());
  }
  // Let the last layout and paint settle.
  settle();
  const QLayout* display = form.display_layout;
  std::printf("plots begin at x %d\n", display->parentWidget()->mapTo(w, display->geometry().topLeft()).x());
  const bool saved = w->grab().save(args[1], "PNG");
  if (qEnvironmentVariableIsSet("DEBUG_QUEUE")) {
    QLayout* q = w->Form()->file_queue_layout;
    for (int i = 0; i < q->count(); ++i) {
      QWidget* row = q->itemAt(i)->widget();
      if (row) std::printf("row %d: %d,%d %dx%d visible=%d\n", i, row->x(), row->y(), row->width(), row->height(), row->isVisible());
    }
    QWidget* c = w->Form()->file_queue_scroll_area->widget();
    std::printf("contents %dx%d, area %dx%d\n", c->width(), c->height(), w->Form()->file_queue_scroll_area->width(), w->Form()->file_queue_scroll_area->height());
  }
  std::printf("%s %dx%d\n", saved ? "wrote" : "could not write", w->width(), w->height());
  window.reset();
  return saved ? 0 : 1;
}
