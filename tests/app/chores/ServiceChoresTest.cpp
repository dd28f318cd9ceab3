// The update check and updater start, the usage log at exit, feedback and contributions,
// each against a fake service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>

#include "app/chores/ChoreTestSupport.h"
#include "app/chores/WebAddress.h"
#include "common/HangWatch.h"
#include "common/TimeScale.h"
#include "model/tables/AppVersion.h"
#include "common/UpdateOffer.h"

using namespace chore_test;

namespace {

struct UpdateReply {
  bool answered = true;
  bool available = false;
  std::string message;
  std::string url;
};

class ServiceChoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = fixture.MakeManager();
    ServiceRequests requests;
    requests.check_for_updates = [this](bool asked, std::string& message, std::string& url, bool& available) {
      asked_by_user.push_back(asked);
      if (!reply.answered) return false;
      message = reply.message;
      url = reply.url;
      available = reply.available;
      return true;
    };
    requests.send_session_log = [this](const SessionLogRecord& record) {
      logs.push_back(record);
      return true;
    };
    requests.send_feedback = [this](const FeedbackRecord& record, std::string& answer, bool report_failure) {
      feedback.push_back(record);
      EXPECT_TRUE(report_failure);
      answer = feedback_answer;
      return feedback_answered;
    };
    requests.upload_contribution = [this](std::shared_ptr<TranscriptionJob> job) { contributed.push_back(job); };
    manager->SetServiceRequestsForTesting(requests);
    DesktopActions actions;
    actions.start_detached = [this](const QString& program, const QStringList& args) {
      started.push_back(QStringList{program} + args);
    };
    actions.open_url = [this](const QString& url) { opened.push_back(url); };
    actions.run_appimage_updater = [this] {
      ++appimage_runs;
      events.push_back("updater");
      UpdateToolRun run;
      run.restart = restart_image;
      run.failed = tool_failed;
      run.last_lines = tool_lines;
      return run;
    };
    actions.can_update_image = [this] { return image_updatable; };
    manager->SetDesktopActionsForTesting(actions);
    texts = manager->language_strings_.Snapshot();
  }

  ChoreFixture fixture;
  std::unique_ptr<JobManager> manager;
  std::shared_ptr<const partivox_strings::Strings> texts;
  UpdateReply reply;
  std::vector<bool> asked_by_user;
  std::vector<SessionLogRecord> logs;
  std::vector<FeedbackRecord> feedback;
  std::string feedback_answer;
  bool feedback_answered = true;
  std::vector<std::shared_ptr<TranscriptionJob>> contributed;
  std::vector<QStringList> started;
  std::vector<QString> opened;
  int appimage_runs = 0;
  // What the update tool's run says may be started again.
  QString restart_image = QStringLiteral("/opt/Partivox-x86_64.AppImage");
  // Whether the tool failed, and its last lines then.
  bool tool_failed = false;
  QString tool_lines;
  // Whether the program runs from an image the update tool can update.
  bool image_updatable = true;
  std::vector<std::string> events;
};

// This build is the Linux one: an update takes the AppImage road when the program runs from
// an image the tool can update.
TEST_F(ServiceChoresTest, AcceptedUpdateRunsTheAppImageToolThenRestartsAndQuits) {
  reply = {true, true, "Version 5 is out.", "https://example.org/download"};
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckForUpdates(false));
  EXPECT_EQ(answerer.seen.count, 1);
  ASSERT_FALSE(texts->UPDATE_IS_AVAILABLE.empty());
  EXPECT_EQ(answerer.seen.text,
            Qs(texts->UPDATE_IS_AVAILABLE + " " + texts->UPDATE_OPEN_UPDATER_PROMPT + "Version 5 is out."));
  EXPECT_EQ(answerer.seen.title, Qs(texts->GUI_WINDOW_TITLE_UPDATER_PROMPT));
  EXPECT_EQ(appimage_runs, 1);
  // The updated image, not this program's own path, and only after the tool has finished.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], QStringList{"/opt/Partivox-x86_64.AppImage"});
  EXPECT_TRUE(opened.empty());
  // The updater's quit request stays pending for every later event loop of this process
  // until the application's own loop has run once.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

