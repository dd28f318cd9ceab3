// Saving and exporting from the window: Save in place or through the save dialog, the
// dialog's modes and what each accepted format writes and logs, a failed save that keeps the
// unsaved mark, and closing or quitting with unsaved changes.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "FilesFixture.h"
#include "StandInPdfPage.h"
#include "common/QuietSong.h"
#include "app/processor/PipelineDrivers.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"

namespace {

class WindowSave : public FilesFixture {
 protected:
  // The project writer: records, and writes only while project_writes_ is set.
  void StubProjectWriter() {
    PipelineDrivers drivers = PipelineDrivers::Standard(&manager_->app_paths_);
    drivers.save_project = [this](std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
      return [this, job] {
        ++project_writes_tried_;
        if (!project_writes_) return false;
        QFile file(job->output_paths[TranscriptionJob::kSlotProject]);
        return file.open(QIODevice::WriteOnly) && file.write("pvxd") == 4;
      };
    };
    manager_->SetDriversForTesting(drivers);
  }
  QString Touch(const QString& name) {
    const QString path = root_.filePath(name);
    QFile(path).open(QIODevice::WriteOnly);
    return path;
  }
  void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  bool project_writes_ = true;
  int project_writes_tried_ = 0;
};

TEST_F(WindowSave, NothingHappensWithoutAnEditableJob) {
  MainWindow& w = MakeFilesWindow();
  int mark = LogTexts().size();
  w.Save();
  w.SaveAs();
  w.ShowSaveAsDialog(true, false);
  EXPECT_EQ(LogSince(mark), QStringList{});
  // Still being processed: the Save entry stays enabled, yet does nothing.
  auto running = manager_->CreateJob();
  emit manager_->StartedJob(running);
  mark = LogTexts().size();
  w.Form()->action_save->trigger();
  EXPECT_TRUE(w.Form()->action_save->isEnabled());
  EXPECT_EQ(LogSince(mark), QStringList{});
  EXPECT_TRUE(save_modes_.isEmpty());
}

TEST_F(WindowSave, SaveWritesTheProjectInPlaceOrAsksForAName) {
  StubProjectWriter();
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob("/music/song.wav");
  job->SetHasUnsavedChanges(true, false);

  // No project yet: the dialog in its save-as mode.
  int mark = LogTexts().size();
  w.Form()->action_save->trigger();
  EXPECT_EQ(LogSince(mark), (QStringList{"Save", "Save as", "SaveAsDialog Canceled"}));
  EXPECT_EQ(save_modes_, QStringList{"00"});

  // The dialog accepted for a project: written, unsaved mark gone, first in the recent files.
  const QString project = root_.filePath("song.pvxd");
  save_accepts_ = [project](TranscriptionJob& j) {
    j.export_format = EXPORT_PVXD;
    j.SetOutputPath(EXPORT_PVXD, project);
  };
  mark = LogTexts().size();
  w.Form()->action_save->trigger();
  EXPECT_EQ(LogSince(mark), (QStringList{"Save", "Save as", "Saved: format=pvxd, filename=" + project}));
  EXPECT_TRUE(QFile::exists(project));
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "song.pvxd");
  EXPECT_EQ(manager_->preferences_.recent_files, QStringList{project});

  // The project exists now: Save writes it again without a dialog, also when nothing changed.
  save_modes_.clear();
  job->SetHasUnsavedChanges(true, false);
  mark = LogTexts().size();
  w.Save();
  w.Save();
  EXPECT_EQ(LogSince(mark), (QStringList{"Save", "Saved: format=pvxd, filename=" + project, "Save",
                                         "Saved: format=pvxd, filename=" + project}));
  EXPECT_TRUE(save_modes_.isEmpty());
  EXPECT_EQ(manager_->preferences_.recent_files, QStringList{project});
  EXPECT_EQ(w.windowTitle(), "song.pvxd");

  // Save as always asks; a project deleted since makes Save ask too.
  w.SaveAs();
  QFile::remove(project);
  w.Save();
  EXPECT_EQ(save_modes_, (QStringList{"00", "00"}));
}

