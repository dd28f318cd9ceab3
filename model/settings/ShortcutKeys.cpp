/*
 * Holds the fixed list of window actions with their preferences keys and default shortcuts, and
 * turns a set of chosen shortcuts into the key lists the actions respond to. ShortcutKeyOf
 * searches the table for the key an action is stored under. SetShortcutsOf takes a separate path:
 * KeysAnswered works out the lists for the whole set at once, asking TwinKeyOf for each partner
 * key, and the results are then put on the actions by position.
 */
#include "model/settings/ShortcutKeys.h"

#include <QAction>

const std::vector<ShortcutKey>& ShortcutKeyTable() {
  // Some keys are plain words ("select all", "copy") and the later note groups lack the
  // "shortcut" prefix: files written by earlier versions use exactly these keys.
  static const std::vector<ShortcutKey> table = {
      {"action_open", "shortcut_open", "Ctrl+O"},
      {"action_save", "shortcut_save", "Ctrl+S"},
      {"action_save_as", "shortcut_save_as", "Ctrl+Shift+S"},
      {"action_export", "shortcut_export", "Ctrl+E"},
      {"action_undo", "shortcut_undo", "Ctrl+Z"},
      {"action_redo", "shortcut_redo", "Ctrl+Y"},
      {"action_note_mode", "shortcut_note_mode", "1"},
      {"action_measure_mode", "shortcut_measure_mode", "2"},
      {"action_lock_notes", "shortcut_lock_notes", "Ctrl+L"},
      {"action_unlock_notes", "shortcut_unlock_notes", "Ctrl+U"},
      {"action_toggle_harmonic_lines", "shortcut_toggle_harmonic_lines", "H"},
      {"action_play_song", "shortcut_play_song", "Q"},
      {"action_play_notes", "shortcut_play_notes", "W"},
      {"action_play_song_and_notes", "shortcut_play_song_and_notes", "E"},
      {"action_select_play_here_to_end", "shortcut_select_play_here_to_end", "D"},
      {"action_select_play_start_to_end", "shortcut_select_play_start_to_end", "A"},
      {"action_select_play_selection", "shortcut_select_play_selection", "S"},
      {"action_pause_resume", "shortcut_pause_resume", "R"},
      {"action_play_stop", "shortcut_play_stop", "Space"},
      {"action_toggle_loop", "shortcut_toggle_loop", "L"},
      {"action_toggle_triplets", "shortcut_toggle_triplets", "T"},
      {"action_delete_selected_notes", "shortcut_delete_selected_notes", "Del"},
      {"action_scroll_to_start", "shortcut_scroll_to_start", "Home"},
      {"action_scroll_to_end", "shortcut_scroll_to_end", "End"},
      {"action_select_all", "select all", "Ctrl+A"},
      {"action_copy", "copy", "Ctrl+C"},
      {"action_paste", "paste", "Ctrl+V"},
      {"action_tap_downbeat", "tap downbeat", "Return"},
      {"action_cancel", "cancel", "Esc"},
      {"action_note_group_0", "note group 0", "Ctrl+0"},
      {"action_note_group_1", "shortcut_note_group_1", "Ctrl+1"},
      {"action_note_group_2", "shortcut_note_group_2", "Ctrl+2"},
      {"action_note_group_3", "_note_group_3", "Ctrl+3"},
      {"action_note_group_4", "_note_group_4", "Ctrl+4"},
      {"action_note_group_5", "_note_group_5", "Ctrl+5"},
      {"action_note_group_6", "_note_group_6", "Ctrl+6"},
      {"action_note_group_7", "_note_group_7", "Ctrl+7"},
      {"action_note_group_8", "_note_group_8", "Ctrl+8"},
      {"action_note_group_9", "_note_group_9", "Ctrl+9"},
      {"action_note_group_10", "_note_group_10", ""},
      {"action_note_group_11", "_note_group_11", ""},
      {"action_note_group_12", "_note_group_12", ""},
      {"action_note_group_13", "_note_group_13", ""},
      {"action_note_group_14", "_note_group_14", ""},
      {"action_keyboard_shortcuts", "shortcut_keyboard_shortcuts", "Ctrl+K"},
  };
  // The static table is built on the first call and lives until the program ends, so callers may
  // keep the reference.
  return table;
}

// Whole sequences are compared: a bare Return yields Enter, while Ctrl+Return or a longer chord
// containing Return yields the empty sequence.
QKeySequence TwinKeyOf(const QKeySequence& shortcut) {
  const QKeySequence return_key(Qt::Key_Return);
  const QKeySequence enter_key(Qt::Key_Enter);
  if (shortcut == return_key) return enter_key;
  if (shortcut == enter_key) return return_key;
  return QKeySequence();
}

std::vector<QList<QKeySequence>> KeysAnswered(const std::vector<QKeySequence>& shortcuts) {
  // `except` leaves out the asking action, whose own shortcut would otherwise count as held by a
  // rival.
  auto held = [&](const QKeySequence& key, size_t except) {
    for (size_t j = 0; j < shortcuts.size(); ++j) {
      if (j != except && shortcuts[j] == key) return true;
    }
    return false;
  };
  std::vector<QList<QKeySequence>> keys(shortcuts.size());
  for (size_t i = 0; i < shortcuts.size(); ++i) {
    // An action without a shortcut ends with an empty list, not with a list holding an empty
    // sequence.
    if (shortcuts[i].isEmpty()) continue;
    keys[i] << shortcuts[i];
    // Two actions on one key both want its twin: neither may have it.
    const QKeySequence twin = TwinKeyOf(shortcuts[i]);
    // For {Return, Ctrl+S} the first action gets Return and Enter; for {Return, Enter} each keeps
    // just its own key; for {Return, Return} both get Return alone.
    if (!twin.isEmpty() && !held(twin, i) && !held(shortcuts[i], i)) keys[i] << twin;
  }
  return keys;
}

void SetShortcutsOf(const QList<QAction*>& actions, const std::vector<QKeySequence>& shortcuts) {
  const std::vector<QList<QKeySequence>> keys = KeysAnswered(shortcuts);
  // Actions and shortcuts pair up by position and the loop stops at the shorter list, so surplus
  // actions keep the shortcuts they had. An empty key list removes those of its action.
  for (int i = 0; i < actions.size() && size_t(i) < keys.size(); ++i) actions[i]->setShortcuts(keys[size_t(i)]);
}

QString ShortcutKeyOf(const QAction& action) {
  const QString name = action.objectName();
  for (const ShortcutKey& entry : ShortcutKeyTable()) {
    if (name == QLatin1String(entry.action_name)) return QString::fromLatin1(entry.key);
  }
  return action.iconText();
}
