// Sheet music leaving the window: the delivery's decision table (viewer window, browser page,
// outside program, printing), the browser page's text (script inlined, score escaped, UTF-8)
// and the sheet-music command.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FilesFixture.h"
#include "common/TimeScale.h"
#include "model/settings/Preferences.h"
#include "window/forms/MainForm.h"
#include "window/core/BrowserSheetMusicPage.h"

namespace {

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(BrowserSheetMusicPage, InlinesTheScriptThenPutsInTheScoreEscaped) {
  const QString element = kBrowserScriptElement;
  struct Case {
    QString page_template, script, score, page;
  } cases[] = {
      // Every exact script element, and every placeholder over the whole page, script included.
      {element + "|" + element, "s", "", "<script>s</script>|<script>s</script>"},
      {"<SCRIPT src=\"opensheetmusicdisplay.min.js\"></SCRIPT>|<script src='opensheetmusicdisplay.min.js'></script>",
       "s", "", "<SCRIPT src=\"opensheetmusicdisplay.min.js\"></SCRIPT>|<script src='opensheetmusicdisplay.min.js'></script>"},
      {element + "[XML_INPUT_FILE]", "var x = 'XML_INPUT_FILE';", "a<b",
       "<script>var x = 'a&lt;b';</script>[a&lt;b]"},
      {"xml_input_file XML_INPUT_FILE", "", "S", "xml_input_file S"},
      // A score can neither end the element nor the page's script, nor add markup.
      {"<div>XML_INPUT_FILE</div>", "", "</div><script>alert(\"x\")</script> & 'q'",
       "<div>&lt;/div&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;</div>"},
      // Inserted text is not searched again.
      {"<div>XML_INPUT_FILE</div>", "", "XML_INPUT_FILE " + element, "<div>XML_INPUT_FILE " +
                                                                          HtmlEscapedText(element) + "</div>"},
      // A script that spells its element's end cannot close it early.
      {element, "a = \"</script>\";", "", "<script>a = \"<\\/script>\";</script>"},
      // Line breaks and letters of any script pass unchanged.
      {"XML_INPUT_FILE", "", "Ballade \u2116 1\r\nStra\u00dfe \u65e5\u672c", "Ballade \u2116 1\r\nStra\u00dfe \u65e5\u672c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrowserSheetMusicPage(c.page_template, c.script, c.score), c.page) << c.page_template.toStdString();
  }
}

TEST(BrowserSheetMusicPage, TheInstalledTemplateHasOneScriptElementAndOnePlaceholder) {
  const QString page = QString::fromUtf8(Bytes(testpaths::SourceDir() + "/resources/viewer/index_inline_script.html"));
  EXPECT_EQ(page.count(kBrowserScriptElement), 1);
  EXPECT_EQ(page.count(kBrowserScorePlaceholder), 1);
  EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
}

// The installed page with the fixture score, written where the browser check (a test of its
// own, in headless Chromium) reads it.
TEST(BrowserSheetMusicPage, TheInstalledPageHoldsTheFixtureScore) {
  const QString viewer = testpaths::BinaryDir() + "/bin/PX_resources/viewer/";
  const QString score = QString::fromUtf8(Bytes(testpaths::SourceDir() + "/tests/dialogs/data/fixture_score.xml"));
  const QString page = BrowserSheetMusicPage(QString::fromUtf8(Bytes(viewer + kBrowserPageTemplate)),
                                             QString::fromUtf8(Bytes(viewer + kBrowserPageScript)), score);
  ASSERT_FALSE(score.isEmpty());
  EXPECT_FALSE(page.contains(kBrowserScriptElement));
  EXPECT_FALSE(page.contains(kBrowserScorePlaceholder));
  EXPECT_TRUE(page.contains("Fixture Waltz &amp;lt;script&amp;gt;&quot;No. 1&quot;"));
  EXPECT_GT(page.size(), score.size() + 500000);  // the renderer is inside
  Write(testpaths::BinaryDir() + "/tests/browser_page/" + kBrowserPageFile, page.toUtf8());
}

class WindowSheetMusic : public FilesFixture {
 protected:
  MainWindow& MakeViewerWindow() {
    MainWindow& w = MakeFilesWindow();
    WindowDialogs dialogs;
    dialogs.open_viewer = [this](const QString& file, bool save_disabled, bool print, QSize) {
      viewer_ << QStringLiteral("%1 save_disabled=%2 print=%3").arg(QFileInfo(file).fileName()).arg(save_disabled).arg(print);
    };
    w.SetDialogs(dialogs);
    return w;
  }
  // An outside program that says something on both its output streams, then writes the
  // arguments it was given, one a line, into a file that appears whole.
  QString ArgumentRecorder() {
    const QString program = root_.filePath("bin/notation program");
    Write(program, "#!/bin/sh\necho \"viewer's own words\"\necho \"viewer's own warning\" >&2\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\nmv \"$0.part\" \"$0.args\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
  }
  QStringList viewer_;
};

TEST_F(WindowSheetMusic, TheDeliveryGoesWhereThePreferencesSay) {
  MainWindow& w = MakeViewerWindow();
  DesktopFiles desktop;
  const QString score = root_.filePath("my score.xml");
  Write(score, "<score-partwise/>");
  const QString program = ArgumentRecorder();
  auto job = manager_->CreateJob();
  enum Outcome { kNothing, kViewer, kViewerPrint, kBrowser, kProgram };
  struct Case {
    bool open, print, internal, browser, program_exists;
    Outcome outcome;
  } cases[] = {
      {false, false, true, false, false, kNothing},  {true, true, false, true, true, kViewerPrint},
      {false, true, false, false, true, kViewerPrint}, {true, false, true, false, true, kViewer},
      {true, false, false, true, true, kBrowser},   {true, false, false, false, false, kBrowser},
      {true, false, false, false, true, kProgram},
  };
  for (const Case& c : cases) {
    viewer_.clear();
    desktop.opened.clear();
    QFile::remove(program + ".args");
    Preferences& p = manager_->preferences_;
    p.use_internal_viewer = c.internal;
    p.use_local_browser = c.browser;
    p.external_viewer_path = c.program_exists ? program : root_.filePath("bin/none");
    const int mark = LogTexts().size();
    w.SheetMusicReady(c.open, c.print, score, job);
    EXPECT_EQ(LogSince(mark), QStringList{"Sheet music ready"});
    const QStringList viewer_expected =
        c.outcome == kViewer ? QStringList{"my score.xml save_disabled=0 print=0"}
        : c.outcome == kViewerPrint ? QStringList{"my score.xml save_disabled=0 print=1"} : QStringList{};
    EXPECT_EQ(viewer_, viewer_expected) << c.outcome;
    EXPECT_EQ(desktop.opened.size(), c.outcome == kBrowser ? 1 : 0) << c.outcome;
    if (c.outcome == kProgram) {
      // Started with the score as its one argument, spaces and all, through no shell.
      // Its copy of the score, which outlives this run, rather than the score itself.
      for (int i = 0; i < 400 * testtime::Factor() && !QFile::exists(program + ".args"); ++i) QThread::msleep(5);
      QThread::msleep(20);
      const QString given = QString::fromUtf8(Bytes(program + ".args")).chopped(1);
      EXPECT_EQ(QFileInfo(given).absolutePath(), w.OutsideViewerFolder());
      EXPECT_TRUE(QFileInfo(given).fileName().startsWith("my score-")) << given.toStdString();
      EXPECT_EQ(Bytes(given), Bytes(score));
    } else {
      EXPECT_FALSE(QFile::exists(program + ".args")) << c.outcome;
    }
  }

  // Another job waiting: the viewer's save is disabled.
  manager_->preferences_.use_internal_viewer = true;
  viewer_.clear();
  w.AddFiles({"/music/next.pvxd"});
  w.SheetMusicReady(true, false, score, job);
  EXPECT_EQ(viewer_, QStringList{"my score.xml save_disabled=1 print=0"});

  // A file gone by the time of delivery: nothing opens, also when printing.
  viewer_.clear();
  const int mark = LogTexts().size();
  w.SheetMusicReady(true, true, root_.filePath("gone.xml"), job);
  w.SheetMusicReady(true, false, QString(), job);
  EXPECT_EQ(LogSince(mark), (QStringList{"Sheet music ready", "Error: sheet music file not found", "Sheet music ready",
                                         "Error: sheet music file not found"}));
  EXPECT_TRUE(viewer_.isEmpty());
}

TEST_F(WindowSheetMusic, TheBrowserPageHoldsTheScoreAsUtf8) {
  MainWindow& w = MakeViewerWindow();
  DesktopFiles desktop;
  const QString viewer_folder = manager_->app_paths_.resources_path + "/viewer";
  Write(viewer_folder + "/index_inline_script.html",
        "<meta charset=\"utf-8\"><script src=\"opensheetmusicdisplay.min.js\"></script><div>XML_INPUT_FILE</div>");
  Write(viewer_folder + "/opensheetmusicdisplay.min.js", "render();");
  const QString score = root_.filePath("Ballade.xml");
  Write(score, QString("<work-title>Ballade \u2116 1 &lt;script&gt;</work-title>").toUtf8());

  w.OpenSheetMusicInBrowser(score);
  ASSERT_EQ(desktop.opened.size(), 1);
  const QString page_path = desktop.opened[0].toLocalFile();
  EXPECT_EQ(QFileInfo(page_path).absolutePath(), QFileInfo(manager_->TempDir()->path()).absoluteFilePath());
  EXPECT_EQ(Bytes(page_path),
            QString("<meta charset=\"utf-8\"><script>render();</script><div>&lt;work-title&gt;Ballade \u2116 1 "
                    "&amp;lt;script&amp;gt;&lt;/work-title&gt;</div>")
                .toUtf8());

  // A second score replaces the page; a missing score leaves the template without it.
  w.OpenSheetMusicInBrowser(root_.filePath("missing.xml"));
  ASSERT_EQ(desktop.opened.size(), 2);
  EXPECT_EQ(desktop.opened[1], desktop.opened[0]);
  EXPECT_EQ(Bytes(page_path), QByteArray("<meta charset=\"utf-8\"><script>render();</script><div></div>"));

  // A page that cannot be written is reported and not opened: an older page would show the
  // wrong score.
  QFile::remove(page_path);
  ASSERT_TRUE(QDir().mkpath(page_path));
  QString box;
  AnswerNextBox(QMessageBox::Ok, &box);
  w.OpenSheetMusicInBrowser(score);
  EXPECT_EQ(desktop.opened.size(), 2);
  EXPECT_EQ(box, QString::fromStdString(manager_->language_strings_.FILE_WRITE_FAILED) + page_path);
}

TEST_F(WindowSheetMusic, AnOutsideProgramsScoreOutlivesTheRunAndOldCopiesGo) {
  // Copies left by earlier runs: one from two days ago, one from an hour ago.
  const QString folder = QDir(manager_->app_paths_.data_path).absoluteFilePath("ScoresForViewers");
  const QString old_copy = folder + "/old.xml", recent_copy = folder + "/recent.xml";
  for (const auto& [path, age_s] : {std::pair{old_copy, 2 * 86400}, std::pair{recent_copy, 3600}}) {
    Write(path, "<score-partwise/>");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age_s), QFileDevice::FileModificationTime));
  }
  MainWindow& w = MakeViewerWindow();
  EXPECT_FALSE(QFile::exists(old_copy));
  EXPECT_TRUE(QFile::exists(recent_copy));

