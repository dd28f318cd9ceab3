#pragma once
// Edits the preferences record: save folder, how sheet music opens, the start-up and
// after-processing switches, usage information, the thread count, the interface scale
// (previewed live through ui_scale_changed) and the note names. The record changes only on Ok;
// Cancel, Escape or closing sends the stored scale back so the window undoes the preview. The
// dialog never writes the preferences file. GUI thread only.
#include <QDialog>
#include <QString>

#include "model/language/Strings.h"

struct Preferences;
class Ui_PreferencesDialog;

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  PreferencesDialog(Preferences* preferences, const partivox_strings::Strings* strings,
                    QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  // The thread slider's top: the machine's thread count, or 6 when it reports none.
  static int ThreadCountMaximum(int ideal_thread_count);
  // The scale slider's value for a stored factor: whole per cent, rounded half up.
  static int ScalePercent(double ui_scale_factor);

  Ui_PreferencesDialog* Form() const { return ui_; }

 signals:
  void log_message(QString text);
  void ui_scale_changed(double scale);

 private slots:
  void on_send_usage_checkbox_toggled(bool checked);
  void on_auto_check_for_updates_checkbox_toggled(bool checked);
  void on_auto_open_sheet_music_checkbox_toggled(bool checked);
  void on_thread_count_slider_sliderMoved(int position);
  void on_thread_count_slider_valueChanged(int value);
  void on_save_folder_browse_button_clicked();
  void on_external_program_button_clicked();
  void on_ui_scale_slider_valueChanged(int value);

 private:
  void ApplyToPreferences();
  void RestoreUiScale();

  Preferences* preferences_;
  const partivox_strings::Strings* strings_;
  Ui_PreferencesDialog* ui_;
};
