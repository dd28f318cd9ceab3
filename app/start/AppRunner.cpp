#include "app/start/AppRunner.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <iostream>

#include "app/chores/WindowClose.h"
#include "app/language/EnglishFallback.h"
#include "app/manager/JobManager.h"
#include "app/start/CommandLine.h"
#include "app/start/EndOnSignal.h"
#include "app/start/OpenFileLimit.h"
#include "app/start/QtPartivoxApp.h"
#include "app/start/QueuedTypes.h"
#include "app/start/StartMemory.h"
#include "engine/workers/OpenFileAllowance.h"
#include "engine/workers/ThreadStart.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/QtSettingsCopy.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "net/crash/CrashHandler.h"
#include "net/exchange/LeftExchanges.h"
#include "params/NoteNetWeights.h"

namespace {

bool IsHeadless(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-a") == 0 || std::strcmp(argv[i], "--headless") == 0) return true;
  }
  return false;
}

// Reads argv as the start reads it, before the application object; false where it is refused.
bool ParseArgv(int argc, char** argv, QCommandLineParser& parser) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  DeclareCommandLine(parser);
  return parser.parse(args);
}

// The command line names a PDF to write.
bool WritesPdf(const QCommandLineParser& parser) { return !parser.value(QStringLiteral("p")).isEmpty(); }

// Help, version and a command line that will be refused end before any window: they must
// work without a display too.
bool EndsBeforeAnyWindow(int argc, char** argv) {
  QCommandLineParser parser;
  if (!ParseArgv(argc, argv, parser)) return true;
  return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
         parser.isSet(QStringLiteral("version"));
}

// The most files a run of this command line may need (OpenFileLimit.h), read before the
// start opens anything: the worker threads it names or the machine's count, a window, a PDF
// and the platform decoder's helper.
int MostFilesNeeded(int argc, char** argv, bool window) {
  QCommandLineParser parser;
  ParseArgv(argc, argv, parser);
  return open_file_limit::RunNeeds(window, MostThreads(parser), WritesPdf(parser), true);
}

// What a windowless run of this command line lacks in memory at its least, before the
// application object: under a tight limit the platform's font set-up then fails, and as root
// it stores an empty font cache for the whole machine. Refused for one worker thread unless
// the command line names more (the preferences, read later, may name fewer than the machine
// has), and told the need on the threads the run takes unless they name fewer: those of the
// command line, or the machine's. Said in English, as the open-file figure is. Empty when
// nothing is lacking.
std::string LeastMemoryShortfall(int argc, char** argv) {
  QCommandLineParser parser;
  if (!ParseArgv(argc, argv, parser) || parser.positionalArguments().isEmpty()) return std::string();
  return start_memory::Shortfall(partivox_strings::WithPlainSpaces(EnglishFallbackTable().NOT_ENOUGH_MEMORY),
                                 StartSongOf(parser),
                                 StartJobThreads(parser, 1), MostThreads(parser), WritesPdf(parser));
}

// A window needs somewhere to show: an X or Wayland display, or a platform the user chose.
bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void PrintLine(const QString& text) { std::cout << text.toStdString() << std::endl; }

// How long the end of a run waits for exchanges left running inside Qt (ms).
constexpr int kLeftExchangesWaitMs = 300;

// Before the application object: the sheet-music page's web engine shares its drawing
// contexts with the widgets, and as root its sandbox cannot start, so it runs without one
// there, and only there.
void PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// What the window's file dialogs changed in Qt's own settings, written once the window has
// closed, or logged as not written: a lock in the way is never waited on.
void StoreQtSettings(QtSettingsCopy& copy, JobManager& manager) {
  const SettingsWrite written = copy.Store();
  if (written == SettingsWrite::kWritten) return;
  manager.WriteLog(QStringLiteral("File dialog settings not saved: %1, file=%2")
                       .arg(written == SettingsWrite::kLockInTheWay ? QStringLiteral("their lock is in the way")
                                                                    : QStringLiteral("the file could not be written"))
                       .arg(copy.UserFile()));
}

}  // namespace

AppRunner::AppRunner(const QString& install_dir_override, PdfRenderer pdf_renderer, WindowStarter window_starter)
    : install_dir_override_(install_dir_override),
      pdf_renderer_(std::move(pdf_renderer)),
      window_starter_(std::move(window_starter)) {}

AppRunner::~AppRunner() = default;

