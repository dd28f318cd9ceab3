/*
 * Ties each stored key to a member of Preferences or of its export_settings through conversions to
 * and from QVariant. The member's type picks the ToVariant and FromVariant overloads at compile
 * time, so one table serves both Preferences::Load and Preferences::Save. Load reads the leading
 * rows by key and the rest by position, so the order of rows is part of the contract.
 * RegisterPreferenceTypes has to run before a settings file is read or written, which Load and
 * Save do as their first step.
 */
#include "model/settings/PreferenceKeys.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QStringList>

#include "model/settings/Preferences.h"

namespace {

QVariant ToVariant(bool value) { return value; }
QVariant ToVariant(int32_t value) { return value; }
QVariant ToVariant(double value) { return value; }
QVariant ToVariant(const QString& value) { return value; }
QVariant ToVariant(const QByteArray& value) { return value; }
QVariant ToVariant(const QStringList& value) { return value; }
QVariant ToVariant(const std::string& value) { return QString::fromStdString(value); }
// The vector travels as QList<int> because that is the type whose stream operators
// RegisterPreferenceTypes registers; FromVariant makes the same detour on the way back.
QVariant ToVariant(const std::vector<int32_t>& value) {
  return QVariant::fromValue(QList<int>(value.begin(), value.end()));
}

// Only "true" or a non-zero number reads as true: Qt's own conversion would turn any other
// text ("abc") into true.
void FromVariant(const QVariant& value, bool& out) {
  // A real bool arrives here when the key is absent, since ReadKey passes the member's own value
  // as the default; values read from an INI file arrive as text and take the path below.
  if (value.type() == QVariant::Bool) {
    out = value.toBool();
    return;
  }
  // Trimming and ignoring case let " TRUE " count as true. "1" and "-3" give true through the
  // number test, while "0", "abc" and an empty text give false; "1.5" is no whole number and gives
  // false too.
  const QString text = value.toString().trimmed();
  bool is_number = false;
  const long long number = text.toLongLong(&is_number);
  out = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (is_number && number != 0);
}
// A text such as "abc" gives 0 here, not the member's default. No range is checked at this point:
// Load limits thread_count and the export settings after all keys are read.
void FromVariant(const QVariant& value, int32_t& out) { out = value.toInt(); }
void FromVariant(const QVariant& value, double& out) { out = value.toDouble(); }
void FromVariant(const QVariant& value, QString& out) { out = value.toString(); }
void FromVariant(const QVariant& value, QByteArray& out) { out = value.toByteArray(); }
void FromVariant(const QVariant& value, QStringList& out) { out = value.toStringList(); }
void FromVariant(const QVariant& value, std::string& out) { out = value.toString().toStdString(); }
void FromVariant(const QVariant& value, std::vector<int32_t>& out) {
  // A variant that cannot become a QList<int> yields an empty list, and assign then replaces the
  // member's former contents with nothing.
  const QList<int> list = value.value<QList<int>>();
  out.assign(list.begin(), list.end());
}

// The lambdas capture the pointer to member and no particular record, so one row works on
// whichever Preferences it is handed. The key pointer is stored without copying the text, so it
// must outlive the table, as a string literal does.
template <typename T>
PreferenceKey Bind(const char* key, T Preferences::*member) {
  return {key, [member](const Preferences& p) { return ToVariant(p.*member); },
          [member](Preferences& p, const QVariant& v) { FromVariant(v, p.*member); }};
}

// Same as Bind, but for members one level down in export_settings. The stored key carries no
// prefix for that level, so its name must differ from the keys given to Bind.
template <typename T>
PreferenceKey BindExport(const char* key, T ExportSettings::*member) {
  return {key, [member](const Preferences& p) { return ToVariant(p.export_settings.*member); },
          [member](Preferences& p, const QVariant& v) { FromVariant(v, p.export_settings.*member); }};
}

}  // namespace

