#pragma once
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/settings/ExportSettings.h"
#include "model/settings/SettingsFileWrite.h"

class QAction;

// The user's settings, kept in the flat INI file "Preferences.ini" (one key per member, named
// like the member, plus one key per window shortcut). One record lives in the job manager; it
// has no lock and is changed on the GUI thread only. Reading never fails: a missing file gives
// defaults, a value that does not convert gives its type's empty value, a line that cannot
// be read at all keeps its default (listed in unreadable_keys), and every export setting is
// brought into its range. A save never waits on the file's lock: it says what became of it.
struct Preferences {
  bool check_for_updates_on_open = true;
  bool open_sheet_music_after_processing = true;
  bool send_usage_information = true;
  bool use_internal_viewer = true;
  bool use_local_browser = false;

  int32_t thread_count = 1;  // worker threads of each new job, at least 1

  QString default_song_folder;
  QString default_save_folder;
  QString default_export_folder;
  // Outside notation program that shows sheet music when neither viewer flag is set. It is a
  // program path only: it is started with the score file as an argument, never through a shell.
  QString external_viewer_path;

  // The defaults of new jobs; staff_by_group is not stored in the file.
  ExportSettings export_settings;

  int32_t export_format_enum = 0;

  bool show_note_lines = true;
  bool show_measure_lines = true;
  int32_t color_map_idx = 0;
  bool mouse_harmonic_lines = false;
  bool time_vertical = false;
  int32_t volume = 75;
  bool show_keyboard = true;
  bool show_timeline = true;
  bool show_notes = true;

  QByteArray mainWindowGeometry;
  QByteArray mainWindowState;
  QByteArray viewer_geometry;
  QByteArray shortcuts_window_geometry;

  bool show_candidates = false;
  bool show_spectrogram = true;
  int32_t spectrogram_opacity = 35;
  int32_t note_volume = 75;
  int32_t playback_type = 0;
  int32_t vertical_zoom = 35;
  int32_t horizontal_zoom = 0;
  int32_t startup_tips_shown = 0;

  QStringList recent_files;  // newest first

  QString language_string;

  double ui_scale_factor = 1.0;
  bool initialized_scale_factor = false;
  double playback_line_offset = 0.0;  // seconds

  bool show_playback_line = true;
  bool do_re_mi = false;
  bool dynamic_note_threshold = false;
  bool show_advanced_save_options = false;

  QString settings_path;  // the INI file read at loading and written by every save
  // Keys whose stored lines could not be read at loading; they kept their defaults. Not saved.
  QStringList unreadable_keys;

  // Reads the file at path; viewer_places are the default places of an outside notation
  // program, tried in order when the file names none that exists.
  static Preferences Load(const QString& path,
                          const QStringList& viewer_places = DefaultViewerPlaces());
  // Writes the actions' shortcuts, then every preference, and flushes the file.
  SettingsWrite Save(const QList<QAction*>& actions) const;
  // Gives each action the shortcut stored for it; an absent key keeps its current shortcut.
  void LoadShortcuts(const QList<QAction*>& actions) const;

  // The worker threads a job can use for a requested count: at least 1, and no more than the
  // machine's cores.
  static int32_t MachineThreadCount(long long requested);

  // Where notation programs usually live: the Windows install folders first, then the
  // common Linux locations (distribution packages, snap, flatpak).
  static QStringList DefaultViewerPlaces();
};
