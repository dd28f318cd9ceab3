#pragma once
// The application's main window: the form, the editor's controller, the playback engine on
// a thread of its own, and the wiring between them, the job manager and the undo queue.
// One class split by concern: MainWindow.cpp (construction, wiring, teardown),
// MainWindowSetup.cpp (completing the form), MainWindowScale.cpp (UI scale, side-panel width,
// panel layout), MainWindowTexts.cpp (language texts), MainWindowControls.cpp (persistent
// side-panel and View controls), MainWindowEditor.cpp (what the editor reports),
// MainWindowResults.cpp (what the pipeline reports while a job runs), MainWindowJobs.cpp
// (the window core's job operations), MainWindowFiles.cpp (the open and save commands),
// MainWindowNotePanel.cpp and MainWindowNotes.cpp (note panel and note commands),
// MainWindowThresholds.cpp (note threshold drag), MainWindowModes.cpp (edit modes and grid
// size), MainWindowPlayback.cpp (transport, volumes, speed),
// MainWindowMeasures.cpp (the measure panel), MainWindowTapping.cpp (downbeat tapping),
// MainWindowView.cpp (view controls without a preference). GUI thread only.
#include <QPixmap>
#include <QSize>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/workers/EventLoopThread.h"
#include "model/undo/UndoRedoAction.h"
#include "window/core/WindowCore.h"
#include "window/main/WindowDialogs.h"

class BeatsAnalyzer;
class ChoiceTiles;
class DisplayManager;
class KeyPressClock;
class PlaybackManager;
class PreparedTiles;
class QAction;
class QLabel;
class QToolBar;
class Ui_MainWindow;
struct Spectrogram;

class MainWindow : public WindowCore {
  Q_OBJECT

 public:
  MainWindow(std::shared_ptr<JobManager> job_manager, std::shared_ptr<TranscriptionJob> startup_job);
  ~MainWindow() override;
  // The dialogs' side, given once the window exists (the viewer's keeper needs the window).
  void SetDialogs(WindowDialogs dialogs) { dialogs_ = std::move(dialogs); }

  // --- Overrides of the window core (MainWindowJobs.cpp) ---
  void SubmitStartupJob() override;
  void StoreViewState() override;
  void SetEditingEnabled(bool enabled) override;
  bool CloseFile() override;
  void ShowQueueItem(std::shared_ptr<TranscriptionJob> job, bool show) override;
  void StartedJob(std::shared_ptr<TranscriptionJob> job) override;
  void ShowStatusMessage(const QString& text) override;
  void OpenSheetMusicViewer(const QString& sheet_music_filename, bool save_disabled, bool print_when_done) override;
  void FillRecentMenu() override;
  void FinishedJob() override;
  void SheetMusicReady(bool open_when_done, bool print_when_done, QString sheet_music_filename,
                       std::shared_ptr<TranscriptionJob> job) override;

  // --- Set-up (MainWindowSetup.cpp) ---
  void InitGui();
  // The scale a first start takes from the screen: dots per inch / 96, where that lies in
  // 1.6 .. 4.0 (small factors do not help, huge ones are likely wrong reports), else 1.0.
  static double FirstStartScale(int physical_dpi_x);

  // --- UI scale and layout (MainWindowScale.cpp) ---
  void ApplyUiScale();
  void FitSidePanelWidth();
  // The second toolbar's buttons at the end of the first toolbar's row, or in a row of their own.
  void JoinToolbars(bool joined);
  // The contribute button's text in as many lines as the panel's width needs.
  void FitContributeText();
  void ApplyPanelLayout();

  // --- Texts (MainWindowTexts.cpp) ---
  void SetLanguage(const QString& language);
  void RetranslateTexts();
  static void SetActionText(QAction* action, const std::string& text);

  // --- Help, tool and export commands (MainWindowCommands.cpp) ---
  void ShowAbout();
  void SendFeedback();
  void CheckForUpdates();
  void Export();
  void SheetMusicSettings();
  bool FeedbackOpen() const { return feedback_open_; }

