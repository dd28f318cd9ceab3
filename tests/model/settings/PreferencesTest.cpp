/*
 * Checks that preferences survive the trip through their INI file, and what happens when that file
 * is missing, edited by hand, damaged or not a plain file. Most tests write a file, either through
 * Save or as raw text, then call Load and look at the fields. Shortcuts travel separately: Save
 * takes them from the window actions, and LoadShortcuts puts them back on a list of actions. The
 * last tests plant obstacles at the file's or its lock's name, where a save must neither hang nor
 * damage other files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileBytes.h"
#include "common/HoldRelease.h"
#include "common/TimeScale.h"

#include "model/settings/AppPaths.h"
#include "model/settings/PreferenceKeys.h"
#include "model/settings/Preferences.h"
#include "model/settings/ShortcutKeys.h"

namespace {

// A save held by the planted name is let go after this: far past a save's time on a busy
// machine, and short of the 30 s after which Qt's lock takes a fresh lock for a stale one.
const int kReleaseMs = std::min(testtime::Ms(20000), 25000);

// A data folder in scratch space, as the program would lay it out.
class PreferencesFileTest : public ::testing::Test {
 protected:
  // Must stay declared ahead of paths_, which is initialized from its path; members are built in
  // order of declaration and destroyed in reverse.
  QTemporaryDir scratch_;
  AppPaths paths_{scratch_.path(), scratch_.path() + "/profile/data"};

  // Opening with WriteOnly empties an existing file, so after each call the file holds exactly
  // this text and keys from an earlier call are absent.
  void WriteIni(const QByteArray& text) {
    QFile file(paths_.preferences_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // Creates an empty file and returns its path. For the viewer tests it is enough that the file
  // exists; it is never run.
  QString MakeFile(const QString& name) {
    const QString path = scratch_.path() + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
  }
};

// All 45 window actions with their default shortcuts, as the window builds them.
std::vector<std::unique_ptr<QAction>> MakeActions() {
  std::vector<std::unique_ptr<QAction>> actions;
  for (const ShortcutKey& entry : ShortcutKeyTable()) {
    auto action = std::make_unique<QAction>();
    action->setObjectName(entry.action_name);
    action->setIconText(entry.key);
    // Taken from the same table that names the stored keys, so the defaults seen by the tests
    // follow the table.
    action->setShortcut(QKeySequence::fromString(entry.default_shortcut));
    actions.push_back(std::move(action));
  }
  return actions;
}

using testfiles::ReadAll;
using testfiles::TypeOf;

// The list borrows the actions; the vector keeps ownership and has to outlive every use of the
// list.
QList<QAction*> Pointers(const std::vector<std::unique_ptr<QAction>>& actions) {
  QList<QAction*> list;
  for (const auto& action : actions) list.append(action.get());
  return list;
}

}  // namespace

TEST_F(PreferencesFileTest, FirstStartGivesDefaults) {
  // No file exists yet, and the empty list of places leaves no outside program to find, which is
  // why the internal viewer ends up switched on.
  const Preferences p = Preferences::Load(paths_.preferences_file, {});
  EXPECT_EQ(p.settings_path, paths_.preferences_file);
  EXPECT_TRUE(p.external_viewer_path.isEmpty());
  EXPECT_TRUE(p.use_internal_viewer);
  EXPECT_FALSE(p.use_local_browser);
  // The count Qt reports is raised to one if it is lower, the same floor that applies to a stored
  // value.
  EXPECT_EQ(p.thread_count, std::max(1, QThread::idealThreadCount()));
  EXPECT_EQ(p.default_song_folder, QDir::homePath());
  EXPECT_EQ(p.default_export_folder, QDir::homePath());
  EXPECT_EQ(p.ui_scale_factor, 1.0);
  EXPECT_EQ(p.volume, 75);
  EXPECT_EQ(p.export_settings.frets, -1);
  EXPECT_TRUE(p.export_settings.string_keys.empty());
  EXPECT_EQ(p.export_settings.instrument, "Piano");
}

TEST_F(PreferencesFileTest, EveryKeyReadsBackUnchanged) {
  Preferences p = Preferences::Load(paths_.preferences_file, {});
  p.check_for_updates_on_open = false;
  p.open_sheet_music_after_processing = false;
  p.send_usage_information = false;
  p.use_internal_viewer = false;
  p.use_local_browser = true;
  p.thread_count = 3;
  p.default_song_folder = "/music/songs, live";
  p.default_save_folder = "/music/scores";
  p.default_export_folder = "/music/export";
  // The file has to exist: loading checks a stored program, and a missing one would switch the
  // internal viewer back on and spoil the comparison below.
  p.external_viewer_path = MakeFile("viewer program");
  ExportSettings& e = p.export_settings;
  e.octave_shift = -2;
  e.semitone_shift = 5;
  e.lowest_note_idx = 10;
  e.highest_note_idx = 60;
  e.remove_notes_outside_range = true;
  // Characters outside ASCII, to show that the text encoding survives the file.
  e.instrument = "Gitarre \xC3\xA4";
  e.midi_program = 25;
  e.treble_clef_start_key_idx = 88;
  e.assign_clef_by_track = true;
  e.tablature = true;
  e.frets = 19;
  // Ordered from high to low, so a reader that sorted the keys would be caught.
  e.string_keys = {43, 38, 34};
  e.smallest_notes_per_quarter = 8;
  p.export_format_enum = 2;
  e.midi_octave_shift = 1;
  e.midi_semitone_shift = -4;
  e.midi_lowest_note_idx = 5;
  e.midi_highest_note_idx = 70;
  e.midi_remove_notes_outside_range = true;
  e.midi_instrument = 40;
  e.midi_tempo = 2;
  e.midi_use_rounded_timing = true;
  e.midi_use_constant_midi_volume = true;
  e.midi_constant_volume = 100;
  p.language_string = "Deutsch";
  p.show_note_lines = false;
  p.show_measure_lines = false;
  p.color_map_idx = 3;
  p.mouse_harmonic_lines = true;
  p.time_vertical = true;
  p.volume = 12;
  p.show_keyboard = false;
  p.show_timeline = false;
  p.show_notes = false;
  // The length is passed because the data holds a zero byte; without it QByteArray would stop
  // there and keep two bytes instead of four.
  p.mainWindowGeometry = QByteArray("\x01\x02\x00\xff", 4);
  p.mainWindowState = "state";
  p.viewer_geometry = "viewer";
  p.shortcuts_window_geometry = "shortcuts";
  p.show_candidates = true;
  p.show_spectrogram = false;
  p.spectrogram_opacity = 80;
  p.note_volume = 20;
  p.playback_type = 2;
  p.vertical_zoom = 50;
  p.horizontal_zoom = 7;
  p.startup_tips_shown = 4;
  p.recent_files = QStringList{"/a/one.pvxd"};
  p.ui_scale_factor = 1.5;
  p.initialized_scale_factor = true;
  p.playback_line_offset = -0.25;
  p.show_playback_line = false;
  p.do_re_mi = true;
  p.dynamic_note_threshold = true;
  p.show_advanced_save_options = true;
  e.staff_by_group[2] = 1;  // never stored in the file

  auto actions = MakeActions();
  p.Save(Pointers(actions));
  const Preferences back = Preferences::Load(paths_.preferences_file, {});

  // Walks the key table, so a new key is compared without a change here. It still needs a value
  // other than its default above, or it would compare equal even when it was not stored.
  for (const PreferenceKey& entry : PreferenceKeyTable()) {
    EXPECT_EQ(entry.get(back), entry.get(p)) << entry.key;
  }
  // Compared as fields as well, so the result does not rest on the table's own getters.
  EXPECT_EQ(back.export_settings.string_keys, (std::vector<int32_t>{43, 38, 34}));
  EXPECT_EQ(back.export_settings.instrument, e.instrument);
  EXPECT_TRUE(back.export_settings.staff_by_group.empty());
  EXPECT_FALSE(back.use_internal_viewer);  // saved false and kept: the program exists
}

TEST_F(PreferencesFileTest, FileHoldsExactlyTheKnownKeys) {
  Preferences p = Preferences::Load(paths_.preferences_file, {});
  auto actions = MakeActions();
  p.Save(Pointers(actions));

  // Written out by hand rather than taken from the table, so that a renamed, dropped or moved key
  // fails the test instead of silently orphaning values in files users already have.
  const QStringList expected_preference_keys = {
      "default_song_folder", "default_save_folder", "default_export_folder",
      "external_viewer_path", "use_internal_viewer", "use_local_browser",
      "check_for_updates_on_open", "open_sheet_music_after_processing", "send_usage_information",
      "thread_count", "octave_shift", "semitone_shift", "lowest_note_idx", "highest_note_idx",
      "remove_notes_outside_range", "instrument", "midi_program", "treble_clef_start_key_idx",
      "assign_clef_by_track", "tablature", "frets", "string_keys", "smallest_notes_per_quarter",
      "export_format_enum", "midi_octave_shift", "midi_semitone_shift", "midi_lowest_note_idx",
      "midi_highest_note_idx", "midi_remove_notes_outside_range", "midi_instrument",
      "midi_tempo", "midi_use_rounded_timing", "midi_use_constant_midi_volume",
      "midi_constant_volume", "language_string", "show_note_lines", "show_measure_lines",
      "color_map_idx", "mouse_harmonic_lines", "time_vertical", "volume", "show_keyboard",
      "show_timeline", "show_notes", "mainWindowGeometry", "mainWindowState", "viewer_geometry",
      "shortcuts_window_geometry", "show_candidates", "show_spectrogram", "spectrogram_opacity",
      "note_volume", "playback_type", "vertical_zoom", "horizontal_zoom", "startup_tips_shown",
      "recent_files", "ui_scale_factor", "initialized_scale_factor", "playback_line_offset",
      "show_playback_line", "do_re_mi", "dynamic_note_threshold", "show_advanced_save_options"};
  QStringList table_keys;
  for (const PreferenceKey& entry : PreferenceKeyTable()) table_keys << entry.key;
  EXPECT_EQ(table_keys, expected_preference_keys);  // also the order of reading and writing

  QStringList expected = expected_preference_keys;
  // A sample of the shortcut keys. Their names follow no single pattern, so they cannot be derived
  // from the action names.
  expected << "select all" << "copy" << "paste" << "tap downbeat" << "cancel" << "note group 0"
           << "shortcut_open" << "shortcut_note_group_2" << "_note_group_3" << "_note_group_14"
           << "shortcut_keyboard_shortcuts";
  // Opened directly with QSettings to see what is in the file, past any conversion or default that
  // Load applies.
  const QStringList stored = QSettings(paths_.preferences_file, QSettings::IniFormat).allKeys();
  for (const QString& key : expected) EXPECT_TRUE(stored.contains(key)) << key.toStdString();
  // Together with the names checked above, the exact total exposes a stray extra key as well as a
  // missing one.
  EXPECT_EQ(stored.size(), expected_preference_keys.size() + 45);
  // This key is read as a source for the viewer's path but is not written back.
  EXPECT_FALSE(stored.contains("muse_score_path"));
}

TEST_F(PreferencesFileTest, ShortcutsKeepTheirKeysAcrossLanguages) {
  auto actions = MakeActions();
  // The index follows the order of the shortcut table; the check on the object name stops the test
  // if that order changes.
  QAction* select_all = actions[24].get();
  ASSERT_EQ(select_all->objectName(), "action_select_all");
  select_all->setShortcut(QKeySequence::fromString("Ctrl+Shift+A"));
  // An empty shortcut has to be stored as such. If it were skipped on saving, the default would
  // return at the next start.
  actions[0]->setShortcut(QKeySequence());  // open: cleared by the user
  Preferences p = Preferences::Load(paths_.preferences_file, {});
  p.Save(Pointers(actions));

  // The next start shows another language: icon texts differ, keys must not.
  auto next = MakeActions();
  // The object names stay the same, so a lookup that went by the visible text would find none of
  // the stored shortcuts.
  for (auto& action : next) action->setIconText("translated " + action->iconText());
  auto extra = std::make_unique<QAction>();
  extra->setIconText("not stored");
  // This action has no object name and no entry in the file; loading must leave its shortcut
  // alone.
  extra->setShortcut(QKeySequence::fromString("F9"));
  QList<QAction*> list = Pointers(next);
  list.append(extra.get());
  Preferences::Load(paths_.preferences_file, {}).LoadShortcuts(list);

  // The portable form does not depend on the platform or the language, so the text can be compared
  // literally.
  EXPECT_EQ(next[24]->shortcut().toString(QKeySequence::PortableText), "Ctrl+Shift+A");
  EXPECT_TRUE(next[0]->shortcut().isEmpty());
  EXPECT_EQ(next[1]->shortcut().toString(QKeySequence::PortableText), "Ctrl+S");
  EXPECT_EQ(extra->shortcut().toString(QKeySequence::PortableText), "F9");  // absent key
  EXPECT_EQ(QSettings(paths_.preferences_file, QSettings::IniFormat).value("select all"),
            "Ctrl+Shift+A");
}

// A hand-edited file that binds the bare Enter elsewhere gives that action the key; the tap
// keeps Return alone, so that no key reaches two actions.
TEST_F(PreferencesFileTest, AnEnterBoundInTheFileBeatsTheTapsTwin) {
  auto actions = MakeActions();
  // Looks the action up anew on each call and joins all its shortcuts with "; ", so a second key
  // on the same action shows in the result.
  auto shortcuts_of = [&](const char* name) {
    for (const auto& action : actions) {
      if (action->objectName() == QLatin1String(name))
        return QKeySequence::listToString(action->shortcuts(), QKeySequence::PortableText).toStdString();
    }
    return std::string("<no action>");
  };
  // The file names measure mode alone. The tap has no entry and would hold both Return and Enter
  // if Enter were not claimed here.
  WriteIni("[General]\nshortcut_measure_mode=Enter\n");
  Preferences::Load(paths_.preferences_file, {}).LoadShortcuts(Pointers(actions));
  EXPECT_EQ(shortcuts_of("action_measure_mode"), "Enter");
  EXPECT_EQ(shortcuts_of("action_tap_downbeat"), "Return");
  // What is saved is what the user bound, never a twin.
  Preferences::Load(paths_.preferences_file, {}).Save(Pointers(actions));
  EXPECT_EQ(QSettings(paths_.preferences_file, QSettings::IniFormat).value("tap downbeat"), "Return");

  WriteIni("[General]\nshortcut_measure_mode=3\n");
  // The same actions are used again, with the tap now down to Return. Measure mode moves to 3 and
  // frees Enter, so the load has to add it to the tap once more, not just remove it on a clash.
  Preferences::Load(paths_.preferences_file, {}).LoadShortcuts(Pointers(actions));
  EXPECT_EQ(shortcuts_of("action_measure_mode"), "3");
  EXPECT_EQ(shortcuts_of("action_tap_downbeat"), "Return; Enter");
}

TEST_F(PreferencesFileTest, BadValuesReadAsEmptyValues) {
  // A key that is present but unreadable gives the zero, false or empty value of its type, not the
  // default: volume=abc reads as 0, while the absent note_volume reads as 75.
  WriteIni("[General]\nvolume=abc\nthread_count=0\nshow_notes=abc\nshow_keyboard=false\n"
           "do_re_mi=true\nui_scale_factor=abc\nfrets=x\nstring_keys=abc\n"
           "mainWindowGeometry=abc\n");
  const Preferences p = Preferences::Load(paths_.preferences_file, {});
  EXPECT_EQ(p.volume, 0);
  EXPECT_EQ(p.thread_count, 1);  // a job needs at least one worker
  EXPECT_FALSE(p.show_notes);
  EXPECT_FALSE(p.show_keyboard);
  EXPECT_TRUE(p.do_re_mi);
  // The default would be 1.0, so code that uses the scale must be ready for zero.
  EXPECT_EQ(p.ui_scale_factor, 0.0);
  EXPECT_EQ(p.export_settings.frets, 0);
  EXPECT_TRUE(p.export_settings.string_keys.empty());
  EXPECT_EQ(p.note_volume, 75);  // absent keys keep their defaults
}

// A hand-edited worker count is kept within one and the machine's cores.
TEST_F(PreferencesFileTest, TheThreadCountIsClampedToTheMachine) {
  const int cores = std::max(1, QThread::idealThreadCount());
  // Covers values far above the limit, the largest int, a negative number and both ends of the
  // range. On a machine with one core the two ends are the same case.
  const std::vector<std::pair<std::string, int>> cases = {
      {"100000", cores}, {"2147483647", cores}, {"-5", 1}, {"1", 1}, {std::to_string(cores), cores}};
  for (const auto& [stored, expected] : cases) {
    WriteIni(QByteArray("[General]\nthread_count=") + stored.c_str() + "\n");
    EXPECT_EQ(Preferences::Load(paths_.preferences_file, {}).thread_count, expected) << stored;
  }
}

TEST_F(PreferencesFileTest, OutsideViewerDetection) {
  // Its folder does not exist, so the search has to pass over the first place and go on to the
  // second.
  const QString first = scratch_.path() + "/missing/Finale.exe";
  const QString second = MakeFile("MuseScore");
  const QStringList places = {first, second};

  Preferences found = Preferences::Load(paths_.preferences_file, places);
  EXPECT_EQ(found.external_viewer_path, second);
  // Finding an outside program also makes it the chosen viewer, although the file says nothing
  // about it.
  EXPECT_FALSE(found.use_internal_viewer);

  const QString named = MakeFile("named notation program");
  WriteIni("[General]\nmuse_score_path=" + named.toUtf8() + "\n");
  // An existing program named in the file wins over the places, where MuseScore would also have
  // been found.
  EXPECT_EQ(Preferences::Load(paths_.preferences_file, places).external_viewer_path, named);

  // A stored program that no longer exists gives way to one that does...
  WriteIni("[General]\nexternal_viewer_path=/gone/viewer\n");
  EXPECT_EQ(Preferences::Load(paths_.preferences_file, places).external_viewer_path, second);
  // ...and stays when nothing is found.
  const Preferences kept = Preferences::Load(paths_.preferences_file, {first});
  EXPECT_EQ(kept.external_viewer_path, "/gone/viewer");
  // With no program that exists, the internal viewer is switched on so that there is still a way
  // to show the score.
  EXPECT_TRUE(kept.use_internal_viewer);

  // Both flags are stored as true, but they are not left on together: the local browser keeps its
  // flag and the internal viewer loses it.
  WriteIni("[General]\nuse_internal_viewer=true\nuse_local_browser=true\n");
  const Preferences both = Preferences::Load(paths_.preferences_file, places);
  EXPECT_FALSE(both.use_internal_viewer);
  EXPECT_TRUE(both.use_local_browser);
}

TEST_F(PreferencesFileTest, ExtremeExportSettingsAreClampedWhenRead) {
  // Clamping on reading keeps later sums within an int. The total shift is octaves * 12 +
  // semitones: with the clamped values that is at most 8 * 12 + 88 = 184, while 2147483647 * 12
  // would overflow.
  WriteIni("[General]\noctave_shift=-2147483648\nsemitone_shift=2147483647\n"
           "lowest_note_idx=-1\nhighest_note_idx=9999\ntreble_clef_start_key_idx=2147483647\n"
           "smallest_notes_per_quarter=0\nfrets=100000\nmidi_program=0\n"
           "midi_octave_shift=2147483647\nmidi_instrument=-5\nmidi_tempo=9\n"
           "midi_constant_volume=-2147483648\n");
  const ExportSettings e = Preferences::Load(paths_.preferences_file, {}).export_settings;
  EXPECT_EQ(e.octave_shift, -8);
  EXPECT_EQ(e.semitone_shift, 88);
  EXPECT_EQ(e.lowest_note_idx, 0);
  EXPECT_EQ(e.highest_note_idx, 87);
  // One more than the highest key index 87 is a permitted value for this setting, so its upper
  // limit differs from that of the note range.
  EXPECT_EQ(e.treble_clef_start_key_idx, 88);
  EXPECT_EQ(e.smallest_notes_per_quarter, 1);
  // The upper limit is 36; the default of -1 lies below the range of real fret counts.
  EXPECT_EQ(e.frets, 36);
  EXPECT_EQ(e.midi_program, 1);
  EXPECT_EQ(e.midi_octave_shift, 8);
  EXPECT_EQ(e.midi_instrument, 0);
  EXPECT_EQ(e.midi_tempo, 2);
  EXPECT_EQ(e.midi_constant_volume, 0);
}

TEST_F(PreferencesFileTest, AListThatCannotBeReadKeepsItsDefaultAndTheRestIsRead) {
  Preferences p = Preferences::Load(paths_.preferences_file, {});
  // A second value that differs from its default of 75, to show later that the damage stays
  // confined to one key.
  p.volume = 12;
  p.export_settings.string_keys = {43, 38, 34};
  auto actions = MakeActions();
  p.Save(Pointers(actions));

  // The stored list's count made 0x7fffffff: Qt's reader throws std::bad_alloc on it.
  QFile file(paths_.preferences_file);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  file.close();
  const int line = text.indexOf("string_keys=");
  ASSERT_GE(line, 0);
  // The search starts at the line found above, so the same characters in an earlier value are not
  // changed by mistake.
  const int count = text.indexOf("\\0\\0\\0\\x3", line);
  ASSERT_GT(count, line);
  // The count is stored as escaped text nine characters long, so nine characters are replaced, not
  // four bytes.
  text.replace(count, 9, "\\x7f\\xff\\xff\\xff");
  WriteIni(text);

  const Preferences back = Preferences::Load(paths_.preferences_file, {});
  EXPECT_TRUE(back.export_settings.string_keys.empty());
  EXPECT_EQ(back.volume, 12);
  // The key is reported by name, so a caller can tell a list that failed to read from one that was
  // stored empty.
  EXPECT_EQ(back.unreadable_keys, QStringList{"string_keys"});
  // Reads from the file while it is still damaged; the bad value must not disturb the shortcuts
  // stored beside it.
  back.LoadShortcuts(Pointers(actions));

  // The next save replaces the damaged line; the file reads whole again.
  back.Save(Pointers(actions));
  const Preferences again = Preferences::Load(paths_.preferences_file, {});
  EXPECT_TRUE(again.unreadable_keys.isEmpty());
  EXPECT_EQ(again.volume, 12);
}

TEST_F(PreferencesFileTest, ANamedPipeInPlaceOfTheFileGivesDefaults) {
  QDir().mkpath(QFileInfo(paths_.preferences_file).absolutePath());
  ASSERT_EQ(mkfifo(paths_.preferences_file.toLocal8Bit().constData(), 0600), 0);
  // Opening a named pipe for reading normally blocks until something writes to it, so the kind of
  // file has to be checked before it is opened.
  Preferences p = Preferences::Load(paths_.preferences_file, {});
  EXPECT_EQ(p.volume, 75);
  p.Save({});  // nothing to replace: the pipe stays and nothing blocks
  // isFile is false for a pipe, so this would fail if the save had put a regular file in its
  // place.
  EXPECT_FALSE(QFileInfo(paths_.preferences_file).isFile());
}

// Qt's own writer waits for good on a lock name that is no plain file (a named pipe, a folder,
// a link that points nowhere) and half a minute on a link to a fresh file. The save never
// waits: with such a lock the preferences are not written that time, the save says why, and
// the name and what it points at stay as they were. A lock left behind long ago is taken over.
TEST_F(PreferencesFileTest, ALockThatIsNoPlainFileOfItsOwnIsNeitherWaitedOnNorWrittenThrough) {
  // What stands at the lock's name when the save begins. The first two leave the save possible;
  // the others must make it give up at once.
  enum class Lock { kMissing, kLeftLongAgo, kPipe, kFolder, kDanglingLink, kFreshLink, kHardLink, kRemovalPipe };
  const struct {
    const char* name;
    Lock lock;
  } cases[] = {
      {"missing", Lock::kMissing},
      {"left behind long ago", Lock::kLeftLongAgo},
      {"a named pipe", Lock::kPipe},
      {"a folder", Lock::kFolder},
      {"a link that points nowhere", Lock::kDanglingLink},
      {"a link to a fresh file", Lock::kFreshLink},
      {"a hard link of a fresh file", Lock::kHardLink},
      {"old, with its removal lock a named pipe", Lock::kRemovalPipe},
  };
  const QString lock = paths_.preferences_file + ".lock";
  // Qt removes a stale lock under the protection of a second lock with this name, so an obstacle
  // here can block a save even when the main lock is old enough to take over.
  const QString removal_lock = lock + ".rmlock";
  const QString outside = MakeFile("outside.txt");
  auto actions = MakeActions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Preferences p = Preferences::Load(paths_.preferences_file, {});
    // Puts a known 1 in the file while no lock is in the way. If the save of 40 is then refused,
    // reading 1 proves that the file was left alone.
    p.volume = 1;
    ASSERT_EQ(p.Save(Pointers(actions)), SettingsWrite::kWritten);
    {
      // Rewritten for each case to restore the contents and to renew the modification time; the
      // cases with a link to a fresh file depend on it being recent.
      QFile file(outside);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("OUTSIDE");
    }
    const QByteArray native = QFile::encodeName(lock);
    // The name that actually stands in the way, which is the one to release, compare and remove
    // later.
    const QString planted = c.lock == Lock::kRemovalPipe ? removal_lock : lock;
    switch (c.lock) {
      case Lock::kMissing:
        break;
      case Lock::kLeftLongAgo:
      case Lock::kRemovalPipe: {
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));  // empty: its writer died before it wrote
        // Two hours is far beyond the 30 s after which Qt regards a lock as stale.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
        if (c.lock == Lock::kRemovalPipe) {
          ASSERT_EQ(::mkfifo(QFile::encodeName(removal_lock).constData(), 0600), 0);
        }
        break;
      }
      case Lock::kPipe:
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        break;
      case Lock::kFolder:
        ASSERT_TRUE(QDir().mkdir(lock));
        break;
      case Lock::kDanglingLink:
        ASSERT_TRUE(QFile::link(scratch_.path() + "/nothing-here", lock));
        break;
      case Lock::kFreshLink:
        ASSERT_TRUE(QFile::link(outside, lock));
        break;
      case Lock::kHardLink:
        // A hard link looks like a regular file by its type. What gives it away is the link count
        // of two, so a check of the type alone would let this case through.
        ASSERT_EQ(::link(QFile::encodeName(outside).constData(), native.constData()), 0);
        break;
    }
    const bool usable = c.lock == Lock::kMissing || c.lock == Lock::kLeftLongAgo;
    // Taken before the save, to show afterwards that a refused save did not replace the obstacle
    // with something of another kind.
    const mode_t before = TypeOf(planted);

    p.volume = 40;
    SettingsWrite result;
    {
      // Keeps a save that does wait from hanging the whole run: the obstacle is released after
      // kReleaseMs and Waited reports it. The inner block ends the helper's life before the
      // results are checked.
      HoldRelease release(planted, kReleaseMs);
      result = p.Save(Pointers(actions));
      EXPECT_FALSE(release.Waited()) << "the save waited on the lock";
    }
    EXPECT_EQ(result, usable ? SettingsWrite::kWritten : SettingsWrite::kLockInTheWay);
    EXPECT_EQ(Preferences::Load(paths_.preferences_file, {}).volume, usable ? 40 : 1);
    // Checked in every case, since a save that opened the lock through a link would have emptied
    // or overwritten this file.
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE"));
    if (usable) {
      EXPECT_EQ(TypeOf(lock), mode_t(0)) << "the lock is let go";
    } else {
      EXPECT_EQ(TypeOf(planted), before);
    }
    // unlink does not remove a folder, so that case needs rmdir. The two unlink calls after it
    // clear both lock names, and a name that is already gone merely makes them fail, so the next
    // case starts without a lock.
    if (TypeOf(planted) == S_IFDIR) QDir().rmdir(planted);
    ::unlink(QFile::encodeName(planted).constData());
    ::unlink(native.constData());
  }
}

// People who keep their settings in a folder of their own link the file there: it is read
// and written through the link, which stays a link.
TEST_F(PreferencesFileTest, APreferencesFileThatIsALinkIsReadAndWrittenThrough) {
  QDir().mkpath(QFileInfo(paths_.preferences_file).absolutePath());
  const QString kept = scratch_.path() + "/kept/Preferences.ini";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
  {
    // The inner block closes the file, which flushes the text to disk before Load reads it.
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nvolume=33\n");
  }
  ASSERT_TRUE(QFile::link(kept, paths_.preferences_file));
  Preferences p = Preferences::Load(paths_.preferences_file, {});
  EXPECT_EQ(p.volume, 33);
  p.volume = 44;
  // With an empty list there are no shortcuts to store, but the preferences themselves are still
  // written.
  EXPECT_EQ(p.Save({}), SettingsWrite::kWritten);
  // A save that renamed a new file over this name would leave a plain file here and cut the tie to
  // the user's own folder.
  EXPECT_EQ(TypeOf(paths_.preferences_file), mode_t(S_IFLNK));
  // Read from the real path rather than through the link, to show that the new value landed in the
  // linked file.
  EXPECT_EQ(QSettings(kept, QSettings::IniFormat).value("volume").toInt(), 44);
}
