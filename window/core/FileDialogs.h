#pragma once
// The dialogs the window's file commands run. They live above window/, so whoever builds the
// window fills these in; an empty function means the dialog is not there, and its command
// then ends as if the user had cancelled it. Each runs modally on the GUI thread.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TranscriptionJob;

struct FileDialogs {
  // The open dialog for one recording or MIDI file. Accepting writes the user's choices
  // (file, range, processing) into the job; rejecting or closing it cancels the job.
  std::function<void(const QString& path, std::shared_ptr<TranscriptionJob> job)> run_open;

  // The bulk-processing dialog for several recordings. True when accepted with an existing
  // folder; then *format is the chosen ExportFormat and *outputs holds one output path per
  // input, in the inputs' order.
  std::function<bool(const QStringList& inputs, int* format, QStringList* outputs)> run_bulk;

  // The save dialog on the job in its save-as, export or sheet-music-settings mode. True
  // when accepted; its choices are then in the job and the preferences.
  std::function<bool(std::shared_ptr<TranscriptionJob> job, bool export_mode, bool settings_only)> run_save_as;
};
