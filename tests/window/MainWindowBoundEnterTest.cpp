// A bare Enter the user binds to an action in Preferences.ini is that action's, pressed as a
// user presses it: Return's twin goes to the tap only while no other action holds it.
#include <QSettings>

#include "MeasurePanelFixture.h"

namespace {

// Keeps the warnings Qt writes meanwhile ("Ambiguous shortcut overload" among them).
class WarningsKept {
 public:
  WarningsKept() { previous_ = qInstallMessageHandler(&Keep); }
  ~WarningsKept() { qInstallMessageHandler(previous_); }
  static QStringList& Texts() {
    static QStringList texts;
    return texts;
  }

 private:
  static void Keep(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) Texts() << text;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace

TEST_F(MeasurePanel, ABareEnterBoundToMeasureModeEntersItAndReturnStillTaps) {
  ASSERT_FALSE(manager_->preferences_.settings_path.isEmpty());
  QSettings(manager_->preferences_.settings_path, QSettings::IniFormat)
      .setValue(QStringLiteral("shortcut_measure_mode"), QStringLiteral("Enter"));
  MainWindow& w = MakeWindow();
  const Ui_MainWindow& f = *w.Form();
  auto keys_of = [](const QAction* action) {
    return QKeySequence::listToString(action->shortcuts(), QKeySequence::PortableText).toStdString();
  };
  EXPECT_EQ(keys_of(f.action_measure_mode), "Enter");
  EXPECT_EQ(keys_of(f.action_tap_downbeat), "Return");
  auto job = ShowJob(5);
  f.editor_tabs->setCurrentWidget(f.notes_tab);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  WarningsKept warnings;
  WarningsKept::Texts().clear();

  // The number pad's Enter, as a keyboard sends it.
  Type(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(f.editor_tabs->currentWidget(), f.measures_tab) << "the bound key enters measure mode";
  EXPECT_EQ(WarningsKept::Texts().filter(QStringLiteral("Ambiguous")).join('\n').toStdString(), "");

  // Return still drives a tapping run: its first press plays from the selected downbeat.
  f.editor_tabs->setCurrentWidget(f.measures_tab);
  DisplayManager& d = *w.Display();
  QSignalSpy plays(&w, &MainWindow::Play);
  d.show_playback_line_ = true;
  SettlePlayback(w);
  Select(4);
  QTest::mouseClick(f.tap_downbeats_button, Qt::LeftButton);
  ASSERT_TRUE(d.IsTapping());
  Type(Qt::Key_Return);
  ASSERT_EQ(plays.size(), 1) << "Return taps";
  EXPECT_DOUBLE_EQ(plays[0][0].toDouble(), 2.0);
}
