// Building and taking down the main window: the order of its steps, its tables, the playback
// thread, the editor and the job wiring, and what the teardown leaves behind.
#include <QAction>
#include <QFileInfo>
#include <QKeySequence>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>

#include <map>

#include "WindowFixture.h"
#include "editor/display/DisplayManager.h"
#include "editor/playback/PlaybackManager.h"
#include "model/settings/ShortcutKeys.h"
#include "window/forms/MainForm.h"

TEST_F(WindowFixture, ConstructionStepsTablesAndThreads) {
  MainWindow& w = MakeWindow();
  const QStringList log = LogTexts();
  const QStringList steps{"Initializing MainWindow", "UI Setup complete", "Creating Playback manager",
                          "Initializing GUI", "Creating DisplayManager"};
  int at = -1;
  for (const QString& step : steps) {
    const int found = log.indexOf(step);
    EXPECT_GT(found, at) << step.toStdString();
    at = found;
  }
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.PlaybackThread()->isRunning());
  EXPECT_EQ(w.PlaybackThread()->priority(), QThread::currentThread()->priority());
  EXPECT_EQ(w.Playback()->thread(), w.PlaybackThread());
  ASSERT_NE(w.Display(), nullptr);
  EXPECT_EQ(w.Display()->Job(), nullptr);

  const std::vector<int>& fifths = w.KeySignatureFifths();
  ASSERT_EQ(fifths.size(), 15u);
  EXPECT_EQ(fifths[0], 0);
  EXPECT_EQ(fifths[7], 7);
  EXPECT_EQ(fifths[8], -1);
  EXPECT_EQ(fifths[14], -7);
  const std::vector<int>& bottoms = w.TimeSignatureBottoms();
  ASSERT_EQ(bottoms.size(), 11u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(bottoms[i], 1 << i);

  const Ui_MainWindow& f = *w.Form();
  EXPECT_EQ(f.note_threshold_slider->minimum(), -100);
  EXPECT_EQ(f.note_threshold_slider->maximum(), 100);
  EXPECT_EQ(f.note_threshold_slider->value(), 0);
  EXPECT_FALSE(w.NoteThresholdDragging());
  // No file yet: the application's name, editing off.
  EXPECT_EQ(w.windowTitle(), "Partivox");
  EXPECT_FALSE(w.editing_enabled_);
  EXPECT_FALSE(f.action_save_as->isEnabled());
  EXPECT_FALSE(f.action_undo->isEnabled());
  EXPECT_TRUE(w.acceptDrops());
}

TEST_F(WindowFixture, TeardownSavesThePreferencesAndShutsTheQueueDown) {
  manager_->preferences_.volume = 40;
  MainWindow& w = MakeWindow();
  // One shortcut changed from its default: what is stored is each action's own shortcut.
  auto* undo = w.findChild<QAction*>(QStringLiteral("action_undo"));
  ASSERT_NE(undo, nullptr);
  undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+U")));
  const QString undo_key = ShortcutKeyOf(*undo);
  std::map<QString, QString> shortcuts;  // key -> the action's shortcut
  for (const ShortcutKey& entry : ShortcutKeyTable()) {
    auto* action = w.findChild<QAction*>(QLatin1String(entry.action_name));
    ASSERT_NE(action, nullptr) << entry.action_name;
    shortcuts[QLatin1String(entry.key)] = action->shortcut().toString(QKeySequence::PortableText);
  }
  w.show();
  w.close();
  const QString ini = manager_->app_paths_.preferences_file;
  window_.reset();
  const QStringList log = LogTexts();
  EXPECT_TRUE(log.contains("Exiting"));
  ASSERT_TRUE(QFileInfo::exists(ini));
  QSettings stored(ini, QSettings::IniFormat);
  EXPECT_EQ(stored.value("volume").toInt(), 40);
  for (const auto& [key, shortcut] : shortcuts) {
    ASSERT_TRUE(stored.contains(key)) << key.toStdString();
    EXPECT_EQ(stored.value(key).toString(), shortcut) << key.toStdString();
  }
  EXPECT_EQ(stored.value(undo_key).toString(), "Ctrl+Alt+U");
  // The window's place is kept for the next start.
  EXPECT_TRUE(stored.contains("mainWindowGeometry"));
  EXPECT_FALSE(manager_->preferences_.mainWindowGeometry.isEmpty());
}

TEST_F(WindowFixture, StoredGeometryComesBack) {
  {
    MainWindow& w = MakeWindow();
    w.resize(900, 640);
    w.show();
    w.close();
    window_.reset();
  }
  ASSERT_FALSE(manager_->preferences_.mainWindowGeometry.isEmpty());
  // The next start: a new manager reads the file that the first window wrote.
  manager_ = std::make_shared<JobManager>(false, root_.filePath("install"));
  manager_->preferences_.send_usage_information = false;
  MainWindow& again = MakeWindow();
  EXPECT_EQ(again.size(), QSize(900, 640));
}
