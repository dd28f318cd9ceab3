#pragma once
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "editor/plots/PlotLayer.h"
#include "editor/scenes/PlotsScene.h"
#include "model/notes/SpectrogramArea.h"

class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QPropertyAnimation;
class NoteNames;
class TranscriptionJob;
struct Beat;
struct ColorMap;
struct Note;
struct Spectrogram;
struct Triplet;
struct UndoRedoAction;

namespace internal {

class BeatGraphicsItem;
class CandidateGraphicsItem;
class NoteGraphicsItem;
class PlaybackLineItem;

// Which beat markers are drawn at a zoom: zoomed out, beat lines closer than a few pixels
// would wash the spectrogram out and measure heads closer than a head's length merge into one
// band, so only every line_step-th measure line and every head_step-th measure head (counted
// from the first measure) is drawn, and the other beats' lines and heads only with room. A
// measure line is drawn only with its head, unless beat lines have room.
struct MarkerThinning {
  int line_step = 1;
  int head_step = 1;
  bool beat_lines = true;
  bool beat_heads = true;
};
MarkerThinning ThinMarkers(const std::vector<Beat>& beats, double pixels_per_second, double scale);

// The editor's main drawing surface: the plots scene and the bookkeeping of everything drawn
// in it, one item list per layer, the layer tables (z value, visibility, opacity), the drawing
// geometry and the note and measure selection. Lives on the GUI thread inside the
// DisplayManager; every operation takes the recursive mutex_, always after the display's
// mutex when both are held, and signals are emitted while it is held.
//
// Member names (one per member; names seen elsewhere for the same thing in brackets):
// max_pixels_per_cell_ (max_pixels_per_unit_), harmonic_x_/harmonic_y_ (mouse_x_/mouse_y_),
// spectrogram_shown_ (has_spectrogram_), first_key_bin_ (bin_offset_),
// note_opacity_note_mode_, note_opacity_measure_mode_, beat_opacity_measure_mode_,
// beat_opacity_note_mode_ (notes_opacity_*, beats_opacity_*), tile_pixmaps_ (tiles_),
// selection_box_items_ (selection_items_), playback_animation_ (line_animation_,
// playback_line_animation_), plot_layers_ (layer_ids_), triplet_action_
// (prepared_triplet_action_); emptying a list is RemoveItems (DeleteSceneItems,
// DeleteSceneTextItems).
class PlotsManager : public QObject {
  Q_OBJECT

 public:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // Both records are borrowed. The default spectrogram may still be unbuilt: only its
  // address is kept here.
  PlotsManager(const Spectrogram* default_spectrogram, const NoteNames* note_names);
  ~PlotsManager() override;
  PlotsManager(const PlotsManager&) = delete;
  PlotsManager& operator=(const PlotsManager&) = delete;

  // --- Job binding ---
  void SetJob(std::shared_ptr<TranscriptionJob> job);
  // Removes everything drawn, forgets the job and the shown spectrogram; keeps the tiles.
  void Clear();

  // --- Layers and modes ---
  // Gives an item the layer's opacity, visibility and z value; a candidate given with its
  // probability is visible only when that reaches the candidate threshold.
  void ApplyLayer(PlotLayer layer, QGraphicsItem* item, const float* probability = nullptr);
  void SetLayerVisible(PlotLayer layer, bool visible);
  void SetEditMode(EditMode mode);
  void SetCandidateThreshold(double threshold);

  // --- Coordinates (scene x along time, y downward with key 0 at the bottom) ---
  double TimeToX(double seconds);
  double XToTime(double x);
  double KeyToY(double key);
  double YToKey(double y);
  int YToKeyIndex(double y);
  int YToBin(double y);
  // Scene pixels per second of song time; 0 without a spectrogram's time step.
  double PixelsPerSecond() const;

  // --- Drawing ---
  // Cuts the spectrogram into colour-mapped tiles at one pixel per frame and bin and makes it
  // the shown one. All or nothing: running out of memory leaves the old tiles and geometry.
  void BuildSpectrogramTiles(const Spectrogram* spectrogram, const ColorMap* color_map);
  // The same with tiles made beforehand (MakeSpectrogramTileImages at TileFrames()), which
  // become the pixmaps without pixel work.
  void TakeSpectrogramTiles(const Spectrogram* spectrogram, std::vector<QImage> images);
  int TileFrames() const;
  // Stores the geometry and, while a spectrogram is shown, redraws every layer.
  void DrawPlots(int scene_height, int scene_width, int margin_before, int margin_after,
                 bool time_vertical);
  void SetMargins(int margin_before, int margin_after);
  void DrawBackground();
  void DrawNoteLines();
  void DrawNotes();
  void DrawCandidates();
  void OnRedrawNoteIdxs(std::set<size_t> note_idxs);
  void DrawBeats();
  void RepositionBeats(std::set<size_t> beat_idxs);
  void DrawMeasureHighlight();
  void DrawSelectionBoxes();
  // DrawSelectionBoxes while a spectrogram is shown.
  void RedrawSelectionBoxes();
  void PlaceHarmonicLines(double x, double y);
  void HideHarmonicLines();
  void AnimatePlaybackLine(qint64 start_ms, qint64 stop_ms, double playback_rate);
  void StopPlaybackLine();

