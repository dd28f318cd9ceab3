// The sheet-music viewer over the real page in the build's resources folder: the widget's
// construction, a score rendered into an A4 PDF that holds its title, hostile file names,
// a score the page cannot show, the viewer window's form and buttons, the keeper of the
// main window's one viewer, and the job manager's PDF render through a hidden widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>
#include <memory>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWidget>

#include "app/language/LanguageStrings.h"
#include "app/manager/JobManager.h"
#include "common/TestPaths.h"
#include "common/TimeScale.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/viewer/Viewer.h"
#include "dialogs/viewer/ViewerKeeper.h"
#include "dialogs/viewer/ViewerPdfRenderer.h"
#include "dialogs/viewer/ViewerWidget.h"
#include "engine/workers/CompletionFlag.h"
#include "model/beats/Beat.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/AppPaths.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"

namespace {

const int kRenderMs = testtime::Ms(30000);
const char kFixtureTitle[] = "Fixture Waltz <script>\"No. 1\"";

QString FixtureScore() { return testpaths::SourceDir() + "/tests/dialogs/data/fixture_score.xml"; }
QString InstallDir() { return testpaths::BinaryDir() + "/bin"; }

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForStarted()) << program.toStdString() << " is missing (package poppler-utils)";
  p.waitForFinished(testtime::Ms(30000));
  return QString::fromUtf8(p.readAllStandardOutput());
}

