// The side panel at a laptop's size and larger: every control of it shows whole, in note and
// in measure mode. In the font a desktop without settings gives (Qt's 9-point Sans Serif) the
// panel needs no scroll at 1280x800; in a larger one it scrolls, and each control scrolled to
// shows whole: nothing lies past the panel's end. Back in note mode from measure mode, the
// panel narrows again to the note page, and the plots begin where they began before.
#include <QAbstractSlider>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QRegularExpression>
#include <QLabel>
#include <QTextDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include "MeasurePanelFixture.h"

namespace {

bool IsControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
         qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QLabel*>(widget) || qobject_cast<const QTabBar*>(widget);
}

class FontForTheTest {
 public:
  explicit FontForTheTest(const QFont& font) : before_(QApplication::font()) { QApplication::setFont(font); }
  ~FontForTheTest() { QApplication::setFont(before_); }

 private:
  const QFont before_;
};

// Each shown control of the panel whole inside the panel's visible area, scrolled to first when
// `scroll_to` is set; a wrapped text as tall as its width needs, inside what holds it.
void ExpectEveryControlWhole(const Ui_MainWindow& f, bool scroll_to) {
  QScrollArea* area = f.side_panel_scroll_area;
  const QWidget* viewport = area->viewport();
  EXPECT_TRUE(f.contribute_button->isVisible());
  for (QWidget* control : f.side_panel->findChildren<QWidget*>()) {
    if (!IsControl(control) || !control->isVisible()) continue;
    if (scroll_to) {
      area->ensureWidgetVisible(control, 0, 0);
      QApplication::processEvents();
    }
    const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
    EXPECT_TRUE(viewport->rect().contains(shown))
        << control->objectName().toStdString() << " at " << shown.y() << "+" << shown.height() << " in "
        << viewport->height();
    // A text shows whole in its label, and the label whole in what holds it.
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label && !label->text().isEmpty() && !Qt::mightBeRichText(label->text())) {
      const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
      const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text());
      EXPECT_TRUE(label->contentsRect().contains(needed))
          << label->text().toStdString() << " needs " << needed.width() << "x" << needed.height() << ", has "
          << label->contentsRect().width() << "x" << label->contentsRect().height();
      const QWidget* holder = label->parentWidget();
      EXPECT_TRUE(holder->rect().contains(QRect(label->mapTo(holder, QPoint(0, 0)), label->size())))
          << label->text().toStdString();
    }
  }
}

// Where the plots begin, in the window's coordinates.
int PlotsStart(MainWindow& w) {
  QApplication::processEvents();
  const QLayout* display = w.Form()->display_layout;
  return display->parentWidget()->mapTo(&w, display->geometry().topLeft()).x();
}

// Writes the English language file again as `name` with every word 40 % longer.
void WriteLongerWords(const QString& languages, const QString& name) {
  QFile english(languages + "/English.json");
  ASSERT_TRUE(english.open(QIODevice::ReadOnly));
  QJsonObject texts = QJsonDocument::fromJson(english.readAll()).object();
  const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    QString text = it.value().toString();
    QString longer;
    int done = 0;
    for (auto match = word.globalMatch(text); match.hasNext();) {
      const QRegularExpressionMatch m = match.next();
      longer += text.mid(done, m.capturedEnd() - done) + m.captured().left((m.capturedLength() * 2 + 4) / 5);
      done = m.capturedEnd();
    }
    it.value() = longer + text.mid(done);
  }
  texts[QStringLiteral("LANGUAGE")] = name;
  QFile out(languages + "/" + name + ".json");
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(texts).toJson());
}

}  // namespace

