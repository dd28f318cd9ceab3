#pragma once
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;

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

// Return's twin is the number pad's Enter, and Enter's Return: a keyboard sends them from two
// keys a user takes for one. Any other shortcut has none (an empty sequence).
QKeySequence TwinKeyOf(const QKeySequence& shortcut);

// The keys each action answers, given the shortcut of each (empty for none): its own shortcut
// first, the one stored and shown, then its twin where no other action holds the twin or the
// shortcut itself. A key bound by the user always beats another action's twin, so no key
// ever belongs to two actions that did not both ask for it.
std::vector<QList<QKeySequence>> KeysAnswered(const std::vector<QKeySequence>& shortcuts);

// Gives the k-th action the keys KeysAnswered gives the k-th shortcut.
void SetShortcutsOf(const QList<QAction*>& actions, const std::vector<QKeySequence>& shortcuts);

// The preferences key of an action: its table key looked up by object name; an action the
// table does not know is stored under its icon text.
QString ShortcutKeyOf(const QAction& action);
