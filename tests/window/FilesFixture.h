#pragma once
// A main window whose file dialogs are stand-ins the test scripts, whose processing thread
// only records the jobs it is handed, and whose desktop opens nothing: file addresses the
// window asks the desktop to open are collected instead.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <thread>

#include "DesktopFiles.h"
#include "WindowFixture.h"
#include "model/job/TranscriptionJob.h"

class FilesFixture : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    manager_->SetPipelineForTesting([this](JobProcessor&, std::shared_ptr<TranscriptionJob> job) {
      std::lock_guard<std::mutex> lock(processed_mutex_);
      processed_ << job->input_filename;
    });
  }

  // The window with stand-in dialogs: the open dialog accepts unless told to cancel, the
  // bulk dialog answers with bulk_format_ (or rejects), the save dialog with save_accepts_.
  MainWindow& MakeFilesWindow() {
    MainWindow& w = MakeWindow();
    w.file_dialogs_.run_open = [this](const QString& path, std::shared_ptr<TranscriptionJob> job) {
      open_paths_ << path;
      if (open_cancels_) {
        job->Cancel(job);
      } else if (!open_chooses_.isEmpty()) {
        job->input_filename = open_chooses_;
      }
    };
    w.file_dialogs_.run_bulk = [this](const QStringList& inputs, int* format, QStringList* outputs) {
      bulk_inputs_ << inputs;
      if (bulk_format_ < 0) return false;
      *format = bulk_format_;
      for (const QString& input : inputs) *outputs << "/out/" + QFileInfo(input).baseName();
      return true;
    };
    w.file_dialogs_.run_save_as = [this](std::shared_ptr<TranscriptionJob> job, bool export_mode,
                                         bool settings_only) {
      save_modes_ << QStringLiteral("%1%2").arg(export_mode).arg(settings_only);
      if (save_accepts_) save_accepts_(*job);
      return static_cast<bool>(save_accepts_);
    };
    return w;
  }

  // A job that has been processed and is on show with editing on.
  std::shared_ptr<TranscriptionJob> ShowFinishedJob(const QString& input) {
    auto job = manager_->CreateJob();
    job->input_filename = input;
    emit manager_->StartedJob(job);
    job->finished = true;
    emit manager_->FinishedJob(job);
    return job;
  }

  QStringList Processed() {
    // The processing thread records; let it reach the jobs handed to it.
    for (int i = 0; i < 100; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::lock_guard<std::mutex> lock(processed_mutex_);
      if (processed_.size() >= expected_processed_) break;
    }
    std::lock_guard<std::mutex> lock(processed_mutex_);
    return processed_;
  }

  // The log entries written after `mark` entries.
  QStringList LogSince(int mark) const { return LogTexts().mid(mark); }

  QStringList open_paths_;
  bool open_cancels_ = false;
  QString open_chooses_;
  QList<QStringList> bulk_inputs_;
  int bulk_format_ = -1;
  QStringList save_modes_;
  std::function<void(TranscriptionJob&)> save_accepts_;
  int expected_processed_ = 1;
  std::mutex processed_mutex_;
  QStringList processed_;
};
