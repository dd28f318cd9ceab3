// Sheet music: the sheet-music command, the delivery of a written score (viewer window,
// browser page, outside program or printer) and the browser page itself.
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/AppPaths.h"
#include "model/settings/Preferences.h"
#include "model/util/PathText.h"
#include "window/core/BrowserSheetMusicPage.h"
#include "window/core/WindowCore.h"

namespace {

// How often a score that waits for a question to be answered looks again.
constexpr int kModalWaitMs = 200;

}  // namespace

void WindowCore::ShowSheetMusic() {
  LogStep(QStringLiteral("Sheet music button"));
  if (!current_job_) return;
  // Written anew from the job as it stands; it opens when the ready notice comes back.
  job_manager_->SaveSheetMusic(true, false, current_job_);
}

void WindowCore::SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                                 std::shared_ptr<TranscriptionJob> job) {
  // The crash-dump check reads this line as the last one of a run that died in a viewer.
  LogStep(QStringLiteral("Sheet music ready"));
  if (!QFileInfo::exists(sheet_music_filename)) {
    LogStep(QStringLiteral("Error: sheet music file not found"));
    return;
  }
  DeliverSheetMusic(open_when_done, print_when_done, sheet_music_filename, std::move(job));
}

void WindowCore::DeliverSheetMusic(bool open_when_done, bool print_when_done, const QString& sheet_music_filename,
                                   std::shared_ptr<TranscriptionJob> job) {
  // A viewer opened now would cover the question the user is answering (the save question
  // at exit, say) and the program would wait on a box nobody sees: the score waits.
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(kModalWaitMs, this, [=]() {
      DeliverSheetMusic(open_when_done, print_when_done, sheet_music_filename, job);
    });
    return;
  }
  if (print_when_done) {
    // Printing always goes through the viewer window, whichever viewer is chosen.
    OpenSheetMusicViewer(sheet_music_filename, job_manager_->HasOtherQueuedJobs(job), true);
    return;
  }
  if (!open_when_done) return;
  if (preferences_->use_internal_viewer) {
    OpenSheetMusicViewer(sheet_music_filename, job_manager_->HasOtherQueuedJobs(job), false);
  } else if (preferences_->use_local_browser || !QFileInfo::exists(preferences_->external_viewer_path)) {
    OpenSheetMusicInBrowser(sheet_music_filename);
  } else {
    // The program may show the file long after this run has ended and taken its temporary
    // folder along, so it gets a copy of its own.
    const QString copy = OutsideViewerCopy(sheet_music_filename);
    if (copy.isEmpty()) return;
    // The file as the program's one argument, never through a shell. Its messages are its
    // own: they would land among this program's lines, so it gets none of our streams.
    QProcess viewer;
    viewer.setProgram(preferences_->external_viewer_path);
    viewer.setArguments({copy});
    viewer.setStandardInputFile(QProcess::nullDevice());
    viewer.setStandardOutputFile(QProcess::nullDevice());
    viewer.setStandardErrorFile(QProcess::nullDevice());
    viewer.startDetached();
  }
}

QString WindowCore::OutsideViewerFolder() const {
  return QDir(paths_->data_path).absoluteFilePath(QStringLiteral("ScoresForViewers"));
}

QString WindowCore::OutsideViewerCopy(const QString& sheet_music_filename) {
  const QString folder = OutsideViewerFolder();
  const QString write_failed = QString::fromStdString(strings_->FILE_WRITE_FAILED);
  if (!QDir().mkpath(folder)) {
    Message((write_failed + folder).toStdString(), false);
    return QString();
  }
  // A name of its own per copy: a program may still show an earlier one.
  const QFileInfo score(sheet_music_filename);
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
  QString copy = QDir(folder).absoluteFilePath(score.completeBaseName() + QLatin1Char('-') + stamp + QStringLiteral(".") +
                                               score.suffix());
  for (int n = 2; QFileInfo::exists(copy); ++n)
    copy = QDir(folder).absoluteFilePath(QStringLiteral("%1-%2-%3.%4").arg(score.completeBaseName(), stamp).arg(n).arg(score.suffix()));
  if (!QFile::copy(sheet_music_filename, copy)) {
    Message((write_failed + copy).toStdString(), false);
    return QString();
  }
  return copy;
}

void WindowCore::RemoveOldOutsideViewerCopies() {
  const QDateTime day_ago = QDateTime::currentDateTimeUtc().addDays(-1);
  QDir folder(OutsideViewerFolder());
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    if (file.lastModified().toUTC() < day_ago) QFile::remove(file.absoluteFilePath());
  }
}

void WindowCore::OpenSheetMusicInBrowser(const QString& sheet_music_filename) {
  QDir folder(paths_->resources_path);
  folder.cd(QStringLiteral("viewer"));  // without it, the files beside the resources
  const QString page_template = ReadTextFile(folder.absoluteFilePath(QLatin1String(kBrowserPageTemplate)));
  const QString script = ReadTextFile(folder.absoluteFilePath(QLatin1String(kBrowserPageScript)));
  const QString score = ReadTextFile(sheet_music_filename);
  const QString page = BrowserSheetMusicPage(page_template, script, score);

  const QString write_failed = QString::fromStdString(strings_->FILE_WRITE_FAILED);
  QTemporaryDir* temp_dir = job_manager_->TempDir();
  if (!temp_dir->isValid()) {
    Message((write_failed + temp_dir->path()).toStdString(), false);
    return;
  }
  const QString page_path = temp_dir->filePath(QLatin1String(kBrowserPageFile));
  // UTF-8, as the template declares; a page that could not be written is not opened, so an
  // older page never shows in place of this score.
  QSaveFile file(page_path);
  if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0 || !file.commit()) {
    Message((write_failed + page_path).toStdString(), false);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(page_path));
}