  // The score as the processing writes it, in the run's temporary folder.
  const QString score = manager_->TempDir()->filePath("Song.xml");
  Write(score, "<score-partwise>song</score-partwise>");
  const QString program = ArgumentRecorder();
  Preferences& p = manager_->preferences_;
  p.use_internal_viewer = false;
  p.use_local_browser = false;
  p.external_viewer_path = program;
  w.SheetMusicReady(true, false, score, manager_->CreateJob());
  for (int i = 0; i < 400 * testtime::Factor() && !QFile::exists(program + ".args"); ++i) QThread::msleep(5);
  QThread::msleep(20);
  const QString given = QString::fromUtf8(Bytes(program + ".args")).chopped(1);
  ASSERT_FALSE(given.isEmpty());
  // The run ends, its temporary folder goes; the program's file stays.
  const QString temp = manager_->TempDir()->path();
  window_.reset();
  manager_.reset();
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_EQ(Bytes(given), "<score-partwise>song</score-partwise>");
}

TEST_F(WindowSheetMusic, AnOutsideProgramsMessagesStayOutOfOurOutput) {
  MainWindow& w = MakeViewerWindow();
  const QString score = root_.filePath("quiet.xml");
  Write(score, "<score-partwise/>");
  const QString program = ArgumentRecorder();
  Preferences& p = manager_->preferences_;
  p.use_internal_viewer = false;
  p.use_local_browser = false;
  p.external_viewer_path = program;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  w.SheetMusicReady(true, false, score, manager_->CreateJob());
  // The program speaks before it writes its arguments' file.
  for (int i = 0; i < 1000 * testtime::Factor() && !QFile::exists(program + ".args"); ++i) QThread::msleep(5);
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string warned = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(QFile::exists(program + ".args")) << "the outside program did not run";
  EXPECT_EQ(printed.find("viewer's own"), std::string::npos) << printed;
  EXPECT_EQ(warned.find("viewer's own"), std::string::npos) << warned;
}

