#pragma once
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "editor/colors/ColorMap.h"
#include "editor/display/SideRecords.h"
#include "editor/plots/PlotLayer.h"
#include "editor/plots/PlotsManager.h"
#include "model/job/Spectrogram.h"
#include "model/notes/Note.h"

class LanguageStrings;
class NoteNames;
class PlotsGraphicsView;
class QSpacerItem;
class QWidget;
class ScrollAnimation;
class SideGraphicsView;
class TranscriptionJob;
struct Beat;
struct UndoRedoAction;

// The visible part of the plots scene: scene x of the left and right edges, and key-axis
// positions (height above the scene's bottom edge) of the lower and upper edges.
struct VisibleBounds {
  double left = 0.0;
  double right = 0.0;
  double low = 0.0;
  double high = 0.0;
};

// The note menu is a widget of the dialogs, which the editor cannot reach: whoever makes the
// window fills these in. `open` shows a menu for a note of the job's list (the pointer is
// valid only during the call) with its title and the screen point of its top-left corner;
// `close` closes and deletes the open menu; `is_open` tells whether one is open; `refresh`
// shows the open menu's note again after the job's notes changed (undo, redo).
struct NoteMenuHook {
  std::function<void(const Note* note, const QString& title, std::shared_ptr<TranscriptionJob> job,
                     double ui_scale, const QPoint& screen_position)>
      open;
  std::function<void()> close;
  std::function<bool()> is_open;
  std::function<void()> refresh;
};

// The editor's controller, one per window, held by std::shared_ptr. It owns the keyboard and
// timeline side scenes, the plots manager with the plots scene, the colour maps, the shown
// job, the zoom and orientation, the mouse gesture under way and the edits it keeps pending.
// Everything runs on the GUI thread; the recursive mutex_ guards every member and is taken
// before the plots manager's and the keyboard's. Playback reaches it only through the three
// OnPlayback* functions, connected queued by the window to the playback engine's signals;
// PlayNoteSignal asks the window to sound a key. The code is split by concern over the
// DisplayManager*.cpp files.
//
// Member names (one per member; names seen elsewhere for the same thing in brackets):
// keyboard_ (keyboard_scene_), timeline_ (timeline_scene_), plots_manager_ (plots_),
// below_view_ (bottom_view_), beside_view_ (left_view_), spacer_ (bottom_spacer_),
// default_spectrogram_ (spectrogram_), time_extent_px_ (scene_width_), key_extent_px_
// (scene_height_), show_keyboard_ (keyboard_visible_), show_timeline_ (timeline_visible_),
// press_x_/press_y_ (mouse_down_x_/mouse_down_y_), pressed_button_ (mouse_down_button_),
// had_selection_box_ (had_selection_at_press_), beat_dragged_ (edited_during_drag_),
// drag_later_beats_ (drag_beat_with_later_), beat_min_time_/beat_max_time_
// (drag_beat_min_time_/drag_beat_max_time_), beat_anchor_before_/beat_anchor_after_
// (drag_beat_anchors_), moved_beats_ (drag_beat_set_), beat_notes_ (drag_beat_notes_),
// drag_edge_ (mouse_down_edge_), press_modifiers_ (mouse_down_modifiers_),
// drag_threshold_px_ (drag_tolerance_px_), click_limit_px_ (click_tolerance_px_),
// pending_edge_drag_ (pending_note_edge_), moved_notes_ (moved_note_indices_),
// drag_key_/drag_grid_index_ (move_origin_key_/move_origin_grid_), paste_grid_index_
// (paste_grid_), timeline_margin_px_ (timeline_extra_margin_). pixels_per_frame_ and
// pixels_per_bin_ hold the densities of the last layout.
class DisplayManager : public QObject {
  Q_OBJECT

 public:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // All borrowed; each must outlive the controller. The views must not be null.
  DisplayManager(PlotsGraphicsView* plots_view, SideGraphicsView* below_view,
                 SideGraphicsView* beside_view, QSpacerItem* spacer, LanguageStrings* strings,
                 const NoteNames* note_names);
  ~DisplayManager() override;
  DisplayManager(const DisplayManager&) = delete;
  DisplayManager& operator=(const DisplayManager&) = delete;

  // --- Job binding (DisplayManager.cpp) ---
  void SetJob(std::shared_ptr<TranscriptionJob> job);
  // Back to the state after construction; zoom, orientation, scale, maps, layer tables, edit
  // mode, clipboard and settings carry over. Closing twice gives the same state as once.
  void CloseJob();
  void ClearSideScene(TimelineSide& timeline);
  const std::vector<ColorMap>& ColorMaps();
  void CloseNoteMenu();
  // Escape: closes the note menu, or else cancels the pending paste, or else clears the
  // selection; one of them per call.
  void OnEscape();

