#pragma once
#include <vector>

#include <QString>

class QAction;
class QKeySequence;

// The key under which "Preferences.ini" stores the shortcut of each window action, with the
// action's default shortcut in portable text ("" for none). A key never follows the shown
// language, so a stored shortcut is found again after the language has changed.
struct ShortcutKey {
  const char* action_name;  // the action's object name in the window's form
  const char* key;
  const char* default_shortcut;
};

// The window's 45 actions, in the order the file lists them.
const std::vector<ShortcutKey>& ShortcutKeyTable();

// Gives an action its shortcut. A lone Return is answered by the number pad's Enter as well,
// and a lone Enter by Return: a keyboard sends them from two keys a user takes for one. The
// shortcut given stays the action's first, the one stored and shown.
void SetShortcutOf(QAction& action, const QKeySequence& shortcut);

// The preferences key of an action: its table key looked up by object name; an action the
// table does not know is stored under its icon text.
QString ShortcutKeyOf(const QAction& action);
