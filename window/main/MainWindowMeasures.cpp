// The measure panel: filled from the beat selected in the editor, its value controls record
// key, tempo and time-signature edits, its buttons add, remove, double, halve and shift
// measures, and its spin box renumbers the measures. Every edit is one undo step.
#include <algorithm>

#include "app/language/LanguageStrings.h"
#include "editor/display/DisplayManager.h"
#include "formats/project/ProjectFileLimits.h"
#include "model/beats/Beat.h"
#include "model/job/TranscriptionJob.h"
#include "window/forms/MainForm.h"
#include "window/main/BeatEditRefusal.h"
#include "window/main/MainWindow.h"

namespace {

// Keeps the measure panel and the job's beats in step, in both directions. BeatSelected shows the
// selected beat with the controls' signals off; the handlers take a user's change back to the
// model as an action on the job's undo queue. An edit first commits the editor's pending gesture,
// then looks up the beat, since the commit may replace it. Edits that change the beat grid are
// tried on a copy before they are recorded; key, tempo and the signature's bottom number are
// recorded directly. Renumbering measures bypasses the queue.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The first position of value in the list, or -1.
int PositionOf(const std::vector<int>& list, int value) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) return static_cast<int>(i);
  }
  return -1;
}

// One set call with the widget's signals off, then on again.
template <typename Set>
void Quietly(QWidget* widget, Set set) {
  // Signals are switched on afterwards without asking how they stood before, so this must not be
  // used on a widget that a caller has blocked and wants kept so.
  widget->blockSignals(true);
  set();
  widget->blockSignals(false);
}

// Signed on purpose: with no measures, the callers' count - 1 is -1 and every index fails the
// range check, where an unsigned size would wrap to a huge number.
int MeasureCount(const TranscriptionJob& job) { return static_cast<int>(job.beats_analyzer.measures_.size()); }

QString LastBeatTime(const TranscriptionJob& job) {
  // For log lines only; no beats reads as 0, and six significant digits turn 1234.5678 into
  // 1234.57.
  return QString::number(job.beats.empty() ? 0.0 : job.beats.back().time, 'g', 6);
}

}  // namespace

// Safe to call at any time to bring the panel up to date: tab changes, closing a file and a
// refused top number all end here. With no job, no selected beat or beats not ready, it hides the
// group.
void MainWindow::BeatSelected() {
  Ui_MainWindow& f = *ui_;
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!current_job_ || !beat || !current_job_->beats_ready) {
    f.beat_groupbox->hide();
    return;
  }
  const BeatsAnalyzer& analyzer = current_job_->beats_analyzer;
  // The controls only show the model here: their handlers would record edits.
  Quietly(f.beat_key_combobox, [&]() {
    // A key that is not in the table gives -1, which is raised to 0, so the box falls back to its
    // first item.
    f.beat_key_combobox->setCurrentIndex(std::max(0, PositionOf(key_signature_fifths_, analyzer.KeySignatureOfBeat(beat))));
  });
  Quietly(f.beat_tempo_spinbox, [&]() { f.beat_tempo_spinbox->setValue(analyzer.TempoOfBeat(beat)); });
  const std::pair<int32_t, int32_t> signature = analyzer.TimeSignatureOfBeat(beat);
  Quietly(f.beat_time_top_spinbox, [&]() { f.beat_time_top_spinbox->setValue(signature.first); });
  Quietly(f.beat_time_bottom_combobox, [&]() {
    // A bottom past the box's seven items leaves it without a current item.
    const int position = PositionOf(time_signature_bottoms_, signature.second);
    if (position >= 0) f.beat_time_bottom_combobox->setCurrentIndex(position);
  });
  f.beat_measure_label->setText(QStringLiteral(" %1: ").arg(Text(strings_->GUI_PANEL_MEASURE_NUMBER)));
  Quietly(f.beat_measure_spinbox, [&]() {
    // Index and offset both count from 0, the box from 1: the fifth measure has index 4 and reads
    // 5 with offset 0, or 4 with offset -1. The box's handler does the reverse sum.
    f.beat_measure_spinbox->setValue(analyzer.MeasureIndexOfBeat(beat) + current_job_->measure_display_offset + 1);
  });
  f.beat_beat_label->setText(
      QStringLiteral(" %1: %2").arg(Text(strings_->GUI_PANEL_BEAT_NUMBER)).arg(beat->number));
  // Adding 0.5 before the cut rounds to the nearest whole number: 119.6 shows as 120.
  const int bpm = static_cast<int>(analyzer.AverageBpm(beat) + 0.5);
  f.beat_estimated_tempo_label->setText(
      QStringLiteral("(%1 = %2 bpm)").arg(Text(strings_->GUI_PANEL_CALCULATED_TEMPO)).arg(bpm));

  // Measure edits hang on a measure's first beat. Any other beat still shows its values, but with
  // the controls disabled.
  const bool downbeat = beat->number == 1;
  for (QWidget* control : std::initializer_list<QWidget*>{
           f.beat_key_combobox, f.beat_tempo_spinbox, f.beat_time_top_spinbox, f.beat_time_bottom_combobox,
           f.beat_add_button, f.beat_remove_button, f.beat_double_button, f.beat_halve_button}) {
    control->setEnabled(downbeat);
  }
  if (downbeat) {
    // Narrows what the loop has just enabled, so it must come after it. The only measure left
    // cannot be removed.
    f.beat_remove_button->setEnabled(MeasureCount(*current_job_) > 1);
    // Halving joins a measure with the next of its time signature: the last measure, or one
    // before another signature, has none.
    f.beat_halve_button->setEnabled(analyzer.HalvesMeasures(analyzer.MeasureIndexOfBeat(beat)));
  }
  f.beat_groupbox->show();
  // Fitted after the group is shown, since a hidden group takes no room in the layout.
  FitSidePanelWidth();
}

