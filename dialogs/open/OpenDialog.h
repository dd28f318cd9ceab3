#pragma once
// The step between choosing one recording and queueing its transcription: the path, the
// whole song or a section, finding notes or the spectrogram only, and the displayed
// spectrogram's resolution and time step. Ok writes the choices into the job (and the file's
// folder into the preferences); Cancel, Escape or closing cancels the job. The window tests
// the job's cancelled flag after exec. GUI thread only.
#include <QDialog>
#include <QString>
#include <QTime>
#include <memory>
#include <string>

#include "model/language/Strings.h"

class TranscriptionJob;
struct Preferences;
class Ui_OpenDialog;

class OpenDialog : public QDialog {
  Q_OBJECT

 public:
  // While notes are to be found the display offers no resolution below this nor a time step
  // above that: the same values a new job starts with.
  static constexpr int kNotesResolution = 4;
  static constexpr int kNotesTimeStepMs = 10;
  // The wider limits of a spectrogram-only job.
  static constexpr int kSpectrogramOnlyResolution = 1;
  static constexpr int kSpectrogramOnlyTimeStepMs = 50;

  OpenDialog(const QString& path, const partivox_strings::Strings* strings,
             std::shared_ptr<TranscriptionJob> job, Preferences* preferences, QWidget* parent = nullptr);
  ~OpenDialog() override;

  // Shows the path; a project file switches the time and processing options off.
  void SetAudioFile(const QString& path);
  // Lets Ok through only for a path that exists; otherwise reports and stays open.
  void accept() override;

  Ui_OpenDialog* Form() const { return ui_; }

 signals:
  void Message(std::string message, bool is_fatal_error = false);

 private slots:
  void on_audio_browse_button_clicked();
  void on_spectrogram_only_checkbox_toggled(bool checked);
  void on_start_time_timeedit_timeChanged(QTime time);
  void on_stop_time_timeedit_timeChanged(QTime time);

 private:
  void ApplyToJob();
  // Widens the dialog so a long path shows whole, as far as the screen allows; a path longer
  // still shows its end, the file's own name.
  void FitPathField();

  std::shared_ptr<TranscriptionJob> job_;
  Preferences* preferences_;
  const partivox_strings::Strings* strings_;
  Ui_OpenDialog* ui_;
};