// What a PDF reader sees of a file: its page size line and, unless empty, its text.
void ExpectA4ScoreWithText(const QString& pdf, const QString& text) {
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pdf.toStdString();
  EXPECT_TRUE(file.read(5) == "%PDF-");
  const QString info = Run("pdfinfo", {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
      << info.toStdString();
  if (!text.isEmpty()) {
    EXPECT_TRUE(Run("pdftotext", {pdf, "-"}).contains(text)) << "no text " << text.toStdString();
  }
}

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest()
      : paths_(InstallDir(), data_.path()),
        strings_(QDir(testpaths::SourceDir() + "/resources/languages"), "English") {}

  bool CopyFixtureTo(const QString& path) { return QFile::copy(FixtureScore(), path); }

  QTemporaryDir data_;
  QTemporaryDir work_;
  AppPaths paths_;
  LanguageStrings strings_;
  Preferences preferences_;
};

TEST_F(ViewerTest, ConstructionSetsPathsWidthAndLogsEachStep) {
  QStringList log;
  ViewerWidget hidden(&paths_, work_.path(), false, false, QString(), [&](const QString& t) { log << t; });
  EXPECT_EQ(hidden.PdfPath(), QDir(work_.path()).absoluteFilePath("output.pdf"));
  EXPECT_EQ(hidden.xml_path_, QDir(work_.path()).absoluteFilePath("temp.xml"));
  EXPECT_EQ(hidden.minimumWidth(), 1024);
  EXPECT_EQ(hidden.maximumWidth(), 1024);
  EXPECT_EQ(hidden.windowOpacity(), 0.0);
  EXPECT_EQ(log, (QStringList{"Initializing ViewerWidget", "Creating QWebEngineView",
                              "Creating QWebEngineProfile", "Creating QWebEnginePage", "Enabling Plugins",
                              "Setting the web page",
                              log.size() > 6 ? log[6] : QString(), "Creating QVBoxLayout", "Clearing",
                              "Finished creating QWebEngineView"}));
  EXPECT_TRUE(log.value(6).startsWith("Connecting downloadRequested. Profile="));

  ViewerWidget given(&paths_, QString(), true, false, "relative/out.pdf", [](const QString&) {});
  EXPECT_EQ(given.PdfPath(), "relative/out.pdf");  // used as given
  EXPECT_EQ(given.xml_path_, QDir::current().absoluteFilePath("temp.xml"));
  EXPECT_EQ(given.windowOpacity(), 1.0);
}

TEST_F(ViewerTest, ScoreBecomesAnA4PdfHoldingItsTitle) {
  const QString pdf = work_.filePath("out/score.pdf");
  QDir().mkpath(work_.filePath("out"));
  ViewerWidget viewer(&paths_, work_.path(), false, false, pdf, [](const QString&) {});
  viewer.xml_path_ = FixtureScore();
  QSignalSpy saved(&viewer, &ViewerWidget::Saved);
  QSignalSpy failed(&viewer, &ViewerWidget::SaveFailed);
  viewer.LoadXml(false);
  ASSERT_TRUE(saved.wait(kRenderMs)) << (failed.isEmpty() ? "" : failed[0][0].toString().toStdString());
  EXPECT_TRUE(failed.isEmpty());
  ExpectA4ScoreWithText(pdf, kFixtureTitle);

  // A second load renders again and ends again, once.
  QFile::remove(pdf);
  viewer.LoadXml(false);
  ASSERT_TRUE(saved.wait(kRenderMs));
  EXPECT_EQ(saved.size(), 2);
  EXPECT_TRUE(QFile::exists(pdf));
}

// Every text of the page, as the PDF's text layer holds it: the word and its box height in pt.
QList<QPair<QString, double>> PdfWords(const QString& pdf) {
  QList<QPair<QString, double>> words;
  static const QRegularExpression word(
      "<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  auto it = word.globalMatch(Run("pdftotext", {"-bbox", pdf, "-"}));
  while (it.hasNext()) {
    const auto m = it.next();
    words.append({m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()});
  }
  return words;
}

TEST_F(ViewerTest, EveryTextOfTheScoreKeepsItsSizeInThePdf) {
  // Title, tempo mark, text mark, part name and measure number: the page writes them with
  // sizes in different units, and each must come out readable.
  const QString pdf = work_.filePath("marked.pdf");
  ViewerWidget viewer(&paths_, work_.path(), false, false, pdf, [](const QString&) {});
  viewer.xml_path_ = testpaths::SourceDir() + "/tests/dialogs/data/marked_score.xml";
  QSignalSpy saved(&viewer, &ViewerWidget::Saved);
  viewer.LoadXml(false);
  ASSERT_TRUE(saved.wait(kRenderMs));
  const auto words = PdfWords(pdf);
  QStringList seen;
  for (const auto& w : words) {
    seen << w.first;
    EXPECT_GT(w.second, 4.0) << "\"" << w.first.toStdString() << "\" is " << w.second << " pt high";
  }
  for (const char* expected : {"Marked", "Minuet", "=", "97", "dolce", "Violin", "3"})
    EXPECT_TRUE(seen.contains(expected)) << expected << " missing from " << seen.join(' ').toStdString();
}

TEST_F(ViewerTest, FileNamesWithQuotesAndMarkupReachThePageIntact) {
  // Each name would end the page's script string, or its script element, if put in raw.
  const QStringList names = {QString::fromUtf8("Étude \"1\" <b>&'x.xml"), "a<script>alert(1)<\\script>x.xml",
                             "back\\slash; title=\"failed: no\".xml"};
  for (const QString& name : names) {
    const QString xml = work_.filePath(name);
    ASSERT_TRUE(CopyFixtureTo(xml)) << name.toStdString();
    const QString pdf = work_.filePath("named.pdf");
    QFile::remove(pdf);
    ViewerWidget viewer(&paths_, work_.path(), false, false, pdf, [](const QString&) {});
    viewer.xml_path_ = xml;
    QSignalSpy saved(&viewer, &ViewerWidget::Saved);
    QSignalSpy failed(&viewer, &ViewerWidget::SaveFailed);
    viewer.LoadXml(false);
    EXPECT_TRUE(saved.wait(kRenderMs)) << name.toStdString() << ": "
                                       << (failed.isEmpty() ? "" : failed[0][0].toString().toStdString());
    EXPECT_TRUE(QFile::exists(pdf)) << name.toStdString();
  }
}

TEST_F(ViewerTest, AScoreThePageCannotShowEndsTheLoadAsFailed) {
  const QString broken = work_.filePath("broken.xml");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<score-partwise><part id=\"P1\"><measure");
  file.close();
  for (const QString& xml : {broken, work_.filePath("missing.xml")}) {
    ViewerWidget viewer(&paths_, work_.path(), false, false, work_.filePath("never.pdf"), [](const QString&) {});
    viewer.xml_path_ = xml;
    QSignalSpy saved(&viewer, &ViewerWidget::Saved);
    QSignalSpy failed(&viewer, &ViewerWidget::SaveFailed);
    viewer.LoadXml(false);
    EXPECT_TRUE(failed.wait(kRenderMs)) << xml.toStdString();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(QFile::exists(work_.filePath("never.pdf")));
  }
}

TEST_F(ViewerTest, AMissingPageEndsTheLoadAsFailedAndSaysWhichFile) {
  // An installation whose viewer folder lost its page: no page can ever answer, so the
  // failure comes from the read itself, not from a render's time limit.
  QTemporaryDir install;
  QDir(install.path()).mkpath("PX_resources/viewer");
  AppPaths broken(install.path(), data_.path());
  ViewerWidget viewer(&broken, work_.path(), false, false, work_.filePath("never.pdf"), [](const QString&) {});
  viewer.xml_path_ = FixtureScore();
  QSignalSpy failed(&viewer, &ViewerWidget::SaveFailed);
  viewer.LoadXml(false);
  EXPECT_TRUE(failed.isEmpty());  // told later, once the caller holds the widget
  ASSERT_TRUE(failed.wait(kRenderMs));
  EXPECT_TRUE(failed[0][0].toString().contains("PX_resources/viewer/index.html")) << failed[0][0].toString().toStdString();
}

// Accepts the next print dialog that shows, as a person pressing Print would; counts them.
struct PrintDialogAcceptor : QObject {
  int accepted = 0;
  PrintDialogAcceptor() { startTimer(50); }
  void timerEvent(QTimerEvent*) override {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++accepted;
      dialog->accept();
    }
  }
};