// Tries an edit on a copy of the beats and returns whether it may be recorded; the job itself is
// not changed. If unchanged_word is given, an edit that alters nothing is refused with that text.
// Needs a current job.
bool MainWindow::BeatEditStorable(const std::function<void(BeatsAnalyzer&)>& edit,
                                  const std::string* unchanged_word) {
  const TranscriptionJob& job = *current_job_;
  const auto storable = [&job](const std::vector<Beat>& beats) {
    // The job's start and stop times are part of the test, which is why the copy is judged by the
    // same two values.
    return project_limits::BeatsStorable(beats, job.start_time, job.stop_time);
  };
  TranscriptionJob scratch(nullptr, nullptr);
  scratch.start_time = job.start_time;
  scratch.stop_time = job.stop_time;
  scratch.beats = job.beats;
  // The copied beats arrive without their measures; these are worked out here because the edits
  // address measures by index.
  scratch.beats_analyzer.UpdateMeasures();
  edit(scratch.beats_analyzer);
  // Compared only when the caller gave a text. This comes before the storage test, so an edit
  // without effect gets its own message and leaves no empty undo step.
  if (unchanged_word && SameBeats(scratch.beats, job.beats)) {
    LogStep(QStringLiteral("Beat edit refused: it would change nothing"));
    ShowStatusMessage(Text(*unchanged_word));
    return false;
  }
  // Beats a file could not hold already (none that opened or came from processing) are left
  // to the save's own message.
  if (!storable(job.beats) || storable(scratch.beats)) return true;
  LogStep(QStringLiteral("Beat edit refused: a project file could not store the beats"));
  ShowStatusMessage(Text(BeatEditRefusal(scratch.beats, *strings_)));
  return false;
}

void MainWindow::DeleteMeasure(int measure_idx) {
  // Also turns away every index when there are no measures, as the upper bound is then -1.
  if (measure_idx < 0 || measure_idx > MeasureCount(*current_job_) - 1) return;
  LogStep(QStringLiteral("Deleting measure_idx=%1").arg(measure_idx));
  display_manager_->CommitPendingActions();
  // No text is passed, so a deletion is only tested for whether a file could store the result.
  if (!BeatEditStorable([measure_idx](BeatsAnalyzer& beats) { beats.DeleteMeasure(measure_idx); })) return;
  // Made after the commit, so undo restores the edits just committed as well.
  auto action = current_job_->MakeAction(DELETE_MEASURE);
  action->delete_measures.push_back(measure_idx);
  // The action carries just the measure's index. Up to here only the copy in BeatEditStorable has
  // been edited, so the job's beats change through the undo queue alone.
  current_job_->actions.DoAction(action);
}

// Serves two buttons: adding a measure doubles the selected one only, while doubling takes the
// following ones too.
void MainWindow::DoubleMeasures(int measure_idx, bool all_following) {
  LogStep(QStringLiteral("Doubling measure_idx=%1, all_following=%2, last beat at %3")
              .arg(measure_idx)
              .arg(all_following ? 1 : 0)
              .arg(LastBeatTime(*current_job_)));
  display_manager_->CommitPendingActions();
  const auto edit = [=](BeatsAnalyzer& beats) { beats.DoubleMeasures(measure_idx, all_following); };
  if (!BeatEditStorable(edit, &strings_->GUI_DOUBLE_BEATS_REFUSED)) return;
  auto action = current_job_->MakeAction(DOUBLE_MEASURES);
  // The flag goes first here, the reverse of this method's parameters. Since bool and int convert
  // to each other, swapping them could pass unnoticed.
  action->double_measures.emplace_back(all_following, measure_idx);
  current_job_->actions.DoAction(action);
}