int AppRunner::Exec(int argc, char** argv) {
  headless_ = IsHeadless(argc, argv);
  windowless_ = headless_ || !window_starter_ || !HasDisplay();
  // Before the start opens anything: fewer files than any run needs is said in English (the
  // language files come later), with the most this command line may need; what this run
  // needs is checked once it is known.
  inherited_files_ = open_file_limit::OpenBeyondStandardStreams();
  const int least_files = open_file_limit::LeastRunNeeds() + inherited_files_;
  const long files_allowed = OpenFilesAllowedFor(least_files);
  if (files_allowed < least_files) {
    PrintLine(open_file_limit::ShortText(
        EnglishFallbackTable().OPEN_FILE_LIMIT_TOO_LOW,
        MostFilesNeeded(argc, argv, !windowless_) + inherited_files_, files_allowed));
    return kExitFailed;
  }
  if (windowless_) {
    const std::string short_of_memory = LeastMemoryShortfall(argc, argv);
    if (!short_of_memory.empty()) {
      PrintLine(QString::fromStdString(short_of_memory));
      return kExitFailed;
    }
  }
  const bool signals_tidy = end_on_signal::Install();
  // An output can be a pipe to another program: one that stops reading makes that write
  // fail, as a full disk would, instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a write past the file-size limit (ulimit -f): a failed write, reported as such,
  // while the other outputs are still written.
  std::signal(SIGXFSZ, SIG_IGN);
  if (windowless_ || EndsBeforeAnyWindow(argc, argv)) {
    // No window will show, so no display is needed, whatever DISPLAY names: a stale one
    // would abort the program before it could say anything.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nor OpenGL: should a web view show, it draws through Qt Quick's software path.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      // Qt wants a private runtime folder; without one it warns and makes one that stays.
      runtime_dir_ = std::make_unique<QTemporaryDir>();
      if (runtime_dir_->isValid()) {
        qputenv("XDG_RUNTIME_DIR", runtime_dir_->path().toLocal8Bit());
        end_on_signal::RemoveOnSignal(runtime_dir_->path());
      }
    }
    // The web engine's helper processes can leave their temporary files behind when the run
    // ends while they are still tidying up; a folder of the run's own, removed at its end,
    // holds them. Only without a window: an outside program the window starts may outlive us.
    run_temp_dir_ = std::make_unique<QTemporaryDir>();
    if (run_temp_dir_->isValid()) {
      qputenv("TMPDIR", run_temp_dir_->path().toLocal8Bit());
      end_on_signal::RemoveOnSignal(run_temp_dir_->path());
    }
  }
  PrepareWebEngine();
  for (int i = 0; i < argc; ++i) given_arguments_ << QByteArray(argv[i]);
  QtPartivoxApp app(argc, argv);
  RegisterQueuedTypes();
  QCoreApplication::setApplicationVersion(VersionString());
  QCoreApplication::setApplicationName(application_name);
  job_manager_ = std::make_shared<JobManager>(windowless_, install_dir_override_);
  if (job_manager_->TempDir()->isValid()) end_on_signal::RemoveOnSignal(job_manager_->TempDir()->path());
  job_manager_->SetPdfRenderer(pdf_renderer_);
  if (appimage_updater_) job_manager_->SetAppImageUpdater(appimage_updater_);
  // From here on a crash leaves a dump in the data folder for the next start with a window.
  CrashHandlerInstance().InitCrashHandler(job_manager_->app_paths_.data_path);
  InitNoteNetWeights();
  const int parse_code = ParseCommandLine(app);
  if (parse_code >= 0) {
    // The processing thread is stopped while the application object still exists.
    job_manager_->Shutdown(nullptr);
    return parse_code;
  }
  if (job_manager_->StartupTasks()) {
    job_manager_->Shutdown(nullptr);
    return 0;
  }
  if (!signals_tidy || !job_manager_->ProcessingThreadStarted()) {
    // No job could run (or a signal would leave the run's folders behind): the system
    // refused a thread the run needs. Said, in a box with a window, and the run ends. A box
    // needs threads of Qt's own (its accessibility asks the session bus, whose thread it then
    // waits for): when none can be made now, the text goes to standard output instead.
    job_manager_->WriteLog(QStringLiteral("A thread the run needs was refused by the system"));
    const std::string text = job_manager_->language_strings_.Snapshot()->THREAD_NOT_STARTED;
    if (windowless_ || AThreadCanStart()) {
      job_manager_->OnMessage(text, true);
    } else {
      PrintLine(QString::fromStdString(text));
    }
    job_manager_->Shutdown(nullptr);
    return EndRun(kExitFailed);
  }
  if (!OpenFilesSuffice()) {
    job_manager_->Shutdown(nullptr);
    return EndRun(kExitFailed);
  }
  if (windowless_) {
    job_manager_->AddJob(start_job_);
    const int code = app.exec();
    return EndRun(code != 0 ? code : job_manager_->HeadlessExitCode());
  }
  // Qt's file dialogs write their state as they close, through a lock that can wait for good:
  // they write to a copy of it instead, in the run's own folder, which goes however the run ends.
  const QTemporaryDir* run_folder = job_manager_->TempDir();
  QtSettingsCopy qt_settings(run_folder && run_folder->isValid() ? run_folder->path() : QString());
  job_manager_->WriteLog(QStringLiteral("Creating window"));
  std::unique_ptr<QObject> window = window_starter_(job_manager_, std::move(start_job_));
  // The system's requests to open a file reach the window from now on.
  app.main_window_ = window.get();
  if (auto* widget = qobject_cast<QWidget*>(window.get())) {
    job_manager_->SetWindowCloser([widget] { return CloseWindowForUpdate(widget); });
    job_manager_->SetWindowReopener([widget] { widget->show(); });
  }
  JobManager* manager = job_manager_.get();
  // Beside the window, once it shows: a slow service never keeps the window from appearing.
  // The update check comes after the crash reports: started during their wait, its exchange
  // and its box would hold them up until the box was answered.
  QTimer::singleShot(0, manager, [manager] {
    manager->SendConsentedCrashReports();
    manager->RunStartupUpdateCheck();
  });
  // While the window still stands, bounded, with a note that the program is finishing.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, manager, [manager] { manager->UploadUsageLogBeforeExit(); });
  const int code = app.exec();
  StoreQtSettings(qt_settings, *job_manager_);
  job_manager_->SetWindowCloser(nullptr);
  job_manager_->SetWindowReopener(nullptr);
  app.main_window_ = nullptr;
  // The window shuts the JobManager down, while the application object still exists.
  window.reset();
  return EndRun(code);
}