TEST_F(ServiceChoresTest, AnUpdateTheToolDidNotFinishRestartsNothing) {
  reply = {true, true, "", "https://example.org/download"};
  restart_image.clear();
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_TRUE(manager->CheckForUpdates(false));
  EXPECT_EQ(appimage_runs, 1);
  EXPECT_TRUE(started.empty());
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// A tool that fails (an error, exit code 3) leaves the program running: the window the road
// closed comes back and the user reads why, in the tool's own last lines.
TEST_F(ServiceChoresTest, AFailedUpdateToolKeepsTheProgramAndSaysWhy) {
  reply = {true, true, "", "https://example.org/download"};
  restart_image.clear();
  tool_failed = true;
  tool_lines = QStringLiteral("Downloading...\nError: the signature does not match");
  int closed = 0;
  int reopened = 0;
  manager->SetWindowCloser([&closed] { return ++closed > 0; });
  manager->SetWindowReopener([&reopened] { ++reopened; });
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_FALSE(manager->CheckForUpdates(true));
  manager->SetWindowCloser(nullptr);
  manager->SetWindowReopener(nullptr);
  EXPECT_EQ(appimage_runs, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(reopened, 1);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(answerer.seen.count, 2);
  EXPECT_EQ(answerer.seen.text, Qs(texts->UPDATE_FAILED) + "\n\n" + tool_lines);
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

// Without an image the tool can update, the update is a download: the question says so and
// OK opens the page, and the program goes on.
TEST_F(ServiceChoresTest, WithoutAnUpdatableImageTheDownloadPageIsOffered) {
  image_updatable = false;
  reply = {true, true, "Version 5 is out.", "https://example.org/download"};
  BoxAnswerer answerer(QMessageBox::Ok);
  EXPECT_FALSE(manager->CheckForUpdates(true));
  EXPECT_EQ(answerer.seen.count, 1);
  EXPECT_EQ(answerer.seen.text,
            Qs(texts->UPDATE_IS_AVAILABLE + " " + texts->UPDATE_OPEN_DOWNLOAD_PAGE + "Version 5 is out."));
  EXPECT_EQ(opened, std::vector<QString>{"https://example.org/download"});
  EXPECT_EQ(appimage_runs, 0);
  EXPECT_TRUE(started.empty());
}

// A download address that is no web page is never opened, and the user who said yes is told.
TEST_F(ServiceChoresTest, ARefusedDownloadAddressIsToldNeverOpened) {
  image_updatable = false;
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/get", ""}) {
    SCOPED_TRACE(address);
    reply = {true, true, "Version 5 is out.", address};
    opened.clear();
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_FALSE(manager->CheckForUpdates(true));
    EXPECT_EQ(answerer.seen.count, 2);
    EXPECT_EQ(answerer.seen.text, Qs(texts->UPDATE_DOWNLOAD_ADDRESS_REFUSED));
    EXPECT_TRUE(opened.empty());
  }
}

// The window is closed, with its save question, before the updater road ends the program;
// a window that stays open (the user kept the edits) keeps the program running.
TEST_F(ServiceChoresTest, TheUpdaterRoadClosesTheWindowFirstAndAnOpenWindowStopsIt) {
  reply = {true, true, "", "https://example.org/download"};
  for (bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "window closes" : "window stays");
    events.clear();
    manager->SetWindowCloser([this, closes] {
      events.push_back("close window");
      return closes;
    });
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_EQ(manager->CheckForUpdates(true), closes);
    const std::vector<std::string> expected =
        closes ? std::vector<std::string>{"close window", "updater"} : std::vector<std::string>{"close window"};
    EXPECT_EQ(events, expected);
  }
  manager->SetWindowCloser(nullptr);
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

// Far more than a screen of the service's words is cut, with a note, and shown as the
// characters they are, never as markup with live links.
TEST_F(ServiceChoresTest, TheServicesWordsAreBoundedAndShownAsPlainText) {
  const std::string link = "<a href=\"file:///etc/passwd\">details</a><img src=\"file:///etc/hostname\">";
  reply = {true, false, link + std::string(100000, 'x'), ""};
  QString shown;
  bool plain = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown = box->text();
    plain = box->textFormat() == Qt::PlainText;
    box->accept();
  });
  timer.start(5);
  EXPECT_FALSE(manager->CheckForUpdates(true));
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(plain);
  // The markup as characters; the rest is cut to what the screen holds (next test).
  EXPECT_TRUE(shown.startsWith(Qs(texts->UPDATE_NO_UPDATE_AVAILABLE + "<a href=\"file:///etc/passwd\">")));
  EXPECT_TRUE(shown.endsWith(Qs(texts->SERVER_MESSAGE_CUT)) || shown.endsWith(Qs(texts->MESSAGE_CUT)));
  EXPECT_LT(shown.size(), 2200);
}