TEST_F(WindowSheetMusic, AScoreReadyWhileAQuestionIsOpenWaitsForItsAnswer) {
  MainWindow& w = MakeViewerWindow();
  w.show();
  manager_->preferences_.use_internal_viewer = true;
  const QString score = root_.filePath("late.xml");
  Write(score, "<score-partwise/>");
  QStringList seen_while_asked;
  // Goes with this body: an answer whose box never came must not fire in a later test.
  QObject answering;
  QTimer::singleShot(0, &answering, [&]() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // The job ends while the question waits: its viewer must not cover the question.
    w.SheetMusicReady(true, false, score, manager_->CreateJob());
    QTest::qWait(400);
    seen_while_asked = viewer_;
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    box->button(QMessageBox::No)->click();
  });
  QMessageBox::question(&w, "Please confirm", "There are unsaved changes. Save them?",
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_TRUE(seen_while_asked.isEmpty()) << seen_while_asked.join(' ').toStdString();
  // Answered: the score opens.
  EXPECT_TRUE(QTest::qWaitFor([&]() { return !viewer_.isEmpty(); }, testtime::Ms(10000)));
  EXPECT_EQ(viewer_, QStringList{"late.xml save_disabled=0 print=0"});
}

TEST_F(WindowSheetMusic, TheSheetMusicCommandWritesTheScoreAndOpensItOnceReady) {
  MainWindow& w = MakeViewerWindow();
  manager_->preferences_.use_internal_viewer = true;
  int mark = LogTexts().size();
  w.ShowSheetMusic();
  EXPECT_EQ(LogSince(mark), QStringList{"Sheet music button"});

  ShowFinishedJob(root_.filePath("in/Waltz.take1.wav"));
  mark = LogTexts().size();
  w.ShowSheetMusic();
  EXPECT_TRUE(viewer_.isEmpty());  // only once the ready notice is back
  for (int i = 0; i < 50 && viewer_.isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const QStringList lines = LogSince(mark);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "Sheet music button");
  EXPECT_TRUE(lines[1].startsWith("Saving sheet music: instrument="));
  EXPECT_EQ(lines[2], "Sheet music ready");
  EXPECT_EQ(viewer_, QStringList{"Waltz.xml save_disabled=0 print=0"});
}

