#pragma once
// The spectrogram tiles of a choice made in the window (another colour map or channel), made
// on a worker thread of their own over the job's threads while the window goes on showing the
// old ones: a long song's tiles take a second or more. Only the last choice asked arrives; one
// asked before it, or before Forget, is stopped where it is and dropped. GUI thread, except
// where said.
#include <QImage>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "editor/colors/ColorMap.h"
#include "engine/workers/OrderedHandOff.h"

struct Spectrogram;
class TranscriptionJob;

class ChoiceTiles : public QObject {
  Q_OBJECT
 public:
  // Makes the tiles as MakeSpectrogramTileImages does; runs on the worker thread.
  using Maker = std::function<std::vector<QImage>(const Spectrogram& spectrogram, const ColorMap& map,
                                                  int tile_frames, int thread_count,
                                                  const std::function<bool()>& stopped)>;
  // The last choice's tiles as they arrive, or null where memory ran out for them.
  using Arrival = std::function<void(const std::shared_ptr<TranscriptionJob>& job, const Spectrogram* spectrogram,
                                     const ColorMap* map, std::vector<QImage>* tiles)>;

  // `tile_frames` as the display cuts its tiles (DisplayManager::TileFrames).
  ChoiceTiles(int tile_frames, Arrival arrival);
  // Stops the tiles being made and waits for the worker; none arrive after it.
  ~ChoiceTiles() override;

  // Asks for the tiles of the job's spectrogram in `map` (which stays alive while the window
  // does; the worker reads a copy). The job is held until they are made, so its spectrogram
  // lives as long. False when no worker thread could be had: the caller makes them itself.
  bool Ask(std::shared_ptr<TranscriptionJob> job, const Spectrogram* spectrogram, const ColorMap* map,
           int thread_count);
  // What was asked is no longer wanted: another picture was shown, or the job closed.
  void Forget();
  // True from an Ask until its tiles have arrived (or it was forgotten).
  bool Waiting() const { return waiting_; }

  // For tests, before the first Ask: replaces the tile making.
  void SetMakerForTesting(Maker maker) { maker_ = std::move(maker); }

 private:
  struct Request {
    std::shared_ptr<TranscriptionJob> job;
    const Spectrogram* spectrogram = nullptr;
    const ColorMap* map = nullptr;
    std::shared_ptr<const ColorMap> map_copy;
    int thread_count = 1;
    uint64_t number = 0;
  };

  void Work();  // the worker thread's loop
  void Arrive(Request& request, std::vector<QImage>* tiles);

  const int tile_frames_;
  const Arrival arrival_;
  Maker maker_;
  bool waiting_ = false;
  // The number of the last Ask or Forget; a request whose number differs is stale.
  std::atomic<uint64_t> last_asked_{0};
  std::mutex mutex_;  // guards pending_ and quitting_
  std::condition_variable wake_;
  std::optional<Request> pending_;
  bool quitting_ = false;
  OrderedHandOff arrivals_;  // the worker's results, to the GUI thread
  std::thread worker_;
};