  // --- Selection ---
  void ClearSelection();
  void SelectAll();
  void UpdateSelectedNotes();
  // Recomputes selected_triplets_ and triplet_action_ from the selected notes.
  void UpdateTripletState();
  // Stores the index of the beat that opens the selected measure (-1 none), unchecked.
  void SelectMeasure(int beat_index);
  // The selected beat of the job's list; null when none is selected or the index lies past
  // the end. Valid until the beat list changes.
  const Beat* SelectedMeasureBeat();

  // One undoable step that removes the given notes of the job's list (with the key
  // thresholds adapted), done at once.
  void DeleteNotes(const std::vector<Note*>& notes);

  std::string NoteName(const Note& note);
  // Removes the items of a plots list from the scene and deletes them.
  template <typename T>
  void RemoveItems(std::vector<T*>& items);
  // The scene lists items added since the last pass of the event loop until it has polished
  // them, and every removal of such an item searches that list: a redraw right after another
  // would take quadratic time over thousands of notes. This polishes them now.
  void PolishPendingItems();

  // Read by the DisplayManager, which holds its own mutex and then this one.
  const double max_pixels_per_cell_ = 9.0;
  PlotsScene scene_;
  SpectrogramAreaList selection_areas_;
  int scene_height_ = 0;
  EditMode edit_mode_ = EditMode::Notes;
  std::recursive_mutex mutex_;
  int selected_measure_ = -1;
  const NoteNames* note_names_;
  const double harmonic_line_length_ = 60.0;
  double harmonic_x_ = 0.0;
  double harmonic_y_ = 0.0;
  bool spectrogram_shown_ = false;
  const Spectrogram* spectrogram_ = nullptr;
  const Spectrogram* default_spectrogram_;
  double first_key_bin_ = 0.0;
  float candidate_threshold_ = 0.0f;
  const double note_opacity_note_mode_ = 1.0;
  const double note_opacity_measure_mode_ = 0.5;
  const double beat_opacity_measure_mode_ = 1.0;
  const double beat_opacity_note_mode_ = 0.5;
  int scene_width_ = 0;
  int scene_left_ = 0;
  int scene_right_ = 0;
  bool time_vertical_ = false;
  double pixels_per_bin_ = 1.0;
  double pixels_per_frame_ = 1.0;
  double ui_scale_ = 1.0;
  QPixmap candidate_pixmap_;
  std::vector<QPixmap> tile_pixmaps_;
  // How many times BuildSpectrogramTiles made tiles on the calling thread.
  int tiles_made_in_place_ = 0;
  std::vector<QGraphicsRectItem*> background_items_;
  std::vector<QGraphicsRectItem*> margin_items_;
  std::vector<QGraphicsPixmapItem*> tile_items_;
  std::vector<QGraphicsLineItem*> note_line_items_;
  std::vector<QGraphicsLineItem*> harmonic_line_items_;
  std::vector<BeatGraphicsItem*> beat_items_;
  std::vector<QGraphicsRectItem*> measure_highlight_items_;
  std::vector<CandidateGraphicsItem*> candidate_items_;
  std::vector<NoteGraphicsItem*> note_items_;
  std::vector<PlaybackLineItem*> playback_line_items_;
  std::vector<QGraphicsRectItem*> selection_box_items_;
  QPropertyAnimation* playback_animation_ = nullptr;
  std::vector<PlotLayer> plot_layers_;
  std::map<PlotLayer, int> layer_z_;
  std::map<PlotLayer, bool> layer_visible_;
  std::map<PlotLayer, double> layer_opacity_;
  std::vector<Note*> selected_notes_;
  std::set<std::shared_ptr<Triplet>> selected_triplets_;
  std::shared_ptr<UndoRedoAction> triplet_action_;
  std::shared_ptr<TranscriptionJob> job_;

 signals:
  void SelectionChanged();
  void BeatSelected();
  void LogStep(QString message);

 private:
  NoteGraphicsItem* MakeNoteItem(const Note& note);
  void MakeCandidateItem(const Note& candidate);
  // candidate_pixmap_ at the given size, scaled once per size and shared by every candidate.
  const QPixmap& CandidatePixmap(int width, int height);
  // The job, when one is set that is not cancelled.
  TranscriptionJob* LiveJob() const;

  QPixmap scaled_candidate_pixmap_;
};

}  // namespace internal

#include "editor/items/SceneItemLists.h"

template <typename T>
void internal::PlotsManager::RemoveItems(std::vector<T*>& items) {
  if (!items.empty()) PolishPendingItems();
  ::RemoveItems(items, scene_);
}