// Every text of the service that a box shows, the update check's and the feedback's answer,
// is cut the same way, and its box fits the screen with its buttons, however the text runs.
TEST_F(ServiceChoresTest, EveryServiceTextIsCutAndItsBoxFitsTheScreen) {
  std::string short_lines;
  for (int i = 0; i < 1000; ++i) short_lines += "a\n";
  struct Road {
    const char* name;
    std::function<void(const std::string&)> run;
    std::string prefix;
  } roads[] = {
      {"update check",
       [this](const std::string& text) {
         reply = {true, false, text, ""};
         manager->CheckForUpdates(true);
       },
       texts->UPDATE_NO_UPDATE_AVAILABLE},
      {"feedback",
       [this](const std::string& text) {
         feedback_answer = text;
         manager->SendFeedback(QString(), QStringLiteral("hello"));
       },
       texts->FEEDBACK_SENT_SUCCESSFUL},
  };
  const struct {
    const char* name;
    std::string text;
  } answers[] = {{"a megabyte of one word", std::string(1 << 20, 'w')},
                 {"a megabyte of words", [] { std::string t; while (t.size() < (1 << 20)) t += "Hello. "; return t; }()},
                 {"2000 characters of short lines", short_lines}};
  for (const auto& road : roads) {
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(road.name) + " / " + answer.name);
      QString shown;
      QSize box_size;
      QRect screen;
      QTimer timer;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown = box->text();
        box_size = box->frameGeometry().size().expandedTo(box->sizeHint());
        screen = box->screen()->availableGeometry();
        box->accept();
      });
      timer.start(5);
      road.run(answer.text);
      timer.stop();
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_TRUE(shown.startsWith(Qs(road.prefix)));
      EXPECT_TRUE(shown.endsWith(Qs(texts->SERVER_MESSAGE_CUT)) || shown.endsWith(Qs(texts->MESSAGE_CUT)));
      EXPECT_LE(shown.size(), int(road.prefix.size() + 2001 + texts->SERVER_MESSAGE_CUT.size()));
      EXPECT_LE(box_size.height(), screen.height());
      EXPECT_LE(box_size.width(), screen.width());
    }
  }
  // The log holds what the box showed, never the whole answer.
  EXPECT_LT(manager->RunLogForTesting().size(), 40000);
}

// The real desktop actions: this test runs from no image (APPIMAGE unset) and the update tool
// is not beside the test program, so an update can only be downloaded.
TEST(UpdateRoadTest, OutsideAnUpdatableImageTheRealActionsOfferTheDownload) {
  ChoreFixture fixture;
  const QByteArray image = qgetenv("APPIMAGE");
  qunsetenv("APPIMAGE");
  auto manager = fixture.MakeManager();
  manager->SetServiceRequestsForTesting(UpdateAlwaysOffered());
  const auto texts = manager->language_strings_.Snapshot();
  BoxAnswerer answerer(QMessageBox::Cancel);
  EXPECT_FALSE(manager->CheckForUpdates(true));
  if (!image.isEmpty()) qputenv("APPIMAGE", image);
  EXPECT_EQ(answerer.seen.count, 1);
  EXPECT_EQ(answerer.seen.text,
            Qs(texts->UPDATE_IS_AVAILABLE + " " + texts->UPDATE_OPEN_DOWNLOAD_PAGE + "Version 9 is out."));
}