TEST_F(WindowSheetMusic, AScoreShownOrPrintedWithMergedNotesNamesThemOnce) {
  CloseBoxesAsTheyCome();
  MainWindow& w = MakeViewerWindow();
  manager_->preferences_.use_internal_viewer = true;
  auto job = ShowFinishedJob(root_.filePath("in/Waltz.wav"));
  job->beats = {Beat(1, 0.0, 4, 4, 120), Beat(2, 0.5), Beat(3, 1.0), Beat(4, 1.5), Beat(1, 2.0)};
  job->beats_analyzer.UpdateMeasures();
  // Steps of 0.125 s: the first two C4s share step 12 and the third starts on 13.
  job->note_data.SetNotes({}, {Note(39, 1.5, 0.0), Note(39, 1.55, 0.0), Note(39, 1.625, 0.0)});
  // Printing shows no score: the notice says the score printed.
  struct Case {
    const char* name;
    std::function<void()> ask;
    const char* delivered;
    std::string notice;
  };
  for (const Case& c : {Case{"shown", [&] { w.ShowSheetMusic(); }, "Waltz.xml save_disabled=0 print=0",
                             job->strings->EXPORT_SHOWN_ONE_NOTE_MERGED},
                        Case{"printed", [&] { w.Form()->action_print->trigger(); }, "Waltz.xml save_disabled=0 print=1",
                             job->strings->EXPORT_PRINTED_ONE_NOTE_MERGED}}) {
    const std::string told = QString::fromStdString(c.notice).arg(1).arg("C4 in measure 1").toStdString();
    viewer_.clear();
    box_texts_.clear();
    c.ask();
    // The score waits for the box to be answered, then opens.
    for (int i = 0; i < 300 && viewer_.isEmpty(); ++i) QTest::qWait(10);
    QTest::qWait(20);
    EXPECT_EQ(viewer_, QStringList{c.delivered}) << c.name;
    EXPECT_EQ(box_texts_.join('\n').toStdString(), told) << c.name;
  }
}

}  // namespace
