#pragma once
// The base of the main window: what every window command shares (the job manager, the
// current job, the queue rows, the recent files, the UI scale, the pitch names and the
// shortcut actions), and the job manager's job signals turned into window behaviour. The
// concrete window derives from it, builds the form, editor and playback, and supplies the
// operations this class leaves open. GUI thread only; the code is split by concern over the
// WindowCore*.cpp files.
#include <QList>
#include <QMainWindow>
#include <QString>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "model/job/JobTasks.h"
#include "model/pitch/NoteNames.h"
#include "window/core/FileDialogs.h"

class AppPaths;
class FileQueueItem;
class JobManager;
class LanguageStrings;
class QAction;
class TranscriptionJob;
struct Preferences;

class WindowCore : public QMainWindow {
  Q_OBJECT

 public:
  WindowCore(std::shared_ptr<JobManager> job_manager, std::shared_ptr<TranscriptionJob> startup_job);
  // Shuts the job manager down first (its cancellations call back into this window), then
  // deletes the queue rows.
  ~WindowCore() override;

  // --- Plain operations (WindowCore.cpp) ---
  void LogStep(const QString& text);
  void Message(const std::string& text, bool is_fatal_error);
  // The preferences and shortcuts written; a lock that stood in the way is said once a run.
  void SavePreferences();
  // The unsaved-changes question; false when the user cancelled.
  bool AskSaveChanges();
  // A number still being typed in the focused spin box is taken as entered, so that a save
  // or the unsaved-changes question holds what the box shows.
  void TakeTypedNumber();
  // Opens a web page in the desktop's browser; only http and https addresses are opened.
  void OpenUrl(const QString& url);

  // --- Operations the window supplies or extends ---
  virtual void SubmitStartupJob();
  virtual void StoreViewState() = 0;
  virtual void SetEditingEnabled(bool enabled);
  // False when the user kept the file open.
  virtual bool CloseFile();
  virtual void ShowQueueItem(std::shared_ptr<TranscriptionJob> job, bool show);
  virtual void StartedJob(std::shared_ptr<TranscriptionJob> job);
  virtual void ShowStatusMessage(const QString& text) = 0;
  virtual void OpenSheetMusicViewer(const QString& sheet_music_filename, bool save_disabled,
                                    bool print_when_done) = 0;
  virtual void FillRecentMenu() = 0;
  virtual void FinishedJob();
  virtual void SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                               std::shared_ptr<TranscriptionJob> job);

  // --- Set-up (WindowCoreSetup.cpp) ---
  // The last step of the window's construction: job connections, style, palette, recent
  // menu, drops, stored geometry, title, editing off.
  void InitWindow();
  static QString ApplicationStyleSheet();
  // The file name of the current job's project (else input) path, "*" while it has unsaved
  // changes; the product name without a job.
  void UpdateWindowTitle();
  // Sizes and centres the window on its screen when no geometry was stored.
  void FitToScreen();

  // --- Recent files (WindowCoreRecent.cpp) ---
  // Puts the path first in the recent list (at most max_recent_files_) and rebuilds the menu.
  void AddRecentFile(const QString& path);
  void RebuildRecentFiles();
  // A Recent entry was chosen: opens its file like the Open command.
  void OpenRecentFile();

  // --- Opening files (WindowCoreFiles.cpp) ---
  // The one road by which files handed to the window become work: one project file is
  // queued, one MusicXML score shown, one recording goes through the open dialog, several
  // recordings through the bulk dialog. The finished file on show is closed first.
  void AddFiles(const QStringList& paths);
  // The Open command: the file chooser in the song folder, the chosen files sorted.
  void OpenFileDialog();

  // --- Saving and exporting (WindowCoreSave.cpp) ---
  // The current job's project file in place, or the save-as dialog when it has none yet.
  void Save();
  void SaveAs();
  // The save dialog in its save-as, export or sheet-music-settings mode, and the accepted
  // choice written. Nothing without a current job or while editing is off.
  void ShowSaveAsDialog(bool export_mode, bool settings_only);
  // The job's project file, its slow half beside the window's events; the unsaved mark goes
  // when the file was written and nothing was edited meanwhile. Until it is written, the
  // job's project is the one `named_before` names (the title too); a failed write puts it back.
  bool WriteProject(const std::shared_ptr<TranscriptionJob>& job, const QString& named_before);
  // False, with the status line saying so, while a project file is being written.
  bool SaveNotUnderWay();

  // --- Sheet music (WindowCoreSheetMusic.cpp) ---
  // The sheet-music command: the current job's score written, to be opened once ready.
  void ShowSheetMusic();
  // The score as a self-contained page in the desktop's browser.
  void OpenSheetMusicInBrowser(const QString& sheet_music_filename);
  // A copy of the score for an outside program, in the per-user folder of such copies,
  // which outlives this run (empty when it could not be written; the message has been shown).
  QString OutsideViewerCopy(const QString& sheet_music_filename);
  // Copies for outside programs older than a day go; the programs have long read them.
  void RemoveOldOutsideViewerCopies();
  QString OutsideViewerFolder() const;

  // --- Jobs and the queue panel (WindowCoreJobs.cpp) ---
  void CancelledJob(std::shared_ptr<TranscriptionJob> job);
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished, int count,
                      double job_fraction);
  void RemoveQueueItem(std::shared_ptr<TranscriptionJob> job);
  void SetQueueProgress(int percent);

  // Members, in the order of construction; the window reads and writes them directly.
  std::shared_ptr<JobManager> job_manager_;
  std::shared_ptr<TranscriptionJob> current_job_;
  std::shared_ptr<TranscriptionJob> startup_job_;
  std::recursive_mutex mutex_;
  LanguageStrings* const strings_;
  AppPaths* const paths_;
  Preferences* const preferences_;
  bool editing_enabled_ = false;
  bool saving_ = false;             // a project file is being written (WriteProject)
  const TranscriptionJob* saving_job_ = nullptr;  // the job being written, and the project
  QString saving_named_before_;                   // name its title keeps until then
  bool close_after_save_ = false;   // the window was asked to close meanwhile
  bool preferences_unsaved_said_ = false;  // the user was told the preferences were not saved
  bool preferences_saved_at_close_ = false;  // the accepted close wrote them; nothing since
  int last_progress_ = 0;
  std::set<FileQueueItem*> queue_items_;
  std::vector<std::shared_ptr<QAction>> recent_file_actions_;
  const int max_recent_files_ = 15;
  double ui_scale_ = 1.0;
  NoteNames note_names_;
  QList<QAction*> shortcut_actions_;
  // The dialogs above the window, filled in by whoever builds it.
  FileDialogs file_dialogs_;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A row in the queue panel, first place in the recent files, the end of the job queue.
  void QueueJob(const std::shared_ptr<TranscriptionJob>& job);
  // Opens the score as the preferences say, once no question is waiting for an answer.
  void DeliverSheetMusic(bool open_when_done, bool print_when_done, const QString& sheet_music_filename,
                         std::shared_ptr<TranscriptionJob> job);
};