TEST_F(ViewerTest, APendingPrintRunsOnceAfterThePdfAndPrintsA4WithoutMargins) {
  auto viewer = std::make_unique<ViewerWidget>(&paths_, work_.path(), true, false, QString(),
                                               [](const QString&) {});
  viewer->xml_path_ = FixtureScore();
  const QString printed = work_.filePath("printed.pdf");
  QPrinter* printer = viewer->Printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(printed);
  // Whatever paper the printer held, the print is A4 portrait.
  printer->setPageSize(QPageSize(QPageSize::Letter));
  printer->setPageOrientation(QPageLayout::Landscape);
  QSignalSpy saved(viewer.get(), &ViewerWidget::Saved);
  PrintDialogAcceptor acceptor;
  viewer->LoadXml(true);
  ASSERT_TRUE(saved.wait(kRenderMs));
  EXPECT_EQ(acceptor.accepted, 1);
  EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(printer->pageLayout().margins(QPageLayout::Point), QMarginsF(0, 0, 0, 0));

  // The widget goes while the page still prints: page and printer live until it has ended.
  QPointer<QWebEnginePage> page = viewer->Page();
  viewer.reset();
  QElapsedTimer timer;
  timer.start();
  while (!page.isNull() && timer.elapsed() < kRenderMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(page.isNull()) << "the page outlived its print";
  // Printed pages are pictures of the page: no text layer, but a page's worth of them.
  ExpectA4ScoreWithText(printed, QString());
  EXPECT_GT(QFileInfo(printed).size(), 10000);
}

TEST_F(ViewerTest, WindowFormTitleButtonsAndSize) {
  Viewer viewer(&paths_, nullptr, &strings_, FixtureScore(), work_.path(), true, false, QSize(31, 31));
  Ui_Viewer& form = *viewer.Form();
  EXPECT_EQ(viewer.objectName(), "Viewer");
  EXPECT_EQ(viewer.windowTitle(), QString::fromStdString(strings_.Snapshot()->GUI_WINDOW_TITLE_VIEWER));
  EXPECT_EQ(viewer.size(), QSize(1024, 750));
  for (QPushButton* b : {form.save_button, form.print_button}) {
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(b->icon().isNull());
    EXPECT_EQ(b->iconSize(), QSize(31, 31));
  }
  EXPECT_FALSE(form.save_button->isEnabled());
  EXPECT_TRUE(form.print_button->isEnabled());
  // The button row, then the page widget below it.
  ASSERT_EQ(form.verticalLayout->count(), 2);
  EXPECT_EQ(form.verticalLayout->itemAt(0)->layout(), form.horizontalLayout);
  EXPECT_EQ(form.verticalLayout->itemAt(1)->widget(), viewer.Widget());
  EXPECT_EQ(viewer.Widget()->xml_path_, FixtureScore());
  QSignalSpy save(&viewer, &Viewer::Save);
  form.save_button->click();  // disabled: nothing
  EXPECT_TRUE(save.isEmpty());

  // Not shown (a web view cannot start on the offscreen platform); the page renders all the
  // same and its PDF lands as "output.pdf" in the temporary folder.
  QSignalSpy saved(viewer.Widget(), &ViewerWidget::Saved);
  ASSERT_TRUE(saved.wait(kRenderMs));
  ExpectA4ScoreWithText(work_.filePath("output.pdf"), kFixtureTitle);
}

TEST_F(ViewerTest, SaveButtonAsksOnceAndEveryCloseSaysSo) {
  Viewer viewer(&paths_, nullptr, &strings_, FixtureScore(), work_.path(), false, false, QSize(25, 25));
  QSignalSpy save(&viewer, &Viewer::Save);
  QSignalSpy closing(&viewer, &Viewer::Closing);
  viewer.Form()->save_button->click();
  EXPECT_EQ(save.size(), 1);
  viewer.reject();  // Escape and the title bar's close button end here
  ASSERT_EQ(closing.size(), 1);
  EXPECT_EQ(closing[0][0].value<Viewer*>(), &viewer);
}

TEST_F(ViewerTest, KeeperHoldsOneViewerAndLetsAClosedOneGo) {
  QWidget window;
  int saves = 0;
  ViewerKeeper keeper(&window, &paths_, &strings_, &preferences_, work_.path(),
                      {[&]() { ++saves; }, [](const std::string&, bool) {}});
  keeper.Open(FixtureScore(), false, false, QSize(25, 25));
  QPointer<Viewer> first = keeper.Current();
  ASSERT_TRUE(first);
  first->setGeometry(40, 50, 1100, 640);
  first->Form()->save_button->click();
  EXPECT_EQ(saves, 1);

  // A second opening replaces the first and takes over its size.
  keeper.Open(FixtureScore(), true, false, QSize(25, 25));
  QPointer<Viewer> second = keeper.Current();
  EXPECT_NE(second, first);
  EXPECT_FALSE(preferences_.viewer_geometry.isEmpty());
  EXPECT_EQ(second->size(), QSize(1100, 640));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  // Closed by the user: let go and deleted, so showing the held viewer shows nothing.
  second->close();
  EXPECT_EQ(keeper.Current(), nullptr);
  keeper.ShowHeld();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

// A job whose score the writer can make: four bars of 3/4 with a few notes.
std::shared_ptr<TranscriptionJob> ScoreJob(LanguageStrings* strings, Preferences* preferences) {
  auto job = std::make_shared<TranscriptionJob>(strings, preferences);
  double time = 0.0;
  for (int m = 0; m < 4; ++m) {
    for (int b = 1; b <= 3; ++b) {
      job->beats.push_back(b == 1 && m == 0 ? Beat(1, time, 3, 4, 120, 0) : Beat(b, time));
      time += 0.5;
    }
  }
  job->beats.emplace_back(1, time);
  job->beats_analyzer.UpdateMeasures();
  std::vector<Note> notes;
  for (int i = 0; i < 8; ++i) {
    Note note(39 + (i % 5) * 2, i * 0.5, i * 0.5 + 0.5);
    note.probability = 0.9f;
    notes.push_back(note);
  }
  job->note_data.SetNotes({}, notes);
  job->input_filename = "/music/Evening Song.wav";
  job->sheet_title = "Evening Song";
  job->pdf_done = std::make_shared<CompletionFlag>();
  return job;
}

TEST_F(ViewerTest, JobManagerRendersAJobsPdfThroughAHiddenViewer) {
  JobManager manager(true, InstallDir());
  manager.SetPdfRenderer(&RenderPdfThroughViewer);
  auto job = ScoreJob(&manager.language_strings_, &manager.preferences_);
  const QString pdf = work_.filePath("Evening Song.pdf");
  job->SetOutputPath(EXPORT_PDF, pdf);
  manager.RenderPdf(job);
  QElapsedTimer timer;
  timer.start();
  while (!job->pdf_done->WaitFor(0) && timer.elapsed() < kRenderMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(job->pdf_done->WaitFor(0));
  EXPECT_EQ(manager.HeadlessExitCode(), 0);  // nothing was reported
  ExpectA4ScoreWithText(pdf, "Evening Song");
}

}  // namespace