// The log tells what the user did and with which files: only its user may read it.
TEST_F(ServiceChoresTest, TheLogFileIsItsUsersAlone) {
  {
    QFile old(manager->app_paths_.log_file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.setPermissions(old.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  }
  ASSERT_FALSE(manager->StartupTasks());
  const QFileInfo log(manager->app_paths_.log_file);
  EXPECT_EQ(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                 QFileDevice::WriteOther),
            0);
  manager->preferences_.send_usage_information = false;
  manager->Shutdown(nullptr);
}

TEST_F(ServiceChoresTest, DeclinedUpdateStartsNothing) {
  reply = {true, true, "", "https://example.org/download"};
  BoxAnswerer answerer(QMessageBox::Cancel);
  EXPECT_FALSE(manager->CheckForUpdates(true));
  EXPECT_EQ(answerer.seen.count, 1);
  EXPECT_EQ(appimage_runs, 0);
  EXPECT_TRUE(started.empty());
}

TEST_F(ServiceChoresTest, NoUpdateMessagesFollowWhoAsked) {
  const struct {
    const char* name;
    bool asked_by_user;
    UpdateReply reply;
    int boxes;
    std::string text;
  } cases[] = {
      {"menu, no words", true, {true, false, "", ""}, 1, texts->UPDATE_NO_UPDATE_AVAILABLE},
      {"menu, words", true, {true, false, "Hi.", ""}, 1, texts->UPDATE_NO_UPDATE_AVAILABLE + "Hi."},
      {"start, words", false, {true, false, "Hi.", ""}, 1, "Hi."},
      {"start, no words", false, {true, false, "", ""}, 0, ""},
      {"no answer", true, {false, true, "Hi.", ""}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply = c.reply;
    BoxAnswerer answerer(QMessageBox::Ok);
    EXPECT_FALSE(manager->CheckForUpdates(c.asked_by_user));
    EXPECT_EQ(asked_by_user.back(), c.asked_by_user);
    EXPECT_EQ(answerer.seen.count, c.boxes);
    if (c.boxes) {
      EXPECT_EQ(answerer.seen.text, Qs(c.text));
    }
  }
  EXPECT_TRUE(started.empty());
}

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesMayBeOpened) {
  const struct {
    const char* text;
    bool allowed;
  } cases[] = {{"https://example.org/download", true}, {"http://example.org/a b", true},
               {"HTTPS://EXAMPLE.ORG", true},           {"file:///home/user/.bashrc", false},
               {"javascript:alert(1)", false},          {"/usr/bin/xterm", false},
               {"smb://host/share", false},             {"https://", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(QString::fromLatin1(c.text)), c.allowed) << c.text;
}

TEST_F(ServiceChoresTest, UsageLogHoldsTheRunsLogUpToExitingAndTheLogIsClosed) {
  ASSERT_FALSE(manager->StartupTasks());
  manager->WriteLog(QStringLiteral("Open button"));
  manager->Shutdown(nullptr);
  ASSERT_EQ(logs.size(), 1u);
  const SessionLogRecord& record = logs[0];
  const QString log = QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(record.log_base64)));
  EXPECT_TRUE(JobManager::DecodeLastLogLine(log).endsWith(QStringLiteral(": Exiting")));
  EXPECT_EQ(record.version, VersionString().toStdString());
  EXPECT_EQ(record.os, SystemInfo::kOsFamily);
  EXPECT_EQ(record.build_os, "linux");
  // Closed: nothing more is kept.
  manager->WriteLog(QStringLiteral("after exit"));
  EXPECT_TRUE(manager->RunLogForTesting().isEmpty());
}

TEST_F(ServiceChoresTest, UsageLogIsNotSentWhenTheUserSaidNoButTheLogStillCloses) {
  ASSERT_FALSE(manager->StartupTasks());
  manager->preferences_.send_usage_information = false;
  manager->Shutdown(nullptr);
  EXPECT_TRUE(logs.empty());
  const QString before = manager->RunLogForTesting();
  manager->WriteLog(QStringLiteral("after exit"));
  EXPECT_EQ(manager->RunLogForTesting(), before);
}

TEST_F(ServiceChoresTest, FeedbackSentShowsTheAnswerAndClosesTheDialog) {
  QSignalSpy close(manager.get(), &JobManager::CloseFeedbackDialog);
  feedback_answer = "We will reply soon.";
  BoxAnswerer answerer(QMessageBox::Ok);
  manager->SendFeedback(QStringLiteral("anna@example.org"), QStringLiteral("Ständchen: the triplets vanish"));
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(feedback[0].feedback, "St\xc3\xa4ndchen: the triplets vanish");
  EXPECT_EQ(feedback[0].email, "anna@example.org");
  EXPECT_EQ(feedback[0].reserved, 0);
  EXPECT_EQ(feedback[0].version, VersionString().toStdString());
  EXPECT_EQ(feedback[0].platform_tag, "linux");
  EXPECT_EQ(feedback[0].language, manager->language_strings_.CurrentLanguage());
  EXPECT_EQ(answerer.seen.count, 1);
  EXPECT_EQ(answerer.seen.text, Qs(texts->FEEDBACK_SENT_SUCCESSFUL + "We will reply soon."));
  EXPECT_EQ(close.count(), 1);
}

TEST_F(ServiceChoresTest, FailedFeedbackShowsNothingAndLeavesTheDialogOpen) {
  QSignalSpy close(manager.get(), &JobManager::CloseFeedbackDialog);
  feedback_answered = false;
  BoxAnswerer answerer(QMessageBox::Ok);
  manager->SendFeedback(QString(), QString());
  manager->SendFeedback(QString(), QStringLiteral("again"));
  ASSERT_EQ(feedback.size(), 2u);
  EXPECT_EQ(feedback[0].feedback, "");
  EXPECT_EQ(feedback[1].feedback, "again");
  EXPECT_EQ(answerer.seen.count, 0);
  EXPECT_EQ(close.count(), 0);
}