// An edit announced on another thread while the file is written (here by the writer itself,
// on the saving thread) keeps the unsaved mark, however quickly the write ends; the window's
// watch for it touches nothing of the save once the save has returned (checked by the
// sanitizer builds). Saved many times, so that some writes end before the window starts
// waiting on them.
TEST_F(WindowSave, AnEditAnnouncedOnAnotherThreadDuringTheSaveKeepsTheUnsavedMark) {
  PipelineDrivers drivers = PipelineDrivers::Standard(&manager_->app_paths_);
  drivers.save_project = [](std::shared_ptr<TranscriptionJob> job) -> PipelineDrivers::ProjectWrite {
    return [job] {
      job->SetHasUnsavedChanges(true, false);
      QFile file(job->output_paths[TranscriptionJob::kSlotProject]);
      return file.open(QIODevice::WriteOnly) && file.write("pvxd") == 4;
    };
  };
  manager_->SetDriversForTesting(drivers);
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob(root_.filePath("song.wav"));
  job->SetOutputPath(EXPORT_PVXD, Touch("song.pvxd"));
  for (int i = 0; i < 40; ++i) {
    job->SetHasUnsavedChanges(false, true);
    const int mark = LogTexts().size();
    w.Save();
    ASSERT_EQ(LogSince(mark).value(1), "Saved: format=pvxd, filename=" + root_.filePath("song.pvxd")) << i;
    ASSERT_TRUE(job->has_unsaved_changes) << "save " << i;
    QCoreApplication::processEvents();
  }
  Settle();
  EXPECT_EQ(w.windowTitle(), "song.pvxd*");
}

TEST_F(WindowSave, AFailedSaveKeepsTheUnsavedMarkAndSaysSo) {
  StubProjectWriter();
  CloseBoxesAsTheyCome();
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob("/music/song.wav");
  const QString project = Touch("song.pvxd");
  job->SetOutputPath(EXPORT_PVXD, project);
  job->SetHasUnsavedChanges(true, false);
  project_writes_ = false;

  int mark = LogTexts().size();
  w.Save();
  Settle();
  EXPECT_EQ(project_writes_tried_, 1);
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "song.pvxd*");
  EXPECT_TRUE(manager_->preferences_.recent_files.isEmpty());
  EXPECT_EQ(LogSince(mark).mid(0, 2), (QStringList{"Save", "Save failed: format=pvxd, filename=" + project}));
  const QString failed = QString::fromStdString(manager_->language_strings_.FILE_WRITE_FAILED) + project;
  EXPECT_EQ(box_texts_, QStringList{failed});

  // The same through the save dialog; and closing with Yes then keeps the window open.
  save_accepts_ = [](TranscriptionJob& j) { j.export_format = EXPORT_PVXD; };
  w.SaveAs();
  Settle();
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(box_texts_.size(), 2);
  boxes_timer_.stop();
  w.show();
  AnswerNextBox(QMessageBox::Yes);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.current_job_, job);
  boxes_timer_.start();
  Settle();

  // Once the disk takes it, the mark goes.
  project_writes_ = true;
  w.Save();
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_EQ(w.windowTitle(), "song.pvxd");
}

// A project whose beats a project file cannot store is not saved, and the message says that
// what it holds stops it rather than blaming the disk, in a box with the program's title; the
// old file stays as it was. The same job with beats that count in measures saves.
TEST_F(WindowSave, AProjectItsFileCannotHoldIsRefusedForWhatItHolds) {
  struct Case {
    const char* name;
    std::vector<int> numbers;  // of beats 0.3 s apart
    bool saves;
  };
  const Case cases[] = {
      {"beats that count in measures", {1, 2, 3, 4, 1, 2, 3, 4, 1}, true},
      {"a beat counted twice", {1, 2, 2, 3, 4, 1, 2, 3, 4, 1}, false},
      {"a list that ends inside a measure", {1, 2, 3, 4, 1, 2}, false},
  };
  manager_->SetDriversForTesting(PipelineDrivers::Standard(&manager_->app_paths_));
  CloseBoxesAsTheyCome();
  MainWindow& w = MakeFilesWindow();
  const QString project = root_.filePath("song.pvxd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto job = ShowFinishedJob(root_.filePath("song.wav"));
    GiveQuietSong(*job, 3);
    job->beats.clear();
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      job->beats.emplace_back(c.numbers[i], 0.3 * double(i), i == 0 ? 4 : Beat::kUnchanged,
                              i == 0 ? 4 : Beat::kUnchanged);
    }
    QFile old(project);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    job->SetOutputPath(EXPORT_PVXD, project);
    job->SetHasUnsavedChanges(true, false);
    box_texts_.clear();
    box_titles_.clear();

    const int mark = LogTexts().size();
    w.Save();
    Settle();
    EXPECT_EQ(LogSince(mark).value(1).section(':', 0, 0), c.saves ? "Saved" : "Save failed");
    EXPECT_EQ(job->has_unsaved_changes, !c.saves);
    if (c.saves) {
      EXPECT_EQ(box_texts_, QStringList{});
    } else {
      const QString refused = QString::fromStdString(manager_->language_strings_.PVXD_WRITE_CONTENT_REFUSED);
      EXPECT_EQ(box_texts_.join('|').toStdString(), (refused + project).toStdString());
      EXPECT_EQ(box_titles_, QStringList{"Partivox"});
      ASSERT_TRUE(old.open(QIODevice::ReadOnly));
      EXPECT_EQ(old.readAll(), "old");
      old.close();
    }
  }
}