// The table is built at the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<PreferenceKey>& PreferenceKeyTable() {
  using P = Preferences;
  using E = ExportSettings;
  // The first six rows must match kViewerAndFolderKeyCount: Load's loop starts at index 6, which
  // is check_for_updates_on_open. A row inserted above that point without raising the constant
  // would shift use_local_browser into the loop and have it read a second time, after the viewer
  // rules were applied. A changed key text no longer finds values stored under the old one, and
  // the first six texts are also looked up by name in Load, where an unmatched name reads nothing.
  static const std::vector<PreferenceKey> table = {
      Bind("default_song_folder", &P::default_song_folder),
      Bind("default_save_folder", &P::default_save_folder),
      Bind("default_export_folder", &P::default_export_folder),
      Bind("external_viewer_path", &P::external_viewer_path),
      Bind("use_internal_viewer", &P::use_internal_viewer),
      Bind("use_local_browser", &P::use_local_browser),
      Bind("check_for_updates_on_open", &P::check_for_updates_on_open),
      Bind("open_sheet_music_after_processing", &P::open_sheet_music_after_processing),
      Bind("send_usage_information", &P::send_usage_information),
      Bind("thread_count", &P::thread_count),
      BindExport("octave_shift", &E::octave_shift),
      BindExport("semitone_shift", &E::semitone_shift),
      BindExport("lowest_note_idx", &E::lowest_note_idx),
      BindExport("highest_note_idx", &E::highest_note_idx),
      BindExport("remove_notes_outside_range", &E::remove_notes_outside_range),
      BindExport("instrument", &E::instrument),
      BindExport("midi_program", &E::midi_program),
      BindExport("treble_clef_start_key_idx", &E::treble_clef_start_key_idx),
      BindExport("assign_clef_by_track", &E::assign_clef_by_track),
      BindExport("tablature", &E::tablature),
      BindExport("frets", &E::frets),
      BindExport("string_keys", &E::string_keys),
      BindExport("smallest_notes_per_quarter", &E::smallest_notes_per_quarter),
      Bind("export_format_enum", &P::export_format_enum),
      BindExport("midi_octave_shift", &E::midi_octave_shift),
      BindExport("midi_semitone_shift", &E::midi_semitone_shift),
      BindExport("midi_lowest_note_idx", &E::midi_lowest_note_idx),
      BindExport("midi_highest_note_idx", &E::midi_highest_note_idx),
      BindExport("midi_remove_notes_outside_range", &E::midi_remove_notes_outside_range),
      BindExport("midi_instrument", &E::midi_instrument),
      BindExport("midi_tempo", &E::midi_tempo),
      BindExport("midi_use_rounded_timing", &E::midi_use_rounded_timing),
      BindExport("midi_use_constant_midi_volume", &E::midi_use_constant_midi_volume),
      BindExport("midi_constant_volume", &E::midi_constant_volume),
      Bind("language_string", &P::language_string),
      Bind("show_note_lines", &P::show_note_lines),
      Bind("show_measure_lines", &P::show_measure_lines),
      Bind("color_map_idx", &P::color_map_idx),
      Bind("mouse_harmonic_lines", &P::mouse_harmonic_lines),
      Bind("time_vertical", &P::time_vertical),
      Bind("volume", &P::volume),
      Bind("show_keyboard", &P::show_keyboard),
      Bind("show_timeline", &P::show_timeline),
      Bind("show_notes", &P::show_notes),
      Bind("mainWindowGeometry", &P::mainWindowGeometry),
      Bind("mainWindowState", &P::mainWindowState),
      Bind("viewer_geometry", &P::viewer_geometry),
      Bind("shortcuts_window_geometry", &P::shortcuts_window_geometry),
      Bind("show_candidates", &P::show_candidates),
      Bind("show_spectrogram", &P::show_spectrogram),
      Bind("spectrogram_opacity", &P::spectrogram_opacity),
      Bind("note_volume", &P::note_volume),
      Bind("playback_type", &P::playback_type),
      Bind("vertical_zoom", &P::vertical_zoom),
      Bind("horizontal_zoom", &P::horizontal_zoom),
      Bind("startup_tips_shown", &P::startup_tips_shown),
      Bind("recent_files", &P::recent_files),
      Bind("ui_scale_factor", &P::ui_scale_factor),
      Bind("initialized_scale_factor", &P::initialized_scale_factor),
      Bind("playback_line_offset", &P::playback_line_offset),
      Bind("show_playback_line", &P::show_playback_line),
      Bind("do_re_mi", &P::do_re_mi),
      Bind("dynamic_note_threshold", &P::dynamic_note_threshold),
      Bind("show_advanced_save_options", &P::show_advanced_save_options),
  };
  return table;
}

void RegisterPreferenceTypes() {
  // The static's initializer runs once per process, so Load and Save can call this freely.
  static const bool registered = [] {
    // The name is stored along with the value in the file, so a different text here would keep
    // lists already written from being read back.
    qRegisterMetaTypeStreamOperators<QList<int>>("QList<int>");
    QMetaType::registerEqualsComparator<QList<int>>();  // so read and written values compare
    return true;
  }();
  (void)registered;
}
