// Showing a spectrogram: tiles in the chosen colour map, the keyboard's key geometry, and the
// first view of the song.
#include <QGraphicsView>
#include <new>

#include "app/language/LanguageStrings.h"
#include "editor/display/DisplayManager.h"
#include "editor/items/BeatMarkerStyle.h"
#include "editor/views/PlotsGraphicsView.h"

void DisplayManager::SetSpectrogram(const Spectrogram* spectrogram, const ColorMap* color_map,
                                    std::vector<QImage>* made_tiles) {
  Lock lock(mutex_);
  if (!job_ || !spectrogram || !color_map) return;
  const Spectrogram* old_spectrogram = shown_spectrogram_;
  const int old_bins = bin_count_, old_frames = frame_count_;
  // Pixmaps are shared, so keeping the old tiles for a fallback costs nothing.
  const std::vector<QPixmap> old_tiles = plots_manager_.tile_pixmaps_;
  const Spectrogram* old_plots_spectrogram = plots_manager_.spectrogram_;
  const bool old_shown = plots_manager_.spectrogram_shown_;
  try {
    // The tiles are built before anything else changes, so a failure leaves the old picture.
    if (made_tiles) {
      plots_manager_.TakeSpectrogramTiles(spectrogram, std::move(*made_tiles));
    } else {
      plots_manager_.BuildSpectrogramTiles(spectrogram, color_map);
    }
    shown_spectrogram_ = spectrogram;
    bin_count_ = spectrogram->bin_count;
    frame_count_ = std::max(1, spectrogram->frame_count);
    SetKeyboardSpectrogram(keyboard_, *spectrogram);
    ClearSideScene(timeline_);
    timeline_.active_ = true;
    UpdateLayout();
    if (!old_spectrogram) ShowSongStart();
  } catch (const std::bad_alloc&) {
    shown_spectrogram_ = old_spectrogram;
    bin_count_ = old_bins;
    frame_count_ = old_frames;
    // Back to the old picture as a whole, not a mixture of old and new.
    {
      internal::PlotsManager::Lock plots(plots_manager_.mutex_);
      plots_manager_.tile_pixmaps_ = old_tiles;
      plots_manager_.spectrogram_ = old_plots_spectrogram;
      plots_manager_.spectrogram_shown_ = old_shown;
    }
    SetKeyboardSpectrogram(keyboard_, old_spectrogram ? *old_spectrogram : default_spectrogram_);
    timeline_.active_ = old_spectrogram != nullptr;
    try {
      UpdateLayout();
    } catch (const std::bad_alloc&) {
      // Still no memory: the layers that could not be redrawn stay empty until the next layout.
    }
    emit Message(strings_ ? strings_->OUT_OF_MEMORY : std::string(), false);
  }
}

void DisplayManager::SetKeyboardSpectrogram(KeyboardSide& keyboard, const Spectrogram& spectrogram) {
  std::lock_guard<std::recursive_mutex> keys(keyboard.mutex_);
  keyboard.a0_centre_ = spectrogram.a0_position;
  keyboard.c8_centre_ = spectrogram.c8_position;
  keyboard.has_geometry_ = true;
}