  // --- Pending edits and note commands (DisplayManagerEdits.cpp) ---
  // Finishes the pending edits and records each as one step on the job's undo queue (a
  // tapping edit is dropped); true when anything was pending. Nothing happens while no
  // spectrogram is shown. Ends the press's drag state either way.
  bool CommitPendingActions();
  void CopySelectedNotes();
  // Adds the clipboard's notes at the mouse's time (the middle of the view when the mouse is
  // outside it) as a pending paste that follows the mouse until the next commit.
  void PasteNotes();
  void CancelPaste();
  bool IsPastePending() const { return pending_paste_ != nullptr; }
  void DeleteSelectedNotes();
  // Gives every unlocked selected note an automatic stop (to the next onset).
  void AutosetSelectedNoteStops();
  // One step of a pending paste following the mouse to scene x.
  void FollowPaste(double x);

  // --- Live drags (DisplayManagerDrags.cpp); the caller holds mutex_ ---
  // Takes the beat-drag parameters of the pressed beat, at the drag's first move.
  void StartBeatDrag();
  // One step of the drag towards scene x; the beats stop where a project file could no
  // longer store them.
  void DragBeats(double x);
  // The drag time nearest `wanted`, from the dragged beat's present time towards it, whose
  // beats a project file stores (the present time where none further is).
  double StorableDragTime(double wanted);
  void DragNotes(double x, double y);
  void DragNoteEdge(double x, double y);
  std::shared_ptr<TranscriptionJob> Job();

  // --- Layout, zoom and orientation (DisplayManagerLayout.cpp) ---
  void UpdateLayout();
  void SyncSideViews();
  double FitAlongWidth() const;
  double FitAlongHeight() const;
  void SetHorizontalZoom(double fraction);
  void SetVerticalZoom(double fraction);
  void SetTimeVertical(bool time_vertical);
  bool IsTimeVertical();
  void SetUiScale(double scale);
  VisibleBounds& VisibleSceneRect(VisibleBounds& bounds);
  void CenterOn(double key_position, double x);
  // Moves a view (time horizontal) that stops less than a beat head's thickness below the top
  // of the key axis up to it, so the heads never show cut; runs wherever the side views follow.
  void KeepBeatHeadsWhole();
  void CenterOnTime(double seconds);
  // Centres the view on a key position (as VisibleBounds::low and high count them), the time
  // axis kept where it is.
  void CenterOnKey(double key_position);
  double ZoomFractionForPixels(double pixels_per_unit, bool along_height);

  // --- Where a song's view begins (DisplayManagerFirstView.cpp) ---
  // The first view of a song: its start at the left edge, after half a measure number's
  // width so that the number of a measure opening at the start shows whole; key 44 mid-height.
  void ShowSongStart();
  // The time at the view's start (its left edge, or top with time vertical), and the view
  // moved along the time axis to begin at a time, the keys kept; a time at or before the
  // song's start begins the view as the first view does.
  double TimeAtViewStart();
  void BeginViewAt(double seconds);
  // Pixels along the key axis that the view shows; scene positions of a key's lower and upper
  // edge on that axis, as VisibleBounds::low and high count them.
  int KeyAxisPixels() const;
  double KeyLowerEdge(int key);
  double KeyUpperEdge(int key);
  // Pixels per spectrogram bin along the key axis now.
  double PixelsPerBin() const { return pixels_per_bin_; }

  // --- Spectrograms (DisplayManagerSpectrogram.cpp) ---
  // Shows a spectrogram of the job in a colour map; both must stay alive while shown. Running
  // out of memory is reported through Message and leaves the old picture. `made_tiles`, when
  // given, are this pair's tiles made beforehand off the GUI thread (MakeSpectrogramTileImages
  // at TileFrames()), taken instead of making them here.
  void SetSpectrogram(const Spectrogram* spectrogram, const ColorMap* color_map,
                      std::vector<QImage>* made_tiles = nullptr);
  int TileFrames() const { return plots_manager_.TileFrames(); }
  void SetKeyboardSpectrogram(KeyboardSide& keyboard, const Spectrogram& spectrogram);

  // --- Layers and modes (DisplayManagerLayers.cpp) ---
  void SetLayerVisible(PlotLayer layer, bool visible);
  void SetLayerOpacity(PlotLayer layer, double opacity);
  void SetEditMode(EditMode mode);
  void SetCandidateThreshold(double threshold);

