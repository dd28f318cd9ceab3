#include "window/main/ChoiceTiles.h"

#include <new>
#include <system_error>

#include "editor/plots/SpectrogramTiles.h"
#include "model/job/TranscriptionJob.h"

ChoiceTiles::ChoiceTiles(int tile_frames, Arrival arrival)
    : tile_frames_(tile_frames), arrival_(std::move(arrival)), maker_(&MakeSpectrogramTileImages) {}

ChoiceTiles::~ChoiceTiles() {
  ++last_asked_;  // stops the tiles being made
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitting_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  // A result the worker queued last goes with arrivals_, destroyed after this body.
}

bool ChoiceTiles::Ask(std::shared_ptr<TranscriptionJob> job, const Spectrogram* spectrogram, const ColorMap* map,
                      int thread_count) {
  if (!job || !spectrogram || !map) return false;
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  Request request{std::move(job), spectrogram, map, std::make_shared<const ColorMap>(*map), thread_count,
                  ++last_asked_};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A request the worker has not begun is replaced; one it is making stops at its next tile.
    pending_ = std::move(request);
  }
  wake_.notify_one();
  waiting_ = true;
  return true;
}

void ChoiceTiles::Forget() {
  ++last_asked_;
  waiting_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.reset();
}

void ChoiceTiles::Work() {
  for (;;) {
    Request request;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quitting_ || pending_.has_value(); });
      if (quitting_) return;
      request = std::move(*pending_);
      pending_.reset();
    }
    const uint64_t number = request.number;
    const std::function<bool()> stopped = [this, number] { return last_asked_.load() != number; };
    std::vector<QImage> tiles;
    bool made = false;
    if (!stopped()) {
      try {
        tiles = maker_(*request.spectrogram, *request.map_copy, tile_frames_, request.thread_count, stopped);
        made = true;
      } catch (const std::bad_alloc&) {
        tiles.clear();
      }
    }
    // Back to the GUI thread whatever came of it: the request may hold the job's last share,
    // and a job ends there.
    arrivals_.Post([this, request = std::move(request), tiles = std::move(tiles), made]() mutable {
      Arrive(request, made ? &tiles : nullptr);
    });
  }
}

void ChoiceTiles::Arrive(Request& request, std::vector<QImage>* tiles) {
  if (request.number != last_asked_.load()) return;
  waiting_ = false;
  if (arrival_) arrival_(request.job, request.spectrogram, request.map, tiles);
}
