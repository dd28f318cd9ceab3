#pragma once
// A stand-in for the main window: builds the form in its constructor and logs the calls of
// a sample of the window's by-name slots, so the tests see that the form's start values and
// initial selections reach none of them and a later change reaches each once.
#include <QMainWindow>
#include <QStringList>
#include <string>

#include "window/forms/MainForm.h"

class MainFormHost : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainFormHost(const QString& name = QString()) {
    if (!name.isEmpty()) setObjectName(name);
    form.setupUi(this);
    during_setup = calls;
    calls.clear();
  }
  std::string Calls() const { return calls.join(QStringLiteral(", ")).toStdString(); }

  Ui_MainWindow form;
  QStringList calls;
  QStringList during_setup;

 private slots:
  void on_editor_tabs_currentChanged(int index) { calls << QStringLiteral("tabs:%1").arg(index); }
  void on_midi_voice_combobox_currentIndexChanged(int index) { calls << QStringLiteral("midi_voice:%1").arg(index); }
  void on_beat_time_bottom_combobox_currentIndexChanged(int index) { calls << QStringLiteral("bottom:%1").arg(index); }
  void on_smallest_note_combobox_currentIndexChanged(int index) { calls << QStringLiteral("smallest:%1").arg(index); }
  void on_action_settings_panel_checkbox_toggled(bool on) { calls << QStringLiteral("side_panel:%1").arg(on); }
  void on_action_timeline_checkbox_toggled(bool on) { calls << QStringLiteral("timeline:%1").arg(on); }
  void on_action_keyboard_checkbox_toggled(bool on) { calls << QStringLiteral("keyboard:%1").arg(on); }
  void on_show_notes_checkbox_toggled(bool on) { calls << QStringLiteral("show_notes:%1").arg(on); }
  void on_playback_line_checkbox_toggled(bool on) { calls << QStringLiteral("playback_line:%1").arg(on); }
  void on_volumeSlider_valueChanged(int value) { calls << QStringLiteral("volume:%1").arg(value); }
  void on_candidates_slider_valueChanged(int value) { calls << QStringLiteral("candidates:%1").arg(value); }
  void on_beat_tempo_spinbox_valueChanged(int value) { calls << QStringLiteral("tempo:%1").arg(value); }
  void on_play_audio_button_clicked() { calls << QStringLiteral("play_audio"); }
  void on_action_open_triggered() { calls << QStringLiteral("open"); }
};