  // --- Reports of the pipeline (MainWindowResults.cpp) ---
  // Logs the song's length and ends the program when there is too little memory for it.
  void AudioReady(std::shared_ptr<TranscriptionJob> job);
  // Shows a spectrogram in the selected colour map, with the tiles the processing thread made
  // of the pair when there are any (otherwise they are made here).
  void ShowSelectedSpectrogram(const Spectrogram* spectrogram);
  // A spectrogram or colour map chosen in the window: its tiles are made on a worker while
  // the old picture stays; the last choice is shown once they arrive.
  void ShowChosenSpectrogram(const Spectrogram* spectrogram);
  // Tells the tile maker the colour map selected now.
  void SelectTileColorMap();
  // Once a recording's notes are found: when the view misses some of the keys they use, the
  // keys are zoomed out until those keys fit and the view is centred on them.
  void ShowKeysOfNotes();

  // --- Reports of the editor (MainWindowEditor.cpp) ---
  void PlayNote(int key_idx);
  void DisplayCoords(double frequency, double time_value, int closest_key_idx, bool time_only, bool frequency_only);
  void SelectionChanged();
  void UpdateNoteCount();
  // Shows the job's grid step in smallest_note_combobox and disables the steps coarser than
  // its time signatures allow.
  void UpdateSmallestNoteCombo();

  // --- Note panel (MainWindowNotes.cpp) ---
  // One undoable lock or unlock of the notes in the selection boxes.
  void SetSelectedNotesLocked(bool locked);

  // --- Playback (MainWindowPlayback.cpp) ---
  // Plays the region chosen in the playback box with the engine's present switches.
  void PlaySection();
  // --- The measure panel (MainWindowMeasures.cpp) ---
  // Each records one undoable edit of the current job, which must hold beats.
  void DeleteMeasure(int measure_idx);
  void DoubleMeasures(int measure_idx, bool all_following);
  void HalveMeasures(int measure_idx);
  // --- Downbeat tapping (MainWindowTapping.cpp) ---
  void SetTappingButtons(bool idle);
  // The end of a run: the idle buttons, and the focus back on the plots (the tap button it
  // was on is disabled, and Qt would hand it to the next control).
  void EndTappingRun();

  // For tests and the start-up: the form and the parts the window owns.
  Ui_MainWindow* Form() const { return ui_; }
  DisplayManager* Display() const { return display_manager_.get(); }
  PlaybackManager* Playback() const { return playback_manager_.get(); }
  ChoiceTiles* TilesOfChoices() const { return choice_tiles_.get(); }
  QThread* PlaybackThread() { return &playback_thread_; }
  QSize IconSize() const { return icon_size_; }
  QToolBar* SecondToolbar() const { return toolbar2_; }
  int SideTabWidth() const { return side_tab_width_; }
  const std::vector<std::shared_ptr<QAction>>& LanguageActions() const { return language_actions_; }
  const std::vector<int>& KeySignatureFifths() const { return key_signature_fifths_; }
  const std::vector<int>& TimeSignatureBottoms() const { return time_signature_bottoms_; }
  bool NoteThresholdDragging() const { return note_threshold_dragging_; }

 public slots:
  // MainWindowResults.cpp. The job is the one the spectrogram belongs to; a report for a job
  // that is no longer current is dropped.
  void SpectrogramReady(bool display_to_user, bool add_to_gui, const Spectrogram* spectrogram,
                        std::shared_ptr<TranscriptionJob> job);
  void NotesReady(std::shared_ptr<TranscriptionJob> job);
  void ShowString(QString message, QString title);
  // The current job's undo queue says which of undo and redo it can do.
  void EnabledActionsChanged(bool undo_enabled, bool redo_enabled);
  // Live preview of the preferences dialog's scale slider.
  void SetUiScale(double scale);
  void BeatSelected();
  void Zoom(int x_degree_eighths, int y_degree_eighths);

 signals:
  void Play(double start_time, double stop_time);
  void TogglePause();
  void Stop();
  void SetPlaybackJob(std::shared_ptr<TranscriptionJob>);
  // The shown job's audio is decoded: playback opens its output ahead of the first play.
  void PreparePlayback();
  void ClosePlayback();
  void ContributeJobUpload(std::shared_ptr<TranscriptionJob> job);

