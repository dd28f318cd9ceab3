#pragma once
// A window showing an editable job: ten seconds in 4/4 at 120 beats per minute (beats every
// 0.5 s), a spectrogram of 4 bins per key at 10 ms frames, and the notes and candidates a test
// gives, delivered the way the job manager delivers them.
#include <QApplication>
#include <QTest>
#include <utility>
#include <vector>

#include "WindowFixture.h"
#include "editor/display/DisplayManager.h"
#include "editor/views/PlotsGraphicsView.h"
#include "model/job/TranscriptionJob.h"
#include "tests/editor/ShownJob.h"
#include "window/forms/MainForm.h"

class EditableJobFixture : public WindowFixture {
 protected:
  struct Detection {
    int key;
    double start;
    float probability;
  };

  static std::vector<Note> MakeNotes(const std::vector<Detection>& detections) {
    std::vector<Note> notes;
    for (const Detection& d : detections) {
      Note note(d.key, d.start, d.start + 0.5);
      note.probability = d.probability;
      notes.push_back(note);
    }
    return notes;
  }

  // The window shown at 1280x800 with the job current, its spectrogram shown and its notes
  // drawn (so the job is editable).
  // The window with its language texts applied (they fill the region and grid boxes).
  MainWindow& MakeTextedWindow() {
    MainWindow& w = MakeWindow();
    w.RetranslateTexts();
    w.resize(1280, 800);
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    return w;
  }

  std::shared_ptr<TranscriptionJob> ShowJob(MainWindow& w, const std::vector<Detection>& notes,
                                            const std::vector<Detection>& candidates = {},
                                            double seconds = 10.0) {
    w.resize(1280, 800);
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/song.wav");
    editor_test::FillShownJob(*job, seconds);
    emit manager_->StartedJob(job);
    w.SpectrogramReady(true, false, &job->spectrogram, job);
    job->note_data.SetNotes(MakeNotes(candidates), MakeNotes(notes));
    job->notes_ready = true;
    w.NotesReady(job);
    QApplication::processEvents();
    return job;
  }

  // A right-button box in the plots from (time, key) to (time, key).
  // With Ctrl the box is added to the selection.
  static void DragBox(MainWindow& w, double t0, double k0, double t1, double k1,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    DisplayManager& d = *w.Display();
    internal::PlotsManager& p = d.plots_manager_;
    d.OnPlotsMouseDown(p.TimeToX(t0), p.KeyToY(k0), Qt::RightButton, modifiers);
    d.OnPlotsMouseMove(p.TimeToX(t1), p.KeyToY(k1), modifiers);
    d.OnPlotsMouseUp(p.TimeToX(t1), p.KeyToY(k1), Qt::RightButton);
  }

  // A range dragged on the timeline: a box over the whole keyboard.
  static void DragTimeline(MainWindow& w, double t0, double t1) {
    DisplayManager& d = *w.Display();
    internal::PlotsManager& p = d.plots_manager_;
    d.OnTimelineMouseDown(p.TimeToX(t0), 5, Qt::RightButton, Qt::NoModifier);
    d.OnTimelineMouseMove(p.TimeToX(t1), 5);
    d.OnTimelineMouseUp(p.TimeToX(t1), 5, Qt::RightButton);
  }

  // Sends a key sequence's first key to the window, as a user's shortcut press.
  // The editor has the focus, as after a click in it (a focused spin box would take letters).
  static void PressShortcut(MainWindow& w, const QKeySequence& keys) {
    const int combined = keys[0];
    QWidget* target = w.Display()->plots_view_;
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
  }
};