void MainWindow::HalveMeasures(int measure_idx) {
  if (measure_idx < 0 || measure_idx > MeasureCount(*current_job_) - 1) return;
  LogStep(QStringLiteral("Halving: measure_idx=%1, last beat at %2").arg(measure_idx).arg(LastBeatTime(*current_job_)));
  display_manager_->CommitPendingActions();
  const auto edit = [measure_idx](BeatsAnalyzer& beats) { beats.HalveMeasures(measure_idx); };
  // A measure with no partner to join leaves the beats as they were, and the user is told so
  // instead of getting an undo step.
  if (!BeatEditStorable(edit, &strings_->GUI_HALVE_MEASURES_REFUSED)) return;
  auto action = current_job_->MakeAction(HALVE_MEASURES);
  action->halve_measures.push_back(measure_idx);
  current_job_->actions.DoAction(action);
}

// Common gate of the measure buttons and the key, tempo and signature controls. The job is tested
// first because the other tests depend on it.
bool MainWindow::CanEditSelectedBeat() {
  return current_job_ && current_job_->IsEditable() && display_manager_->SelectedMeasureBeat() != nullptr;
}

// Common start of the four measure buttons: checks, logs, commits, then returns the selected
// beat's measure, or kNoMeasure if there is nothing to edit before or after the commit.
int MainWindow::MeasureButtonIndex(const QString& log_line) {
  if (!CanEditSelectedBeat()) return kNoMeasure;
  LogStep(log_line);
  display_manager_->CommitPendingActions();
  // The commit may have redrawn the beats: ask again.
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!beat) return kNoMeasure;
  // Worked out only now, so the index fits the measures as the commit left them.
  return current_job_->beats_analyzer.MeasureIndexOfBeat(beat);
}

void MainWindow::on_beat_add_button_clicked() {
  const int measure = MeasureButtonIndex(QStringLiteral("Add measure"));
  if (measure != kNoMeasure) DoubleMeasures(measure, false);
}

void MainWindow::on_beat_double_button_clicked() {
  const int measure = MeasureButtonIndex(QStringLiteral("Double measures"));
  if (measure != kNoMeasure) DoubleMeasures(measure, true);
}

void MainWindow::on_beat_halve_button_clicked() {
  const int measure = MeasureButtonIndex(QStringLiteral("Halve measures"));
  if (measure != kNoMeasure) HalveMeasures(measure);
}

void MainWindow::on_beat_remove_button_clicked() {
  const int measure = MeasureButtonIndex(QStringLiteral("Remove measure"));
  if (measure != kNoMeasure) DeleteMeasure(measure);
}

// Moves the beats as a whole, -1 for left and 1 for right, so it needs an editable job but no
// selected beat.
void MainWindow::ShiftBeats(int direction) {
  if (!current_job_ || !current_job_->IsEditable()) return;
  LogStep(direction < 0 ? QStringLiteral("Shift beats left") : QStringLiteral("Shift beats right"));
  display_manager_->CommitPendingActions();
  const auto edit = [direction](BeatsAnalyzer& beats) { beats.ShiftBeats(direction); };
  if (!BeatEditStorable(edit, &strings_->GUI_SHIFT_BEATS_REFUSED)) return;
  auto action = current_job_->MakeAction(SHIFT_BEATS);
  action->shift_beats.push_back(direction);
  current_job_->actions.DoAction(action);
}

void MainWindow::on_shift_beats_left_button_clicked() { ShiftBeats(-1); }

void MainWindow::on_shift_beats_right_button_clicked() { ShiftBeats(1); }

// Turns the typed number into an offset for the whole document: 10 typed on the measure with index
// 4 gives 10 - 4 - 1 = 5, so the first measure then reads 6.
void MainWindow::on_beat_measure_spinbox_valueChanged(int arg1) {
  if (!current_job_) return;
  display_manager_->CommitPendingActions();
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!beat) return;
  // The numbering is part of the document, not of the beats: no undo step.
  current_job_->measure_display_offset = arg1 - current_job_->beats_analyzer.MeasureIndexOfBeat(beat) - 1;
  LogStep(QStringLiteral("measure_display_offset_=%1").arg(current_job_->measure_display_offset));
  // The numbers are drawn with the beats, so a new offset shows only after a redraw.
  display_manager_->RedrawBeats();
  // With no action on the queue to report the change, the job is marked unsaved by hand.
  current_job_->SetHasUnsavedChanges(true, true);
}

