// Construction, teardown and job binding of the editor's controller.
#include "editor/display/DisplayManager.h"

#include <QSpacerItem>
#include <QWidget>

#include "editor/display/ScrollAnimation.h"
#include "editor/items/BeatNumberGraphicsItem.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"
#include "model/job/TranscriptionJob.h"

DisplayManager::DisplayManager(PlotsGraphicsView* plots_view, SideGraphicsView* below_view,
                               SideGraphicsView* beside_view, QSpacerItem* spacer,
                               LanguageStrings* strings, const NoteNames* note_names)
    : QObject(nullptr),
      keyboard_(note_names),
      // Only the address of the default record is taken here; it is built right after.
      plots_manager_(&default_spectrogram_, note_names),
      plots_view_(plots_view),
      below_view_(below_view),
      beside_view_(beside_view),
      spacer_(spacer),
      strings_(strings) {
  plots_view_->setScene(&plots_manager_.scene_);
  AddRainbowColorMap(color_maps_);
  AddBlueColorMap(color_maps_);
  AddGreenColorMap(color_maps_);
  AddOrangeColorMap(color_maps_);
  // The side views get their scenes from SetTimeVertical, which the window calls next.
  beside_view_->hide();
  below_view_->hide();

  // Layout and side-view centring run from the event loop, after the resize or scroll that
  // caused them has been handled.
  connect(plots_view_, &PlotsGraphicsView::Scrolled, this, &DisplayManager::SyncSideViews,
          Qt::QueuedConnection);
  connect(plots_view_, &PlotsGraphicsView::Resized, this, &DisplayManager::UpdateLayout,
          Qt::QueuedConnection);
  connect(plots_view_, &PlotsGraphicsView::Zoom, this, &DisplayManager::ZoomAtWheel);
  connect(plots_view_, &PlotsGraphicsView::EscapePressed, this, &DisplayManager::OnEscape);
  PlotsScene* plots = &plots_manager_.scene_;
  connect(plots, &SideScene::MouseDown, this, &DisplayManager::OnPlotsMouseDown);
  connect(plots, &SideScene::MouseMove, this, &DisplayManager::OnPlotsMouseMove);
  connect(plots, &SideScene::MouseUp, this, &DisplayManager::OnPlotsMouseUp);
  connect(plots, &PlotsScene::MouseLeftScene, this, &DisplayManager::OnMouseLeftScene);
  connect(&plots_manager_, &internal::PlotsManager::BeatSelected, this,
          &DisplayManager::BeatSelected);
  connect(&plots_manager_, &internal::PlotsManager::SelectionChanged, this,
          &DisplayManager::SelectionChanged);
  connect(&plots_manager_, &internal::PlotsManager::LogStep, this, &DisplayManager::LogStep);
  SideScene* keys = &keyboard_.scene_;
  connect(keys, &SideScene::MouseDown, this, &DisplayManager::OnKeyboardMouseDown);
  connect(keys, &SideScene::MouseMove, this,
          [this](double x, double y, Qt::KeyboardModifiers) { OnKeyboardMouseMove(x, y); });
  connect(keys, &SideScene::MouseUp, this, &DisplayManager::OnKeyboardMouseUp);
  SideScene* ruler = &timeline_.scene_;
  connect(ruler, &SideScene::MouseDown, this, &DisplayManager::OnTimelineMouseDown);
  connect(ruler, &SideScene::MouseMove, this,
          [this](double x, double y, Qt::KeyboardModifiers) { OnTimelineMouseMove(x, y); });
  connect(ruler, &SideScene::MouseUp, this, &DisplayManager::OnTimelineMouseUp);
  plots_view_->show();

  default_spectrogram_.Init(0.0, 0.0, 4.0);
  CloseJob();
}