  // --- Side scenes (DisplayManagerKeyboard.cpp, DisplayManagerTimeline.cpp) ---
  void DrawKeyboard(KeyboardSide& keyboard, int length_px, bool time_vertical);
  void DrawTimeline(TimelineSide& timeline, int length_px, int margin_before_px,
                    int margin_after_px, bool time_horizontal,
                    std::shared_ptr<TranscriptionJob> job, double px_per_second);
  // DrawTimeline with the geometry of the last draw.
  void RedrawTimeline(TimelineSide& timeline, std::shared_ptr<TranscriptionJob> job);
  // Draws the ruler's ticks and labels again when the timeline view has moved past the span
  // they cover. Called wherever the side views are positioned.
  void FollowTimelineView(TimelineSide& timeline);
  // The ticks and labels of the steps that reach into scene x from_x .. to_x, replacing
  // those drawn before.
  void DrawTimelineTicks(TimelineSide& timeline, double from_x, double to_x);
  // Appends the step tick, its nine fine ticks and its two labels of step n (0 at the whole
  // second at or before the start).
  void AddTimelineStep(TimelineSide& timeline, int64_t n, std::vector<QGraphicsLineItem*>& ticks,
                       std::vector<QGraphicsTextItem*>& labels);
  // Scene x range the timeline view shows, widened by its width on either side.
  std::pair<double, double> TimelineSpanToDraw();
  // Lights a key for 900 ms and asks for it to be sounded.
  void PlayKey(int key_idx);
  // The key a keyboard click at (x, y) of the keyboard scene hits: in front of the black keys
  // only white keys count.
  int KeyboardKeyAt(double x, double y);

  // --- Selection and triplets (DisplayManagerSelection.cpp) ---
  // Stretches the newest selection box from the press point to (x, y) of the plots scene,
  // once the pointer has moved the drag tolerance from the press.
  void UpdateSelectionBox(double x, double y);
  void SelectAll();
  // Valid while the caller holds the display and makes no note edit.
  const std::vector<Note*>& SelectedNotes();
  const SpectrogramAreaList& SelectionAreas();
  bool HasSelectionBox();
  bool SelectionHasTriplets();
  bool HasPreparedTripletAction();
  // The two halves of the triplet toggle, each one undo step; ToggleTriplets runs the one
  // that applies, after committing pending edits.
  void ClearSelectedTriplets();
  void MakeSelectedTriplet();
  void ToggleTriplets();