// --- The selected measure's key, tempo and time signature ---

void MainWindow::RecordBeatChange(ActionType type, int value, int old_value, int beat_idx) {
  auto action = current_job_->MakeAction(type);
  // Holds the new value, the old one and the beat, in that order, so undo can put the old one
  // back: a tempo going from 120 to 90 at beat 8 is {90, 120, 8}.
  const BeatValueChange change{value, old_value, beat_idx};
  switch (type) {
    case KEY_SIGNATURE: action->key_signatures.push_back(change); break;
    case TEMPO: action->tempos.push_back(change); break;
    case TIME_SIGNATURE_TOP: action->time_signature_tops.push_back(change); break;
    // Stands for the signature's bottom number, and would also catch any type added later, so a
    // new type needs a case of its own.
    default: action->time_signature_bottoms.push_back(change); break;
  }
  current_job_->actions.DoAction(action);
}

void MainWindow::on_beat_key_combobox_currentIndexChanged(int index) {
  if (!CanEditSelectedBeat()) return;
  LogStep(QStringLiteral("Key signature changed: index=%1").arg(index));
  display_manager_->CommitPendingActions();
  // -1 (a cleared box) and anything past the table name no key.
  if (index < 0 || index >= static_cast<int>(key_signature_fifths_.size())) return;
  // The box's rows and this table share one order; what is recorded is the table's value, not the
  // row.
  const int value = key_signature_fifths_[index];
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!beat) return;
  // The old value is read from the beat found after the commit, so undo returns to the state the
  // commit left.
  RecordBeatChange(KEY_SIGNATURE, value, beat->key_signature, display_manager_->SelectedMeasureIndex());
}

void MainWindow::on_beat_tempo_spinbox_valueChanged(int arg1) {
  if (!CanEditSelectedBeat()) return;
  LogStep(QStringLiteral("Tempo changed: value=%1").arg(arg1));
  // Comes before the beat is fetched, because a pointer taken earlier might no longer be valid
  // once the beats are redrawn.
  display_manager_->CommitPendingActions();
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!beat) return;
  RecordBeatChange(TEMPO, arg1, beat->tempo, display_manager_->SelectedMeasureIndex());
}

void MainWindow::on_beat_time_top_spinbox_valueChanged(int arg1) {
  if (!CanEditSelectedBeat()) return;
  display_manager_->CommitPendingActions();
  const int beat_idx = display_manager_->SelectedMeasureIndex();
  LogStep(QStringLiteral("Time signature top changed: value=%1 beat=%2").arg(arg1).arg(beat_idx));
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!beat) return;
  // A new top number regroups the beats into measures, so unlike key and tempo it is tried on a
  // copy first.
  const auto edit = [=](BeatsAnalyzer& beats) {
    beats.SetTimeSignatureTop(size_t(beat_idx), arg1);
  };
  if (!BeatEditStorable(edit, &strings_->GUI_TIME_SIGNATURE_REFUSED)) {
    // Runs with signals off, so resetting the box does not call this handler again.
    BeatSelected();  // the box shows the top the measure kept
    return;
  }
  // The old top comes from the analyzer, the same source BeatSelected fills the box from.
  RecordBeatChange(TIME_SIGNATURE_TOP, arg1, current_job_->beats_analyzer.TimeSignatureOfBeat(beat).first, beat_idx);
}

void MainWindow::on_beat_time_bottom_combobox_currentIndexChanged(int index) {
  if (!CanEditSelectedBeat()) return;
  display_manager_->CommitPendingActions();
  // An index of -1, a box without a current item, names no bottom number and records nothing.
  if (index < 0 || index >= static_cast<int>(time_signature_bottoms_.size())) return;
  const int value = time_signature_bottoms_[index];
  const int beat_idx = display_manager_->SelectedMeasureIndex();
  LogStep(QStringLiteral("Time signature bottom changed: index=%1 value=%2 beat=%3").arg(index).arg(value).arg(beat_idx));
  const Beat* beat = display_manager_->SelectedMeasureBeat();
  if (!beat) return;
  RecordBeatChange(TIME_SIGNATURE_BOTTOM, value, beat->time_signature_bottom, beat_idx);
  // A longer beat may rule out the finest grid steps.
  UpdateSmallestNoteCombo();
}