DisplayManager::~DisplayManager() {
  disconnect(this, nullptr, nullptr, nullptr);
  disconnect(&plots_manager_.scene_, nullptr, nullptr, nullptr);
  disconnect(&keyboard_.scene_, nullptr, nullptr, nullptr);
  disconnect(&timeline_.scene_, nullptr, nullptr, nullptr);
  DisconnectJob();
  // The animation calls back into this object at every step: it must die with it.
  delete scroll_animation_;
  scroll_animation_ = nullptr;
  // The note menu belongs to whoever filled the hook, which may already be gone: not closed
  // from here.
}

void DisplayManager::DisconnectJob() {
  if (!job_) return;
  disconnect(&job_->note_data, nullptr, this, nullptr);
  disconnect(&job_->beats_analyzer, nullptr, this, nullptr);
}

std::shared_ptr<TranscriptionJob> DisplayManager::Job() {
  Lock lock(mutex_);
  return job_;
}

void DisplayManager::SetJob(std::shared_ptr<TranscriptionJob> job) {
  Lock lock(mutex_);
  if (!job) {
    // Nothing to show: the same as closing the shown job.
    CloseJob();
    return;
  }
  if (job_ != job) {
    DisconnectJob();
    // Pending edits and gesture state belong to the old job: never finish them on this one.
    DropPendingEdits();
  }
  job_ = job;
  const auto unique = Qt::UniqueConnection;
  connect(&job_->note_data, &NoteData::NotesModified, this, &DisplayManager::OnNotesModified, unique);
  connect(&job_->beats_analyzer, &BeatsAnalyzer::RedrawBeats, this, &DisplayManager::OnRedrawBeats,
          unique);
  connect(&job_->beats_analyzer, &BeatsAnalyzer::RepositionBeats, this,
          &DisplayManager::OnRepositionBeats, unique);
  plots_manager_.SetJob(job_);
}

void DisplayManager::CloseJob() {
  Lock lock(mutex_);
  CloseNoteMenu();
  timeline_.active_ = false;
  ClearSideScene(timeline_);
  plots_manager_.Clear();
  plots_manager_.SelectMeasure(-1);
  // Edits begun on the closed job cannot be recorded anywhere else.
  DropPendingEdits();
  if (job_) DisconnectJob();
  job_.reset();
  shown_spectrogram_ = nullptr;
  press_x_ = -1;
  press_y_ = -1;
  bin_count_ = default_spectrogram_.bin_count;
  frame_count_ = default_spectrogram_.frame_count;
  SetKeyboardSpectrogram(keyboard_, default_spectrogram_);
  UpdateLayout();
}

void DisplayManager::ClearSideScene(TimelineSide& timeline) {
  timeline.ParkLabels(0, timeline.time_labels_.size());
  RemoveItems(timeline.tick_lines_, timeline.scene_);
  RemoveItems(timeline.ruler_background_, timeline.scene_);
  RemoveItems(timeline.measure_numbers_, timeline.scene_);
  timeline.scene_.clear();
}

const std::vector<ColorMap>& DisplayManager::ColorMaps() {
  Lock lock(mutex_);
  return color_maps_;
}

void DisplayManager::CloseNoteMenu() {
  if (note_menu_.close) note_menu_.close();
}

void DisplayManager::OnEscape() {
  Lock lock(mutex_);
  // One thing per press, the most recent first: the open menu, then a paste still following
  // the mouse, then the selection.
  if (note_menu_.is_open && note_menu_.is_open()) {
    CloseNoteMenu();
    emit LogStep(QStringLiteral("Escape: note menu closed"));
    return;
  }
  if (IsPastePending()) {
    CancelPaste();
    emit LogStep(QStringLiteral("Escape: paste cancelled"));
    return;
  }
  if (!job_ || (!HasSelectionBox() && SelectedNotes().empty())) return;
  // Tells the window through SelectionChanged.
  plots_manager_.ClearSelection();
  emit LogStep(QStringLiteral("Escape: selection cleared"));
}