TEST_F(WindowSave, EachAcceptedFormatIsWrittenAndLogged) {
  StubProjectWriter();
  CloseBoxesAsTheyCome();
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob(root_.filePath("song.wav"));
  struct Case {
    int format;
    QString file;
    QString word;
    bool written;  // by this call (the PDF comes later, from a page)
  } cases[] = {
      {EXPORT_MUSICXML, "out.xml", "sheet_music", true}, {EXPORT_MIDI, "out.mid", "midi", true},
      {EXPORT_PVXD, "out.pvxd", "pvxd", true},          {EXPORT_PDF, "out.pdf", "pdf", false},
      {EXPORT_CSV, "out", "spectrogram_csv", false},
  };
  for (const Case& c : cases) {
    const QString path = root_.filePath(c.file);
    // By value: the answer stays with the fixture after this round's path has gone.
    save_accepts_ = [format = c.format, path](TranscriptionJob& j) {
      j.export_format = format;
      j.SetOutputPath(format, path);
    };
    const int mark = LogTexts().size();
    w.ShowSaveAsDialog(true, false);
    const QStringList lines = LogSince(mark);
    ASSERT_GE(lines.size(), 2) << c.word.toStdString();
    EXPECT_EQ(lines[0], "Save as");
    // The path as stored in the job, even where the writer adds an ending (CSV).
    EXPECT_TRUE(lines.contains("Saved: format=" + c.word + ", filename=" + path)) << c.word.toStdString();
    if (c.written) {
      EXPECT_TRUE(QFile::exists(path)) << c.word.toStdString();
    }
  }
  // A MusicXML export comes back as ready and opens nothing.
  bool viewer_opened = false;
  WindowDialogs dialogs;
  dialogs.open_viewer = [&](const QString&, bool, bool, QSize) { viewer_opened = true; };
  w.SetDialogs(dialogs);
  Settle();
  EXPECT_TRUE(LogTexts().contains("Sheet music ready"));
  EXPECT_FALSE(viewer_opened);
  EXPECT_EQ(save_modes_.size(), std::size(cases));
}

TEST_F(WindowSave, AnExportThatCouldNotBeWrittenIsNotLoggedAsSaved) {
  CloseBoxesAsTheyCome();
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob(root_.filePath("song.wav"));
  const QString blocker = Touch("a file, not a folder");
  for (const auto& [format, word] : {std::pair{EXPORT_MUSICXML, "sheet_music"}, std::pair{EXPORT_MIDI, "midi"},
                                     std::pair{EXPORT_CSV, "spectrogram_csv"}}) {
    const QString path = blocker + "/out";
    // By value: the answer stays with the fixture after this round's path has gone.
    save_accepts_ = [format = format, path](TranscriptionJob& j) {
      j.export_format = format;
      j.SetOutputPath(format, path);
    };
    const int mark = LogTexts().size();
    w.ShowSaveAsDialog(true, false);
    Settle();
    const QStringList lines = LogSince(mark);
    EXPECT_TRUE(lines.contains(QStringLiteral("Save failed: format=%1, filename=%2").arg(word, path))) << word;
    EXPECT_TRUE(lines.filter("Saved: ").isEmpty()) << word;
  }
  EXPECT_EQ(box_texts_.size(), 3);
}

TEST_F(WindowSave, AnExportThatMergesNotesSaysWhichInAMessage) {
  CloseBoxesAsTheyCome();
  manager_->SetPdfRenderer(StandInPdfPage);
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob(root_.filePath("song.wav"));
  job->beats = {Beat(1, 0.0, 4, 4, 120), Beat(2, 0.5), Beat(3, 1.0), Beat(4, 1.5), Beat(1, 2.0)};
  job->beats_analyzer.UpdateMeasures();
  // Steps of 0.125 s: the first two C4s share step 12 and the third starts on 13.
  job->note_data.SetNotes({}, {Note(39, 1.5, 0.0), Note(39, 1.55, 0.0), Note(39, 1.625, 0.0)});
  for (const auto& [format, file] : {std::pair{EXPORT_MUSICXML, "merged.xml"}, std::pair{EXPORT_MIDI, "merged.mid"},
                                     std::pair{EXPORT_PDF, "merged.pdf"}}) {
    const QString path = root_.filePath(file);
    save_accepts_ = [format = format, path](TranscriptionJob& j) {
      j.export_format = format;
      j.SetOutputPath(format, path);
    };
    box_texts_.clear();
    w.ShowSaveAsDialog(true, false);
    Settle();
    EXPECT_TRUE(QFile::exists(path)) << file;
    EXPECT_EQ(box_texts_.join('\n').toStdString(), QString::fromStdString(job->strings->EXPORT_ONE_NOTE_MERGED)
                                                         .arg(path)
                                                         .arg(1)
                                                         .arg("C4 in measure 1")
                                                         .toStdString())
        << file;
  }
}