 private slots:
  // Connected by name by the form (MainWindowControls.cpp).
  void on_note_lines_checkbox_toggled(bool checked);
  void on_measure_lines_checkbox_toggled(bool checked);
  void on_action_use_dynamic_note_threshold_toggled(bool checked);
  void on_mouse_harmonic_lines_checkbox_toggled(bool checked);
  void on_action_time_vertical_checkbox_toggled(bool value);
  void on_volumeSlider_valueChanged(int value);
  void on_note_volume_slider_valueChanged(int value);
  void on_horizontal_zoom_slider_valueChanged(int value);
  void on_vertical_zoom_slider_valueChanged(int value);
  void on_action_keyboard_checkbox_toggled(bool checked);
  void on_action_timeline_checkbox_toggled(bool checked);
  void on_show_notes_checkbox_toggled(bool checked);
  void on_candidate_notes_checkbox_toggled(bool checked);
  void on_candidates_slider_valueChanged(int value);
  void on_spectrogram_checkbox_toggled(bool checked);
  void on_spectrogram_opacity_slider_valueChanged(int value);
  void on_playback_offset_spinbox_valueChanged(double seconds);
  void on_playback_line_checkbox_toggled(bool checked);
  void on_playback_region_combobox_currentIndexChanged(int index);
  void on_loop_checkbox_toggled(bool checked);
  void on_editor_tabs_currentChanged(int index);
  void on_channel_combobox_currentIndexChanged(int index);
  void on_color_map_comboBox_currentIndexChanged(int index);
  // MainWindowThresholds.cpp
  void on_note_threshold_slider_sliderPressed();
  void on_note_threshold_slider_valueChanged(int value);
  void on_note_threshold_slider_sliderReleased();
  // MainWindowFiles.cpp
  void on_action_open_triggered();
  void on_action_save_triggered();
  void on_action_save_as_triggered();
  // MainWindowNotes.cpp
  void on_action_undo_triggered();
  void on_action_redo_triggered();
  void on_action_select_all_triggered();
  void on_action_copy_triggered();
  void on_action_paste_triggered();
  void on_action_delete_selected_notes_triggered();
  void on_lock_button_clicked();
  void on_action_lock_notes_triggered();
  void on_unlock_button_clicked();
  void on_action_unlock_notes_triggered();
  void on_action_autoset_selected_note_stops_triggered();
  void on_toggle_triplets_button_clicked();
  void on_action_toggle_triplets_triggered();
  void on_action_note_group_0_triggered();
  void on_action_note_group_1_triggered();
  void on_action_note_group_2_triggered();
  void on_action_note_group_3_triggered();
  void on_action_note_group_4_triggered();
  void on_action_note_group_5_triggered();
  void on_action_note_group_6_triggered();
  void on_action_note_group_7_triggered();
  void on_action_note_group_8_triggered();
  void on_action_note_group_9_triggered();
  void on_action_note_group_10_triggered();
  void on_action_note_group_11_triggered();
  void on_action_note_group_12_triggered();
  void on_action_note_group_13_triggered();
  void on_action_note_group_14_triggered();
  void on_midi_voice_combobox_currentIndexChanged(int index);
  // MainWindowModes.cpp
  void on_action_note_mode_triggered();
  void on_action_measure_mode_triggered();
  void on_note_edit_menu_button_clicked();
  void on_action_move_selected_notes_toggled(bool checked);
  void on_smallest_note_combobox_currentIndexChanged(int index);
  // MainWindowPlayback.cpp
  void on_play_audio_button_clicked();
  void on_action_play_song_triggered();
  void on_play_notes_button_clicked();
  void on_action_play_notes_triggered();
  void on_play_notes_and_audio_button_clicked();
  void on_action_play_song_and_notes_triggered();
  void on_pause_button_clicked();
  void on_action_pause_resume_triggered();
  void on_stop_button_clicked();
  void on_done_tapping_button_clicked();
  void on_action_play_stop_triggered();
  void on_action_toggle_loop_triggered();
  void on_action_select_play_here_to_end_triggered();
  void on_action_select_play_start_to_end_triggered();
  void on_action_select_play_selection_triggered();
  void on_volumeSlider_sliderReleased();
  void on_note_volume_slider_sliderReleased();
  void on_action_scroll_to_start_triggered();
  void on_action_scroll_to_end_triggered();
  void on_playback_speed_slider_valueChanged(int value);
  void on_playback_speed_slider_sliderPressed();
  void on_playback_speed_slider_sliderReleased();
  // MainWindowEditor.cpp
  void on_contribute_button_clicked();
  // MainWindowMeasures.cpp
  void on_beat_add_button_clicked();
  void on_beat_double_button_clicked();
  void on_beat_halve_button_clicked();
  void on_beat_remove_button_clicked();
  void on_shift_beats_left_button_clicked();
  void on_shift_beats_right_button_clicked();
  void on_beat_measure_spinbox_valueChanged(int arg1);
  void on_beat_key_combobox_currentIndexChanged(int index);
  void on_beat_tempo_spinbox_valueChanged(int arg1);
  void on_beat_time_top_spinbox_valueChanged(int arg1);
  void on_beat_time_bottom_combobox_currentIndexChanged(int index);
  // MainWindowTapping.cpp
  void on_tap_downbeats_button_clicked();
  void on_tap_button_clicked();
  void on_action_tap_downbeat_triggered();
  void on_cancel_tapping_button_clicked();
  void on_action_cancel_triggered();
  // MainWindowView.cpp
  void on_notes_opacity_slider_valueChanged(int value);
  void on_action_toggle_harmonic_lines_triggered();
  void on_action_settings_panel_checkbox_toggled(bool checked);
  // MainWindowJobs.cpp
  void on_action_close_file_triggered();
  void on_action_clear_recent_files_triggered();
  // MainWindowCommands.cpp
  void on_action_quit_triggered();
  void on_action_export_triggered();
  void on_action_print_triggered();
  void on_action_sheet_music_triggered();
  void on_action_sheet_music_settings_triggered();
  void on_action_check_for_updates_triggered();
  void on_action_contents_triggered();
  void on_action_send_feedback_triggered();
  void on_action_application_data_folder_triggered();
  void on_action_about_triggered();
  void on_action_preferences_triggered();
  void on_action_keyboard_shortcuts_triggered();

