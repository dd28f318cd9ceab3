// The job manager's PDF render over a stand-in renderer: every road ends with the job's
// pdf_done set, and only a PDF that was written passes without a report; the processing
// thread's wait also ends when the job is cancelled.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <thread>

#include "app/manager/JobManager.h"
#include "app/processor/JobProcessor.h"
#include "common/TimeScale.h"
#include "engine/workers/CompletionFlag.h"
#include "model/beats/Beat.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/FileTypes.h"

namespace {

// A job whose score the writer can make: two bars of 4/4 with four notes.
std::shared_ptr<TranscriptionJob> ScoreJob(JobManager& manager) {
  auto job = manager.CreateJob();
  // Beats come every 0.5 s and each fourth one opens a bar and carries the 4/4 signature and the
  // tempo. For i = 5 this gives beat 2 at 2.5 s.
  for (int i = 0; i < 8; ++i) job->beats.push_back(i % 4 == 0 ? Beat(1, i * 0.5, 4, 4, 120, 0) : Beat(i % 4 + 1, i * 0.5));
  // The downbeat at 4.0 s closes the second bar. UpdateMeasures must run after the last change to
  // the beats, because it derives the measures from them.
  job->beats.emplace_back(1, 4.0);
  job->beats_analyzer.UpdateMeasures();
  std::vector<Note> notes;
  for (int i = 0; i < 4; ++i) notes.emplace_back(39 + i, i * 1.0, i * 1.0 + 0.9);
  job->note_data.SetNotes({}, notes);
  // These tests call RenderPdf directly, without SaveOutputs before it, so the flag that a render
  // sets is made here.
  job->pdf_done = std::make_shared<CompletionFlag>();
  return job;
}

bool WaitDone(const std::shared_ptr<TranscriptionJob>& job, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!job->pdf_done->WaitFor(0) && timer.elapsed() < testtime::Ms(ms))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more, so that a flag set in the last round of events still counts.
  return job->pdf_done->WaitFor(0);
}

// What the stand-in renderer saw and does.
struct Stand {
  enum class End { kSaved, kFailed, kNever } end = End::kSaved;
  QString xml_path;
  QString pdf_path;
  QString xml_text;
  // A QPointer turns null when its object is deleted, which lets the test see that the manager
  // left no render behind.
  QPointer<QObject> render;
};

// The returned function keeps a reference to the Stand, so the Stand has to outlive the renders
// started with it.
PdfRenderer StandIn(Stand& stand) {
  return [&stand](AppPaths*, const QString&, const QString& xml_path, const QString& pdf_path,
                  PdfRenderEnded ended) -> QObject* {
    stand.xml_path = xml_path;
    stand.pdf_path = pdf_path;
    QFile xml(xml_path);
    // The score is read during the call, so it must be complete on disk before the renderer is
    // started.
    if (xml.open(QIODevice::ReadOnly)) stand.xml_text = QString::fromUtf8(xml.readAll());
    auto* render = new QObject;
    stand.render = render;
    if (stand.end != Stand::End::kNever) {
      const bool saved = stand.end == Stand::End::kSaved;
      // The zero timer fires from the event loop, after the renderer has returned its object to
      // the manager. With render as the context the callback is dropped if the object is deleted
      // first.
      QTimer::singleShot(0, render, [render, ended, saved]() {
        ended(saved, saved ? QString() : QStringLiteral("download interrupted"));
        render->deleteLater();
      });
    }
    return render;
  };
}

TEST(PdfRender, EveryEndSetsTheFlagAndOnlyAWrittenPdfPassesSilently) {
  struct Case {
    const char* name;
    Stand::End end;
    bool reported;
  };
  for (const Case& c : {Case{"saved", Stand::End::kSaved, false}, Case{"failed", Stand::End::kFailed, true},
                        Case{"never ends", Stand::End::kNever, true}}) {
    JobManager manager(true, QString());
    Stand stand;
    stand.end = c.end;
    manager.SetPdfRenderer(StandIn(stand));
    // This limit decides the "never ends" case; the other two answer from a zero timer long before
    // it.
    manager.SetPdfRenderTimeoutMs(100);
    auto job = ScoreJob(manager);
    job->SetOutputPath(EXPORT_PDF, "/scores/take.pdf");
    manager.RenderPdf(job);
    EXPECT_TRUE(WaitDone(job, 5000)) << c.name;
    EXPECT_EQ(manager.HeadlessExitCode(), c.reported ? 1 : 0) << c.name;
    EXPECT_EQ(stand.pdf_path, "/scores/take.pdf") << c.name;
    EXPECT_TRUE(stand.xml_text.contains("<score-partwise")) << c.name;
    // deleteLater merely posts an event, and processEvents called outside an event loop may leave
    // it pending, so the deferred deletions are delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stand.render.isNull()) << c.name << ": a render that ended must not stay behind";
  }
}

TEST(PdfRender, EachRenderGetsAScoreFileOfItsOwn) {
  JobManager manager(true, QString());
  Stand stand;
  manager.SetPdfRenderer(StandIn(stand));
  auto job = ScoreJob(manager);
  manager.RenderPdf(job);
  // Copied now, because the second render overwrites the path in the Stand.
  const QString first = stand.xml_path;
  ASSERT_TRUE(WaitDone(job, 5000));
  // Without the reset the flag of the first render would end the second wait at once.
  job->pdf_done->Reset();
  manager.RenderPdf(job);
  ASSERT_TRUE(WaitDone(job, 5000));
  EXPECT_NE(first, stand.xml_path);
  EXPECT_TRUE(stand.xml_path.startsWith(manager.TempDir()->path()));
  EXPECT_TRUE(stand.pdf_path.isEmpty());  // an empty slot: the page's "output.pdf" in that folder
}

TEST(PdfRender, WithoutARendererTheJobIsReleasedWithAReport) {
  JobManager manager(true, QString());
  auto job = ScoreJob(manager);
  job->SetOutputPath(EXPORT_PDF, "/scores/take.pdf");
  manager.RenderPdf(job);
  // No events are pumped here, so the flag has to be set before RenderPdf returns.
  EXPECT_TRUE(job->pdf_done->WaitFor(0));
  EXPECT_EQ(manager.HeadlessExitCode(), 1);
}

TEST(PdfRender, ACancelledJobStopsWaitingForItsPdf) {
  QTemporaryDir dir;
  JobManager manager(true, QString());
  auto job = ScoreJob(manager);
  job->find_notes = false;
  manager.preferences_.open_sheet_music_after_processing = false;
  job->SetOutputPath(EXPORT_PDF, dir.filePath("never.pdf"));
  // A processor of its own whose PDF request nobody answers.
  JobProcessor processor(&manager.language_strings_, &manager.preferences_, &manager.app_paths_);
  // The cancel must come from another thread, as SaveOutputs blocks this one. The job is captured
  // by value, so the thread shares its ownership.
  std::thread canceller([job]() {
    QThread::msleep(100);
    job->Cancel(job);
  });
  QElapsedTimer timer;
  timer.start();
  processor.SaveOutputs(job);
  canceller.join();
  EXPECT_LT(timer.elapsed(), 30000) << "the wait went on after the cancel";
}

}  // namespace