  // --- Mouse (DisplayManagerPlotsMouse.cpp, DisplayManagerMouse.cpp) ---
  void OnPlotsMouseDown(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void OnPlotsMouseMove(double x, double y, Qt::KeyboardModifiers modifiers);
  void OnPlotsMouseUp(double x, double y, Qt::MouseButton button);
  void OnMouseLeftScene();
  // Hit tests of the plots; the caller holds mutex_. A beat only in measure mode, a note
  // (as its index in the job's note list, kNoNote for none) only in note mode. Without
  // `whole_note` only a note's first and last grid steps count (any step of a triplet note).
  const Beat* BeatAt(double x, double y);
  size_t NoteAt(double x, double y, bool whole_note);
  // Whether x lies on the note's start or stop edge zone; `edge` gets -1, 1 or 0.
  bool NoteEdgeAt(double x, size_t note_index, int* edge);
  // Emits DisplayCoords for a scene point and, unless one flag is set, moves the harmonic
  // guide lines there.
  void UpdateMouseCoords(double x, double y, bool frequency_only, bool time_only);
  void OnKeyboardMouseDown(double x, double y, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers);
  void OnKeyboardMouseMove(double x, double y);
  void OnKeyboardMouseUp(double x, double y, Qt::MouseButton button);
  void OnTimelineMouseDown(double x, double y, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers);
  void OnTimelineMouseMove(double x, double y);
  void OnTimelineMouseUp(double x, double y, Qt::MouseButton button);

  // --- Playback and the job's models (DisplayManagerFollow.cpp) ---
  // heard_at_ns: when the engine took the position (steady clock, ns since its epoch);
  // negative: now.
  void OnPlaybackPosition(qlonglong position_ms, qlonglong stop_time_ms, double playback_rate,
                          qint64 heard_at_ns = -1);
  void OnPlaybackPaused();
  void OnPlaybackStopped();
  // Lights exactly the keys of the given notes (the caller holds the display mutex).
  void HighlightKeys(KeyboardSide& keyboard, const std::vector<const Note*>& notes);
  // The time range of a playback region: 2 the selection when there is one, otherwise (and
  // for 0 and 1) the part of the song in view. Seconds; the window clamps them to the song.
  void PlaybackRange(int region, double& start, double& stop);

  // --- Beat tapping (DisplayManagerTapping.cpp) ---
  // Opens a tapping run of an editable job at the downbeat of the selected beat's measure,
  // or, while the song plays (`at_playback_line`), of the measure under the playback line;
  // drops any open run.
  void StartTapDownbeats(bool at_playback_line);
  // The time of the open run's last beat, where its next tapped measure begins (before the
  // first tap, the beat the run starts at); negative without a run.
  double TapRunLastBeatTime();
  // Whether the open run has song left to tap in before `song_stop`: at least one beat of its
  // first measure and at least `shortest_play` seconds (the least the engine plays); false
  // without a run.
  bool TapRunFitsBefore(double song_stop, double shortest_play);
  // One tap at the playback time `pressed_ago` seconds before now (the key that made it
  // reached the window that late): closes a measure of evenly spaced beats.
  void Tap(double pressed_ago = 0.0);
  // Abandons the run; the job is unchanged.
  void StopBeatTapping();
  bool IsTapping() const;
  // The window starts, resumes or pauses the song during an open run without taps: from the
  // run's start (`from_run_start`, the first tap then closes the measure from there) or not
  // (the first tap then starts the run at the measure it closes). Playing while the song
  // plays or is paused (`replaces_output`), the stop report of the output it replaces, which
  // comes before the first position of the new playback, leaves the run open; after taps
  // that stop records the run, as any stop does.
  void ExpectTapPlayback(bool from_run_start, bool replaces_output = false);
  // The same for a play from `start_time`, which counts as from the run's start when it lies
  // at that beat or after the beat before it.
  void ExpectTapPlaybackFrom(double start_time, bool replaces_output);

  void OnNotesReady();
  // After the pitch names changed (the do_re_mi preference): relabels keys, beats and notes.
  void RefreshAfterPreferences();
  void OnNotesModified();

  // --- Beats and the measure selection (DisplayManagerBeats.cpp) ---
  // Margins (kept while a beat is held), markers, highlight and the ruler.
  void RedrawBeats();
  // After a structural beat edit or undo: pulls a selection past the end back to the last
  // beat, redraws the beats and emits BeatSelected.
  void OnRedrawBeats();
  // After a beat move: moves the moved markers, their neighbour and the ruler's numbers.
  void OnRepositionBeats(std::set<size_t> beat_idxs);
  // The beat that opens the selected measure, or null (none, or past the end of the list).
  const Beat* SelectedMeasureBeat();
  // The stored selection, unchecked: -1 for none, and possibly past the end of the list.
  int SelectedMeasureIndex();

  // Members, in the order of construction; the window sets the first three directly.
  int playback_line_offset_ms_ = 0;
  bool show_playback_line_ = false;
  bool move_selected_notes_ = false;
  KeyboardSide keyboard_;
  TimelineSide timeline_;
  internal::PlotsManager plots_manager_;
  PlotsGraphicsView* const plots_view_;
  SideGraphicsView* const below_view_;
  SideGraphicsView* const beside_view_;
  QSpacerItem* const spacer_;
  Spectrogram default_spectrogram_;
  EditMode edit_mode_ = EditMode::Notes;
  const Spectrogram* shown_spectrogram_ = nullptr;
  LanguageStrings* const strings_;
  std::recursive_mutex mutex_;
  bool time_vertical_ = false;
  double time_zoom_ = 0.0;
  double key_zoom_ = 0.0;
  int frame_count_ = 1;
  int bin_count_ = 352;
  double pixels_per_frame_ = 1.0;
  double pixels_per_bin_ = 1.0;
  double time_extent_px_ = 0.0;
  double key_extent_px_ = 0.0;
  std::vector<ColorMap> color_maps_;
  bool show_keyboard_ = true;
  bool show_timeline_ = true;
  std::shared_ptr<TranscriptionJob> job_;
  int press_x_ = -1;
  int press_y_ = -1;
  Qt::MouseButton pressed_button_ = Qt::NoButton;
  NoteMenuHook note_menu_;
  bool had_selection_box_ = false;
  bool beat_dragged_ = false;
  const Beat* mouse_down_beat_ = nullptr;
  uint64_t drag_beat_index_ = 0;
  bool drag_later_beats_ = false;
  double beat_min_time_ = 0.0;
  double beat_max_time_ = 0.0;
  // The beats could be stored when the drag began: it keeps them so.
  bool drag_keeps_storable_ = false;
  double beat_anchor_before_ = 0.0;
  double beat_anchor_after_ = 0.0;
  std::set<uint64_t> moved_beats_;
  std::set<uint64_t> beat_notes_;
  // Notes are held by their index in the job's note list (kNoNote for none): undo replaces
  // the list, so a pointer into it would not survive.
  static constexpr size_t kNoNote = static_cast<size_t>(-1);
  size_t mouse_down_for_edge_ = kNoNote;
  size_t mouse_down_for_move_ = kNoNote;
  int drag_edge_ = 0;
  double edge_min_time_ = 0.0;
  double edge_max_time_ = 0.0;
  int press_modifiers_ = 0;
  bool drag_started_ = false;
  const int drag_threshold_px_ = 10;
  const int click_limit_px_ = 15;
  double ui_scale_ = 1.0;
  Qt::MouseButton select_button_ = Qt::RightButton;
  Qt::MouseButton edge_button_ = Qt::LeftButton;
  Qt::MouseButton move_button_ = Qt::LeftButton;
  Qt::MouseButton add_button_ = Qt::LeftButton;
  Qt::MouseButton menu_button_ = Qt::RightButton;
  std::shared_ptr<UndoRedoAction> pending_beat_move_;
  std::shared_ptr<UndoRedoAction> pending_edge_drag_;
  std::shared_ptr<UndoRedoAction> pending_note_move_;
  std::shared_ptr<UndoRedoAction> pending_paste_;
  std::shared_ptr<UndoRedoAction> pending_tapping_;
  int tap_count_ = 0;
  int tap_beats_per_measure_ = 0;
  // The job a tapping run belongs to: it is never extended or recorded in another.
  std::weak_ptr<TranscriptionJob> tapping_job_;
  // Set by ExpectTapPlayback for a replaced output until the next stop or position report.
  bool tap_restart_pending_ = false;
  // The open run's first tap closes the measure from the run's start: unless the window
  // plays the song from elsewhere, or it played from elsewhere when the run was armed.
  bool tap_joins_start_ = true;
  // The last playback report (position heard, rate, when it was taken on the steady clock:
  // by the engine, or else its arrival); -1 while not playing.
  qint64 heard_position_ms_ = -1;
  double heard_rate_ = 1.0;
  qint64 heard_at_ns_ = 0;
  bool heard_taken_by_engine_ = false;
  std::set<uint64_t> moved_notes_;
  int drag_key_ = 0;
  int drag_grid_index_ = 0;
  std::vector<Note> clipboard_;
  int paste_grid_index_ = -1;
  ScrollAnimation* scroll_animation_ = nullptr;
  const int timeline_margin_px_ = 100;
  // While a wheel zoom is answered: the viewport point whose time and key stay under it.
  QPoint zoom_anchor_;
  bool zoom_anchor_active_ = false;

 signals:
  void LogStep(QString message);
  void PlayNoteSignal(int key_idx);
  void DisplayCoords(double frequency, double time_value, int closest_key_idx, bool time_only,
                     bool frequency_only);
  void SelectionChanged();
  void Message(std::string message, bool is_fatal_error = false);
  void BeatSelected();
  void Zoom(int x_degree_eighths, int y_degree_eighths);
  void StoppedBeatTapping();
  // A stopped run's taps were not kept: a project file could not store its beats.
  void TapRunNotKept();

 private:
  // Pixels the first view shows before the song's start.
  int SongStartLead() const;
  // Plots margins in scene pixels before and after the song, from the job's beats.
  std::pair<int, int> PlotMargins();
  void StopScrollAnimation();
  // Zooms the time axis (or the key axis) to the fraction, keeping the time and key in the
  // middle of the view (under the wheel, for a wheel zoom) where they are.
  void SetAxisZoom(bool time_axis, double fraction);
  // A Ctrl+wheel step over the plots: emits Zoom with the point under the pointer kept.
  void ZoomAtWheel(int x_degree_eighths, int y_degree_eighths);
  // The cursor over a point of the plots while no button is down.
  Qt::CursorShape HoverCursor(double x, double y);
  // The song time of a tap: the engine's last report carried on from when it was taken; for a
  // report without that time, the moving playback line, else the report carried on.
  double TapTime();
  // The open run's beats become the job's up to the downbeat of the measure holding `start`;
  // its measures are tapped in the time signature there.
  void StartTapRunAt(const Beat* start);
  // Widens or narrows the spacer so that the view below the plots begins where they begin.
  void AlignBelowView();
  // Drops the job's connections to this display (the job may outlive the binding).
  void DisconnectJob();
  // Forgets every pending edit and the press's drag state without recording anything.
  void DropPendingEdits();
  // The selected notes as indices into the job's note list.
  std::set<size_t> SelectedNoteIndices();
};