// An asked-for exchange cut short by the exit says so through a queued message, which the
// exit's upload would run while it waits: once the window has gone, nothing is shown or asked,
// so nothing keeps the process alive waiting for a click.
TEST_F(ServiceChoresTest, OnceTheWindowHasGoneNothingIsShownOrAsked) {
  ServiceRequests requests;
  int uploads = 0;
  requests.send_session_log = [&](const SessionLogRecord&) {
    ++uploads;
    // The exit upload keeps the events running while it waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return false;
  };
  manager->SetServiceRequestsForTesting(requests);
  manager->preferences_.send_usage_information = true;
  manager->StartupTasks();
  BoxAnswerer answerer(QMessageBox::Ok);
  JobManager* m = manager.get();
  QMetaObject::invokeMethod(
      m, [m] { m->OnMessage("Could not reach the server.", false); }, Qt::QueuedConnection);
  manager->UploadUsageLogBeforeExit();
  EXPECT_EQ(uploads, 1);
  EXPECT_FALSE(manager->AskQuestion(QStringLiteral("Open the download page?"), QStringLiteral("Update")));
  manager->OnMessage("Partivox is up to date.", false);
  QCoreApplication::processEvents();
  EXPECT_EQ(answerer.seen.count, 0);
  QFile file(manager->app_paths_.log_file);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList lines;
  for (const QByteArray& line : file.readAll().split('\n')) lines << JobManager::DecodeLastLogLine(QString::fromLatin1(line));
  const QString log = lines.join(QLatin1Char('\n'));
  EXPECT_EQ(log.count(QStringLiteral("Message not shown, the window has closed")), 2) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Question not asked, the window has closed: Update")));
}

TEST_F(ServiceChoresTest, ContributionHandsTheJobOnAndIgnoresNoJob) {
  manager->ContributeJob(nullptr);
  auto job = manager->CreateJob();
  manager->ContributeJob(job);
  ASSERT_EQ(contributed.size(), 1u);
  EXPECT_EQ(contributed[0], job);
}

// Without a service address and key the real requests send nothing: each exchange the user
// asked for says so at once, without a wait; the start-up check and the usage log stay silent.
TEST(UnconfiguredServiceTest, EveryAskedForExchangeSaysSoAtOnce) {
  ChoreFixture fixture;
  qputenv("PARTIVOX_SERVICE_SETTINGS", QByteArray("/nonexistent/service.ini"));
  auto manager = fixture.MakeManager();
  qunsetenv("PARTIVOX_SERVICE_SETTINGS");
  const auto texts = manager->language_strings_.Snapshot();
  ASSERT_FALSE(texts->SERVICE_NOT_CONFIGURED.empty());
  QSignalSpy close(manager.get(), &JobManager::CloseFeedbackDialog);
  auto job = manager->CreateJob();
  const struct {
    const char* name;
    std::function<void()> ask;
    int boxes;
  } cases[] = {
      {"check from the menu", [&] { EXPECT_FALSE(manager->CheckForUpdates(true)); }, 1},
      {"feedback", [&] { manager->SendFeedback(QString(), QStringLiteral("hello")); }, 1},
      {"contribution", [&] { manager->ContributeJob(job); }, 1},
      {"check at start", [&] { EXPECT_FALSE(manager->CheckForUpdates(false)); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BoxAnswerer answerer(QMessageBox::Ok);
    // A box shown and answered, not an exchange's 15 s wait: told by the time this thread
    // sleeps, which neither a busy machine nor a sanitizer's slowness adds to.
    const hangwatch::SleepClock clock;
    c.ask();
    const qint64 slept = clock.SleptMs();
    if (slept >= 0) {
      EXPECT_LT(slept, 5000);
    }
    if (c.boxes) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.seen.count >= c.boxes; }, testtime::Ms(30000)));
    } else {
      QTest::qWait(testtime::Ms(100));  // time for a box that should not come
    }
    EXPECT_EQ(answerer.seen.count, c.boxes);
    if (c.boxes) {
      EXPECT_EQ(answerer.seen.text, Qs(texts->SERVICE_NOT_CONFIGURED));
    }
  }
  EXPECT_EQ(close.count(), 0);
  BoxAnswerer answerer(QMessageBox::Ok);
  ASSERT_FALSE(manager->StartupTasks());
  manager->Shutdown(nullptr);
  QTest::qWait(testtime::Ms(50));
  EXPECT_EQ(answerer.seen.count, 0);
}

}  // namespace