bool AppRunner::OpenFilesSuffice() {
  const int threads = start_job_ ? start_job_->thread_count : job_manager_->preferences_.thread_count;
  const bool pdf = start_job_ && !start_job_->output_paths[TranscriptionJob::kSlotPdf].isEmpty();
  const int needed =
      open_file_limit::RunNeeds(!windowless_, threads, pdf, false) + inherited_files_;
  // Whether the platform decoder runs is known only once our own decoders have tried the
  // file: it is checked then, and the figure named here counts it already.
  const int with_decoder =
      open_file_limit::RunNeeds(!windowless_, threads, pdf, true) + inherited_files_;
  if (start_job_) start_job_->platform_decoder_open_files = with_decoder;
  const long allowed = OpenFilesAllowedFor(needed);
  if (allowed >= needed) return true;
  job_manager_->WriteLog(QStringLiteral("Open files: %1 allowed, %2 needed").arg(allowed).arg(needed));
  const std::string text = job_manager_->language_strings_.Snapshot()->OPEN_FILE_LIMIT_TOO_LOW;
  job_manager_->OnMessage(open_file_limit::ShortText(text, with_decoder, allowed).toStdString(),
                          true);
  return false;
}

int AppRunner::EndRun(int code) {
  if (left_exchanges::WaitForAll(kLeftExchangesWaitMs)) return code;
  // Such a thread may stay inside Qt for minutes (a reply's headers merged pair by pair, an
  // HTTP thread reading an endless line): the application object's teardown and the
  // destructors of Qt's statics would run beneath it. The log is closed and the preferences
  // written by now; only the run's folders are left to remove.
  if (job_manager_->TempDir()) job_manager_->TempDir()->remove();
  if (run_temp_dir_) run_temp_dir_->remove();
  if (runtime_dir_) runtime_dir_->remove();
  std::cout.flush();
  std::fflush(nullptr);
  ::_exit(code);
}

int AppRunner::ParseCommandLine(QCoreApplication& app) {
  DeclareCommandLine(parser_);
  // Parsed here rather than by the parser's own process(), which ends the process on the
  // spot: the temporary folders would stay behind and the exit code could not be chosen.
  if (!parser_.parse(app.arguments())) {
    PrintLine(QStringLiteral("Error: ") + parser_.errorText() +
              QStringLiteral(" (partivox --help lists every option)"));
    return kExitUsage;
  }
  if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all"))) {
    std::cout << parser_.helpText().toStdString() << std::flush;
    return 0;
  }
  if (parser_.isSet(QStringLiteral("version"))) {
    PrintLine(QCoreApplication::applicationName() + QLatin1Char(' ') +
              QCoreApplication::applicationVersion());
    return 0;
  }
  const QString name_not_given = OutputNameNotAsGiven(parser_, given_arguments_);
  if (!name_not_given.isEmpty()) {
    PrintLine(name_not_given);
    return kExitUsage;
  }
  if (windowless_) {
    // Before the start job: short of memory, making it would end in a crash or another message.
    const int threads = StartJobThreads(parser_, job_manager_->preferences_.thread_count);
    const std::string short_of_memory = start_memory::Shortfall(
        job_manager_->language_strings_.Snapshot()->NOT_ENOUGH_MEMORY, StartSongOf(parser_),
        threads, threads, WritesPdf(parser_));
    if (!short_of_memory.empty()) {
      PrintLine(QString::fromStdString(short_of_memory));
      return kExitFailed;
    }
  }
  switch (MakeStartJob(parser_, windowless_, *job_manager_, &start_job_)) {
    case StartJobResult::kStart:
      return -1;
    case StartJobResult::kRefused:
      return kExitUsage;
    case StartJobResult::kNoSource:
      break;
  }
  PrintLine(QStringLiteral("No source file given. Example: partivox -a song.wav -x score.xml "
                           "(partivox --help lists every option)"));
  // Without a window to open, a bare start is answered with the example. Any option
  // without a source is a command line that cannot be carried out.
  const bool bare = app.arguments().size() <= 1;
  return bare ? 0 : kExitUsage;
}
