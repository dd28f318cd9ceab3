/*
 * Exercises a job's state around its notes: cancelling, editability, export paths, the unsaved
 * flag, snapshots for undo, and the queue row that displays it. Signals are counted by lambdas
 * connected without a receiver object, so they run at once in the emitting thread and need no
 * event loop. The undo queue and the unsaved flag work together: marking the job as saved can also
 * mark the current undo step, and Undo or Redo then sets the flag by comparing against that step.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "tests/model/JobFixtures.h"
#include "model/job/FileQueueItem.h"
#include "model/job/TranscriptionJob.h"

using fixtures::MakeJob;
using fixtures::MakeNote;

TEST(TranscriptionJob, CancelFromTwoThreadsEmitsOnce) {
  // The race depends on timing, so one round proves little; fifty fresh jobs give the two threads
  // many chances to collide.
  for (int round = 0; round < 50; ++round) {
    auto job = MakeJob();
    // Either thread may run the slot, hence the atomic counter. Cancel is handed the owning
    // pointer because the signal passes it on to its listeners.
    std::atomic<int> emitted{0};
    QObject::connect(job.get(), &TranscriptionJob::Cancelled,
                     [&](std::shared_ptr<TranscriptionJob> j) {
                       EXPECT_EQ(j.get(), job.get());
                       ++emitted;
                     });
    std::thread a([&] { job->Cancel(job); });
    std::thread b([&] { job->Cancel(job); });
    a.join();
    b.join();
    // A call after both threads have finished must stay silent too.
    job->Cancel(job);
    ASSERT_EQ(emitted, 1) << "round " << round;
    EXPECT_TRUE(job->cancelled && job->closed);
  }
}

TEST(TranscriptionJob, Editable) {
  auto job = MakeJob();
  // Two conditions are needed: the notes have been drawn and the job is not cancelled.
  EXPECT_FALSE(job->IsEditable());
  job->notes_drawn = true;
  EXPECT_TRUE(job->IsEditable());
  job->Cancel(job);
  EXPECT_FALSE(job->IsEditable());
}

TEST(TranscriptionJob, OutputPathSlots) {
  auto job = MakeJob();
  EXPECT_TRUE(job->OutputPaths().empty());
  // Format numbers and storage slots are ordered differently, for example format 1 goes to slot 4.
  // A new job for each format shows that exactly one slot is filled.
  const std::pair<int, int> slot_of_format[] = {{0, 0}, {1, 4}, {2, 2}, {3, 1}, {4, 3}};
  for (const auto& [format, slot] : slot_of_format) {
    auto one = MakeJob();
    one->SetOutputPath(format, "out");
    for (int s = 0; s < TranscriptionJob::kOutputSlots; ++s)
      EXPECT_EQ(one->output_paths[size_t(s)].isEmpty(), s != slot) << format;
  }
  job->SetOutputPath(EXPORT_PDF, "a.pdf");
  job->SetOutputPath(EXPORT_CSV, "a.csv");
  // Formats outside the table are ignored without an error, so the list below holds just two
  // paths. It follows slot order, not call order: the PDF was set first but comes second.
  job->SetOutputPath(5, "x");
  job->SetOutputPath(-1, "x");
  EXPECT_EQ(job->OutputPaths(), (std::vector<QString>{"a.csv", "a.pdf"}));
  EXPECT_TRUE(job->last_export_path.isEmpty());
}

TEST(TranscriptionJob, InputKinds) {
  auto job = MakeJob();
  const struct {
    const char* name;
    bool pvxd, midi;
  } cases[] = {{"/a/Song.PVXD", true, false},
               {"/a/song.MIDI", false, true},
               {"/a/song.mid", false, true},
               {"/a/song.mid.wav", false, false}};
  // The last extension alone decides, in upper or lower case, so song.mid.wav is not MIDI.
  for (const auto& c : cases) {
    job->input_filename = c.name;
    EXPECT_EQ(job->IsPvxdFile(), c.pvxd) << c.name;
    EXPECT_EQ(job->IsMidiFile(), c.midi) << c.name;
  }
}

TEST(TranscriptionJob, UnsavedFlagAndSavedUndoStep) {
  // Undo ends in a clean job only if the flag was cleared and the queue was told about it. With
  // update_queue false the queue knows of no saved step here, so going back counts as a change.
  struct Case {
    bool value, update_queue, clean_after_undo;
  } cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    auto job = MakeJob();
    int emitted = 0;
    QObject::connect(job.get(), &TranscriptionJob::NewHasUnsavedChanges, [&] { ++emitted; });
    job->SetHasUnsavedChanges(c.value, c.update_queue);
    // The signal goes out for both values, so it is sent even when the flag already had the value
    // being set.
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(job->has_unsaved_changes, c.value);
    // Saved (or not) with an empty undo stack: undoing a later step returns there.
    job->actions.DoAction(job->MakeAction(INITIALIZE));
    job->actions.Undo();
    EXPECT_EQ(job->has_unsaved_changes, !c.clean_after_undo) << c.value << c.update_queue;
  }
}

TEST(TranscriptionJob, AllNotesCopiesNotesThenCandidates) {
  auto job = fixtures::MakeSongJob();
  // SetNotes takes candidates first and notes second, the reverse of the order AllNotes returns.
  job->note_data.SetNotes({MakeNote(20, 1.0), MakeNote(21, 2.0)},
                          {MakeNote(40, 0.0), MakeNote(41, 1.0), MakeNote(42, 2.0)});
  const std::vector<NoteEntry> all = job->AllNotes();
  ASSERT_EQ(all.size(), 5u);
  const bool candidate[] = {false, false, false, true, true};
  const int key[] = {40, 41, 42, 20, 21};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].is_candidate, candidate[i]);
    EXPECT_EQ(all[i].note.key, key[i]);
  }
  EXPECT_EQ(job->export_settings.smallest_notes_per_quarter, 4);
}

TEST(TranscriptionJob, ActionSnapshotsTheJob) {
  auto job = fixtures::MakeSongJob();
  job->note_data.SetNotes({MakeNote(20, 1.0)}, {MakeNote(40, 0.0)});
  // Changed before MakeAction, so the 0.08 read from the action below shows that the snapshot
  // holds the job's current thresholds.
  job->key_thresholds.Update(40, true);
  auto action = job->MakeAction(CHANGE_NOTES);
  EXPECT_EQ(action->type, CHANGE_NOTES);
  EXPECT_EQ(action->beats.size(), job->beats.size());
  EXPECT_EQ(action->notes.size(), 1u);
  EXPECT_EQ(action->candidates.size(), 1u);
  EXPECT_DOUBLE_EQ(action->key_thresholds.Get(40), 0.08);
  EXPECT_EQ(action->smallest_notes_per_quarter, 4);
}

TEST(ActionQueue, KeepsFortyStepsAndFollowsTheSavedStep) {
  auto job = MakeJob();
  ActionQueue& queue = job->actions;
  std::vector<std::pair<bool, bool>> enabled;
  QStringList log;
  QObject::connect(&queue, &ActionQueue::EnabledActionsChanged,
                   [&](bool u, bool r) { enabled.emplace_back(u, r); });
  QObject::connect(&queue, &ActionQueue::LogStep, [&](QString s) { log << s; });
  EXPECT_FALSE(queue.IsLatestAction(job->MakeAction(INITIALIZE)));

  std::vector<std::shared_ptr<UndoRedoAction>> made;
  for (int i = 0; i < 41; ++i) {
    made.push_back(job->MakeAction(INITIALIZE));
    queue.DoAction(made.back());
  }
  EXPECT_TRUE(queue.IsLatestAction(made.back()));
  // Each pass undoes one step and goes on while another undo is possible. The undo that empties
  // the stack ends the loop uncounted, so 39 passes plus that one make the 40 steps kept out of
  // 41.
  int undone = 0;
  while (!enabled.empty() && (queue.Undo(), enabled.back().first)) ++undone;
  EXPECT_EQ(undone + 1, 40);  // the first step fell away
  EXPECT_FALSE(queue.IsLatestAction(made.back()));

  queue.Clear();
  auto first = job->MakeAction(DOUBLE_MEASURES);
  queue.DoAction(first);
  queue.Undo();
  // A new step after an undo discards what could have been redone, so undo is enabled and redo is
  // not.
  queue.DoAction(job->MakeAction(INITIALIZE));
  EXPECT_EQ(enabled.back(), std::make_pair(true, false));
  EXPECT_TRUE(log.contains("Do/Redo DOUBLE_MEASURES"));
  EXPECT_TRUE(log.contains("Undo DOUBLE_MEASURES"));

  // Saved after two steps: unsaved after one undo, clean again after its redo.
  queue.DoAction(job->MakeAction(INITIALIZE));
  job->SetHasUnsavedChanges(false, true);
  queue.Undo();
  EXPECT_TRUE(job->has_unsaved_changes);
  queue.Redo();
  EXPECT_FALSE(job->has_unsaved_changes);
}

TEST(FileQueueItem, ShowsNameProgressAndCancels) {
  auto job = MakeJob();
  job->input_filename = "/music/My.Song.Live.mp3";
  int cancelled = 0;
  QObject::connect(job.get(), &TranscriptionJob::Cancelled, [&] { ++cancelled; });
  FileQueueItem row(job, nullptr);
  row.resize(400, 30);
  auto* label = row.findChild<QLabel*>();
  auto* bar = row.findChild<QProgressBar*>();
  ASSERT_TRUE(label && bar);
  // The label shows the file name up to its first dot, not just without the extension.
  EXPECT_EQ(label->text(), "My");
  row.SetProgress(0);
  EXPECT_EQ(label->text(), "My: 0%");
  row.SetProgress(40);
  // -1 takes the percentage off the label but leaves the bar where it was, at 40.
  row.SetProgress(-1);
  EXPECT_EQ(label->text(), "My");
  EXPECT_EQ(bar->value(), 40);

  job->Cancel(job);  // a failure cancelled it first
  // The button may be pressed on a job that is already cancelled; Cancelled must not be emitted
  // again.
  row.findChild<QToolButton*>()->click();
  EXPECT_EQ(cancelled, 1);
}

TEST(FileQueueItem, LongNameKeepsItsEndVisible) {
  auto job = MakeJob();
  job->input_filename = "/music/" + QString(200, 'x') + ".wav";
  FileQueueItem row(job, nullptr);
  row.resize(200, 30);
  // The positions below depend on real widths, so the row is shown before it is measured.
  row.show();
  auto* label = row.findChild<QLabel*>();
  auto* bar = row.findChild<QProgressBar*>();
  row.SetProgress(-1);
  // A label wider than the bar is shifted left until the right edges meet, which hides the start
  // of the name and keeps the percentage in view. SetProgress places it, so it is called again
  // after the resize.
  EXPECT_LT(label->x(), 0);
  EXPECT_EQ(label->x() + label->width(), bar->width());
  row.resize(4000, 30);
  row.SetProgress(-1);
  EXPECT_EQ(label->x(), 0);
}