 private:
  // Hands both volume sliders' values to the playback engine.
  void ApplyVolumes();
  void ApplyPlaybackLineSetting();
  // The candidate threshold the candidates slider shows, handed to the editor.
  void ApplyCandidateThreshold();
  // Sets both play switches and plays the chosen region.
  void PlayWith(bool audio, bool notes);
  void SelectNoteGroup(int label);
  // Measure panel helpers (MainWindowMeasures.cpp).
  static constexpr int kNoMeasure = -2;
  bool CanEditSelectedBeat();
  // The guard, log line and commit of a measure button; the selected measure or kNoMeasure.
  int MeasureButtonIndex(const QString& log_line);
  void ShiftBeats(int direction);
  void RecordBeatChange(ActionType type, int value, int old_value, int beat_idx);
  // False, with a word in the status bar, when the beats `edit` leaves would no longer fit a
  // project file, or, given `unchanged_word`, when it would leave them as they are (an undo
  // step that changes nothing). The edit runs on a copy of the beats.
  bool BeatEditStorable(const std::function<void(BeatsAnalyzer&)>& edit,
                        const std::string* unchanged_word = nullptr);

  WindowDialogs dialogs_;
  // The play choice (song, notes) that a tapping run's play of the song alone set aside; it
  // comes back when the run ends, unless a play key chose anew meanwhile.
  struct PlayChoice {
    bool audio;
    bool notes;
  };
  std::optional<PlayChoice> play_choice_before_tapping_;
  // How late each key reaches the window, for the tap that key makes (child of the window).
  KeyPressClock* key_press_clock_ = nullptr;
  // The spectrogram tiles the processing thread makes for the window (shared with it).
  std::shared_ptr<PreparedTiles> prepared_tiles_;
  // The tiles of a colour map or channel chosen in the window, made on a worker thread.
  std::unique_ptr<ChoiceTiles> choice_tiles_;
  // While a spectrogram report is handled: the channel list's own selection shows what the
  // report brought, whose tiles are made already.
  bool in_spectrogram_report_ = false;
  // While the feedback dialog runs; a second one is never opened.
  bool feedback_open_ = false;
  // Members in the order of construction; destroyed in reverse, so the playback engine goes
  // before its thread.
  EventLoopThread playback_thread_;  // renders the sound, so it flushes subnormal floats
  std::unique_ptr<PlaybackManager> playback_manager_;
  std::shared_ptr<DisplayManager> display_manager_;
  const std::vector<int> key_signature_fifths_;
  const std::vector<int> time_signature_bottoms_;
  const int note_threshold_rest_value_ = 0;
  bool note_threshold_dragging_ = false;
  std::vector<std::shared_ptr<QAction>> language_actions_;
  QSize icon_size_;
  QToolBar* toolbar2_ = nullptr;
  QLabel* contribute_text_label_ = nullptr;
  QString contribute_text_;
  QLabel* upload_label_ = nullptr;
  QPixmap upload_pixmap_;
  int side_tab_width_ = 0;
  // The widest each side-panel page has needed at this scale and in these texts.
  int tab_page_widths_[2] = {0, 0};
  Ui_MainWindow* ui_;
};
