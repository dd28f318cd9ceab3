// The default shortcuts of the main form are the ones the preferences know, and every one
// of them is written and read back under its own key.
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MainFormHost.h"
#include "model/settings/Preferences.h"
#include "model/settings/ShortcutKeys.h"

TEST(MainFormShortcuts, TheFormsDefaultsAreThePreferencesDefaults) {
  MainFormHost host;
  const QList<QAction*> actions = ShortcutActions(host.form);
  ASSERT_EQ(actions.size(), 45);
  const std::vector<ShortcutKey>& table = ShortcutKeyTable();
  ASSERT_EQ(table.size(), 45u);
  QSet<QString> defaults;
  for (const ShortcutKey& entry : table) {
    const QAction* action = host.findChild<QAction*>(QLatin1String(entry.action_name));
    ASSERT_NE(action, nullptr) << entry.action_name;
    EXPECT_TRUE(actions.contains(const_cast<QAction*>(action))) << entry.action_name;
    EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QLatin1String(entry.default_shortcut))
        << entry.action_name;
    // An icon text, where the form gives one, is the preferences key.
    EXPECT_EQ(action->iconText(), QLatin1String(entry.key)) << entry.action_name;
    if (*entry.default_shortcut) {
      EXPECT_FALSE(defaults.contains(QLatin1String(entry.default_shortcut))) << entry.default_shortcut;
      defaults.insert(QLatin1String(entry.default_shortcut));
    }
  }
  EXPECT_EQ(actions.first(), host.form.action_open);
  EXPECT_EQ(actions.last(), host.form.action_keyboard_shortcuts);
}

TEST(MainFormShortcuts, EveryDefaultSavesAndLoadsBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Preferences preferences;
  preferences.settings_path = dir.filePath(QStringLiteral("Preferences.ini"));

  MainFormHost first;
  preferences.Save(ShortcutActions(first.form));
  {
    QSettings file(preferences.settings_path, QSettings::IniFormat);
    for (const ShortcutKey& entry : ShortcutKeyTable())
      EXPECT_EQ(file.value(QLatin1String(entry.key)).toString(), QLatin1String(entry.default_shortcut)) << entry.key;
    // Actions outside the list leave no entry.
    EXPECT_FALSE(file.contains(QStringLiteral("shortcut_exit")));
  }

  // A changed and a cleared shortcut come back as they were saved; the rest keep the defaults.
  first.form.action_play_stop->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  first.form.action_note_group_3->setShortcut(QKeySequence());
  preferences.Save(ShortcutActions(first.form));
  MainFormHost second;
  preferences.LoadShortcuts(ShortcutActions(second.form));
  const QList<QAction*> saved = ShortcutActions(first.form);
  const QList<QAction*> loaded = ShortcutActions(second.form);
  for (int i = 0; i < saved.size(); ++i)
    EXPECT_EQ(loaded[i]->shortcut(), saved[i]->shortcut()) << saved[i]->objectName().toStdString();
  EXPECT_EQ(second.form.action_play_stop->shortcut().toString(QKeySequence::PortableText), "Ctrl+P");
  EXPECT_TRUE(second.form.action_note_group_3->shortcut().isEmpty());
  EXPECT_EQ(second.form.action_save->shortcut().toString(QKeySequence::PortableText), "Ctrl+S");
}