TEST_F(MeasurePanel, EveryPanelControlShowsWholeAtALaptopsSizeAndLarger) {
  const FontForTheTest font(QFont(QStringLiteral("Sans Serif"), 9));
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  Select(8);
  for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    w.resize(size);
    for (QWidget* tab : {f.notes_tab, f.measures_tab}) {
      SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                   (tab == f.notes_tab ? ", note mode" : ", measure mode"));
      f.editor_tabs->setCurrentWidget(tab);
      QApplication::processEvents();
      const QWidget* viewport = f.side_panel_scroll_area->viewport();
      EXPECT_LE(viewport->mapTo(&w, QPoint(0, viewport->height())).y(), w.statusBar()->geometry().top());
      EXPECT_EQ(f.side_panel_scroll_area->verticalScrollBar()->maximum(), 0) << "the panel scrolls";
      ExpectEveryControlWhole(f, false);
    }
  }
  // The measure page is wide enough for both toolbars in one row, the note page is not.
  f.editor_tabs->setCurrentWidget(f.measures_tab);
  EXPECT_FALSE(w.SecondToolbar()->isVisible());
  EXPECT_TRUE(f.main_toolbar->actions().contains(f.action_redo));
  f.editor_tabs->setCurrentWidget(f.notes_tab);
  EXPECT_TRUE(w.SecondToolbar()->isVisible());
  EXPECT_FALSE(f.main_toolbar->actions().contains(f.action_redo));
}

TEST_F(MeasurePanel, InALargerFontThePanelScrollsToEachControlWhole) {
  const FontForTheTest font(QFont(QStringLiteral("Sans Serif"), 13));
  MainWindow& w = MakeWindow();
  auto job = ShowJob(5);
  ASSERT_NO_FATAL_FAILURE(ShowActive(w));
  const Ui_MainWindow& f = *w.Form();
  Select(8);
  for (QWidget* tab : {f.notes_tab, f.measures_tab}) {
    SCOPED_TRACE(tab == f.notes_tab ? "note mode" : "measure mode");
    f.editor_tabs->setCurrentWidget(tab);
    QApplication::processEvents();
    EXPECT_GT(f.side_panel_scroll_area->verticalScrollBar()->maximum(), 0) << "the font is not large enough to test";
    ExpectEveryControlWhole(f, true);
  }
}

TEST_F(MeasurePanel, BackInNoteModeThePlotsBeginWhereTheyBeganBefore) {
  ASSERT_NO_FATAL_FAILURE(WriteLongerWords(root_.filePath("install/languages"), QStringLiteral("Longer")));
  for (const char* language : {"English", "Longer"}) {
    MainWindow& w = MakeWindow();
    auto job = ShowJob(5);
    w.SetLanguage(language);
    const Ui_MainWindow& f = *w.Form();
    ASSERT_EQ(f.tap_downbeats_button->text(), *language == 'E' ? "Tap downbeats" : "TapTa downbeatsdown");
    // Opened in note mode, as the program opens a song.
    f.editor_tabs->setCurrentWidget(f.notes_tab);
    ASSERT_NO_FATAL_FAILURE(ShowActive(w));
    Select(8);
    const int notes = PlotsStart(w);
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
      SCOPED_TRACE(std::string(language) + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
      w.resize(size);
      f.editor_tabs->setCurrentWidget(f.notes_tab);
      EXPECT_EQ(PlotsStart(w), notes);
      f.editor_tabs->setCurrentWidget(f.measures_tab);
      const int measures = PlotsStart(w);
      EXPECT_GT(measures, notes) << "the measure page is the wider";
      EXPECT_FALSE(w.SecondToolbar()->isVisible()) << "both toolbars in one row";
      ExpectEveryControlWhole(f, true);
      f.editor_tabs->setCurrentWidget(f.notes_tab);
      EXPECT_EQ(PlotsStart(w), notes);
      EXPECT_TRUE(w.SecondToolbar()->isVisible());
      ExpectEveryControlWhole(f, true);
      w.resize(size + QSize(40, 30));
      EXPECT_EQ(PlotsStart(w), notes) << "after a resize";
      w.resize(size);
      f.editor_tabs->setCurrentWidget(f.measures_tab);
      EXPECT_EQ(PlotsStart(w), measures) << "the measure page keeps its width";
    }
    window_.reset();
  }
}
