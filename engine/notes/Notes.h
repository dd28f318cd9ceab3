#pragma once
// Note detection on a job: the main spectrogram cut into overlapping chunks, the note network
// on each (on the GPU library when it is usable, else one NoteNet per worker thread), every
// output value of at least 0.02 a detection, near duplicates merged, the rest split into
// notes and candidates in the job's NoteData, volumes estimated and triplets found.
// One object serves one FindNotes call on the processing thread; ProgressUpdate and Message
// may come from worker threads (connect directly).
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gpu/GpuHelper.h"
#include "engine/nn/NoteNet.h"
#include "engine/nn/NoteNetParameters.h"
#include "engine/nn/Tensor.h"
#include "model/job/JobTasks.h"
#include "model/notes/Note.h"

class TranscriptionJob;

// What the parameter library supplies: the arrays for processor networks and the filler of
// the ordered table that the GPU library reads.
struct NoteNetSupply {
  using TableFiller = void** (*)(void* table[kNoteNetArrayCount]);
  NoteNetParameters parameters;
  TableFiller fill_table = nullptr;
};

class Notes : public QObject {
  Q_OBJECT
 public:
  // One chunk's network output, [channel][row][column].
  using ChunkOutput = GpuChunk;
  // Stands in for the network on the processor path: the output of one chunk's input.
  using ChunkNetwork = std::function<ChunkOutput(const Tensor& input, int chunk)>;

  explicit Notes(NoteNetSupply supply);
  ~Notes() override;

  // The whole detection; returns when the notes are in the job's NoteData, at once for a
  // job already cancelled. A job cancelled meanwhile keeps what was found so far.
  void FindNotes(std::shared_ptr<TranscriptionJob> job);

  // The network input of one chunk: [1][352][720], zero outside the song.
  Tensor MakeChunkInput(int chunk) const;
  // The worker-pool work function of the processor path.
  void RunChunk(int chunk, int thread);
  // Turns one chunk's output into detections; an output not shaped [>=1][88][W] is ignored.
  void StoreChunkOutput(const ChunkOutput& output, int chunk);
  // Groups the job's accepted notes into triplets where their onsets fit thirds.
  void DetectTriplets();

  // Seams: replace the processor network (no NoteNet is built then), and look for the GPU
  // library elsewhere than beside the program.
  void SetChunkNetwork(ChunkNetwork network) { chunk_network_ = std::move(network); }
  void SetGpuLibraryPath(std::string path) { gpu_library_path_ = std::move(path); }

  // Empty when the output has one [88][W] channel 0 with W the kept output steps of a chunk.
  std::string ChunkOutputShapeError(const ChunkOutput& output) const;

 signals:
  void ProgressUpdate(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task, int finished,
                      int count);
  void Message(std::string message, bool is_fatal_error = false);

 private:
  // True when the library ran every chunk and gave well-shaped outputs; else the processor
  // must run them.
  bool RunOnGpu(int chunk_count);
  void RunOnProcessor(int chunk_count);
  void EstimateVolumes();

  const int chunk_length_ = 720;
  const int bin_count_ = 352;
  const int unit_ = 12;
  const int context_before_ = 7;
  const int context_after_ = 7;
  std::shared_ptr<TranscriptionJob> job_;
  // A std::mutex: ThreadSanitizer follows it, not a contended QMutex.
  std::mutex detections_mutex_;
  std::vector<Note> detections_;
  std::vector<NoteNet> nets_;

  NoteNetSupply supply_;
  ChunkNetwork chunk_network_;
  std::string gpu_library_path_;
};