TEST_F(WindowSave, SettingsOnlyWritesThePreferencesAndNoFile) {
  MainWindow& w = MakeFilesWindow();
  ShowFinishedJob(root_.filePath("song.wav"));
  const QString ini = manager_->app_paths_.preferences_file;
  QFile::remove(ini);

  int mark = LogTexts().size();
  w.ShowSaveAsDialog(true, true);
  EXPECT_EQ(LogSince(mark), QStringList{"SaveAsDialog Canceled"});
  EXPECT_FALSE(QFile::exists(ini));

  save_accepts_ = [](TranscriptionJob& j) { j.export_format = EXPORT_MUSICXML; };
  mark = LogTexts().size();
  w.ShowSaveAsDialog(true, true);
  EXPECT_EQ(LogSince(mark), QStringList{});
  EXPECT_TRUE(QFile::exists(ini));
  EXPECT_EQ(save_modes_, (QStringList{"11", "11"}));
}

TEST_F(WindowSave, ClosingAndQuittingAskAboutUnsavedChanges) {
  MainWindow& w = MakeFilesWindow();
  auto job = ShowFinishedJob("/music/song.wav");
  job->SetHasUnsavedChanges(true, false);
  w.show();
  const QByteArray stored_geometry = manager_->preferences_.mainWindowGeometry;

  // Cancel: window, file and mark stay; nothing stored.
  AnswerNextBox(QMessageBox::Cancel);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(job->has_unsaved_changes);
  EXPECT_EQ(manager_->preferences_.mainWindowGeometry, stored_geometry);

  // The File menu's Exit asks the same question.
  AnswerNextBox(QMessageBox::Cancel);
  w.Form()->action_quit->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.current_job_, job);

  // No: the edits go, the geometry is kept for the next start and the window closes.
  const int mark = LogTexts().size();
  AnswerNextBox(QMessageBox::No);
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(job->has_unsaved_changes);
  EXPECT_FALSE(manager_->preferences_.mainWindowGeometry.isEmpty());
  EXPECT_FALSE(manager_->preferences_.mainWindowState.isEmpty());
  EXPECT_EQ(LogSince(mark), QStringList{"Closing the current file"});
}

TEST_F(WindowSave, YesWhileTheSongIsStillProcessingNeverQuitsWithoutSaving) {
  StubProjectWriter();
  MainWindow& w = MakeFilesWindow();
  const QString project = root_.filePath("kept.pvxd");
  save_accepts_ = [project](TranscriptionJob& j) {
    j.export_format = EXPORT_PVXD;
    j.SetOutputPath(EXPORT_PVXD, project);
  };
  auto job = manager_->CreateJob();
  job->input_filename = root_.filePath("song.wav");
  emit manager_->StartedJob(job);  // processing, not yet editable
  job->SetHasUnsavedChanges(true, false);
  w.show();
  // Yes to the question; every other box is read and closed.
  QStringList later_boxes;
  QTimer answers;
  answers.setInterval(5);
  QObject::connect(&answers, &QTimer::timeout, [&]() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
      yes->click();
    } else {
      later_boxes << box->windowTitle() + ": " + box->text();
      box->done(QMessageBox::Ok);
    }
  });
  answers.start();

  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.current_job_, job);
  EXPECT_TRUE(job->has_unsaved_changes);
  const QString after_processing = QString::fromStdString(manager_->language_strings_.SAVE_AFTER_PROCESSING);
  EXPECT_EQ(later_boxes, QStringList{"Partivox: " + after_processing});
  EXPECT_TRUE(save_modes_.isEmpty());

  // Once the song is editable, the same Yes saves and then lets the window go.
  job->finished = true;
  emit manager_->FinishedJob(job);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(project_writes_tried_, 1);
  EXPECT_TRUE(QFileInfo::exists(project));
}

}  // namespace
