// Construction, signal wiring and teardown of the main window.
#include "window/main/MainWindow.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "engine/workers/ThreadStart.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/ChoiceTiles.h"
#include "window/main/KeyPressClock.h"
#include "window/main/PreparedTiles.h"

MainWindow::MainWindow(std::shared_ptr<JobManager> job_manager, std::shared_ptr<TranscriptionJob> startup_job)
    : WindowCore(std::move(job_manager), std::move(startup_job)),
      key_signature_fifths_{0, 1, 2, 3, 4, 5, 6, 7, -1, -2, -3, -4, -5, -6, -7},
      time_signature_bottoms_{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024},
      ui_(new Ui_MainWindow) {
  try {
    LogStep(QStringLiteral("Initializing MainWindow"));
    ui_->setupUi(this);
    LogStep(QStringLiteral("UI Setup complete"));

    // Job results, and the contribution the other way: queued, so the upload (which waits
    // for the web service) runs after the question box and its handler have returned.
    JobManager* manager = job_manager_.get();
    connect(manager, &JobManager::AudioReady, this, &MainWindow::AudioReady);
    connect(manager, &JobManager::SpectrogramReady, this, &MainWindow::SpectrogramReady);
    connect(manager, &JobManager::NotesReady, this, &MainWindow::NotesReady);
    connect(this, &MainWindow::ContributeJobUpload, manager, &JobManager::ContributeJob, Qt::QueuedConnection);

    LogStep(QStringLiteral("Creating Playback manager"));
    // The 88 samples decode here, on the GUI thread, before the window first shows.
    playback_manager_ = std::make_unique<PlaybackManager>(paths_->piano_key_prefix);
    playback_manager_->moveToThread(&playback_thread_);

    key_press_clock_ = new KeyPressClock(this);
    qApp->installEventFilter(key_press_clock_);

    // Sets the volume sliders from the preferences, which writes into the engine: after it.
    InitGui();
    // A shown spectrogram's tiles are made on the processing thread as it announces them.
    prepared_tiles_ = std::make_shared<PreparedTiles>(display_manager_->TileFrames());
    SelectTileColorMap();
    manager->SetSpectrogramPreparer(
        [tiles = prepared_tiles_](const Spectrogram* spectrogram, const std::shared_ptr<TranscriptionJob>& job) {
          tiles->Prepare(spectrogram, job->thread_count);
        });
    choice_tiles_ = std::make_unique<ChoiceTiles>(
        display_manager_->TileFrames(),
        [this](const std::shared_ptr<TranscriptionJob>& job, const Spectrogram* spectrogram, const ColorMap* map,
               std::vector<QImage>* tiles) {
          if (job != current_job_) return;
          if (!tiles) {
            Message(strings_->OUT_OF_MEMORY, false);
            return;
          }
          LogStep(QStringLiteral("Chosen spectrogram tiles shown"));
          display_manager_->SetSpectrogram(spectrogram, map, tiles);
        });

    // Playback: every connection is queued, whichever way it points.
    PlaybackManager* playback = playback_manager_.get();
    DisplayManager* display = display_manager_.get();
    connect(playback, &PlaybackManager::PositionChanged, display, &DisplayManager::OnPlaybackPosition,
            Qt::QueuedConnection);
    connect(playback, &PlaybackManager::PlaybackStopped, display, &DisplayManager::OnPlaybackStopped,
            Qt::QueuedConnection);
    connect(playback, &PlaybackManager::PlaybackPaused, display, &DisplayManager::OnPlaybackPaused,
            Qt::QueuedConnection);
    connect(playback, &PlaybackManager::Message, this, &WindowCore::Message, Qt::QueuedConnection);
    connect(this, &MainWindow::Play, playback, &PlaybackManager::Play, Qt::QueuedConnection);
    connect(this, &MainWindow::TogglePause, playback, &PlaybackManager::TogglePause, Qt::QueuedConnection);
    connect(this, &MainWindow::Stop, playback, &PlaybackManager::Stop, Qt::QueuedConnection);
    connect(this, &MainWindow::ClosePlayback, playback, &PlaybackManager::ClosePlayback, Qt::QueuedConnection);
    connect(this, &MainWindow::SetPlaybackJob, playback, &PlaybackManager::SetJob, Qt::QueuedConnection);
    connect(this, &MainWindow::PreparePlayback, playback, &PlaybackManager::PrepareOutput, Qt::QueuedConnection);
    if (!StartThread(playback_thread_)) {
      // The system refused the thread: nothing could be heard. Said once the window's event
      // loop runs, which the message's end of the run needs.
      LogStep(QStringLiteral("The playback thread was refused by the system"));
      QTimer::singleShot(0, this, [this] { Message(strings_->THREAD_NOT_STARTED, true); });
    }

    // The editor's reports, handled inside its emission.
    connect(display, &DisplayManager::PlayNoteSignal, this, &MainWindow::PlayNote);
    connect(display, &DisplayManager::DisplayCoords, this, &MainWindow::DisplayCoords);
    connect(display, &DisplayManager::SelectionChanged, this, &MainWindow::SelectionChanged);
    connect(display, &DisplayManager::Message, this, &WindowCore::Message);
    connect(display, &DisplayManager::BeatSelected, this, &MainWindow::BeatSelected);
    connect(display, &DisplayManager::LogStep, this, &WindowCore::LogStep);
    connect(display, &DisplayManager::Zoom, this, &MainWindow::Zoom);
    connect(display, &DisplayManager::StoppedBeatTapping, this, [this]() { EndTappingRun(); });
    connect(display, &DisplayManager::TapRunNotKept, this, [this]() {
      ShowStatusMessage(QString::fromStdString(strings_->TAPPING_RUN_NOT_KEPT));
    });

    InitWindow();
  } catch (...) {
    // The engine must not be deleted while its thread still runs.
    if (playback_thread_.isRunning()) {
      playback_thread_.quit();
      playback_thread_.wait();
    }
    delete ui_;
    throw;
  }
}

MainWindow::~MainWindow() {
  job_manager_->SetSpectrogramPreparer(nullptr);
  // Tiles still being made stop here, before anything they would be shown in goes.
  choice_tiles_.reset();
  statusBar()->showMessage(QString::fromStdString(strings_->GUI_EXITING));
  emit ClosePlayback();
  playback_thread_.quit();
  // A window that was never closed (the run ended some other way) writes them now.
  if (!preferences_saved_at_close_) SavePreferences();
  playback_thread_.wait();
  if (display_manager_) display_manager_->CloseJob();
  display_manager_.reset();
  // Language entries go now, while the form they point into still stands.
  language_actions_.clear();
  delete ui_;
  ui_ = nullptr;
}
