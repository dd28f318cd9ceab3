/*
 * Turns a job's spectrogram into notes. FindNotes cuts it into overlapping chunks and runs the
 * network over them, on the GPU library or on a pool of worker threads; both routes end in
 * StoreChunkOutput, which appends to one mutex-guarded detection list. That list is then filtered,
 * sorted, merged and split into the job's NoteData, where volumes and triplets are worked out
 * under the note lock. The helpers read the job and its chunk starts through job_, which FindNotes
 * sets on entry and releases at the end.
 */
#include "engine/notes/Notes.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <new>

#include "engine/notes/AudibleLevel.h"
#include "engine/notes/DamagedStretches.h"
#include "engine/notes/NoteDetections.h"
#include "engine/workers/RunMultithread.h"
#include "engine/notes/TripletDetection.h"
#include "model/tables/PianoKeys.h"
#include "model/job/TranscriptionJob.h"

namespace {
// Far below kNoteProbability, so that weaker detections survive to become candidates.
constexpr double kDetectionProbability = 0.02;
constexpr int kGpuMode = 1;
constexpr char kOutOfMemoryFallback[] = "Out of memory.";
}  // namespace

Notes::Notes(NoteNetSupply supply) : supply_(supply), gpu_library_path_(GpuHelperPath()) {}

Notes::~Notes() = default;

void Notes::FindNotes(std::shared_ptr<TranscriptionJob> job) {
  job_ = job;
  if (job->cancelled) {
    job_.reset();
    return;
  }
  // The network gives no output for the context at either end, so chunks overlap by that much: 720
  // - 14 * 12 = 552 frames per step. A chunk's 138 output columns of 4 frames cover exactly those
  // 552, leaving neither gap nor overlap between the outputs.
  const int chunk_step = chunk_length_ - (context_before_ + context_after_) * unit_;
  job->chunk_starts.clear();
  // Starting 84 frames before the song puts the leading context in zero padding, so the first kept
  // column lands on frame 2.
  int start = -context_before_ * unit_;
  // The body runs before the test, so even an empty spectrogram gets one chunk. With 1000 frames
  // the starts are -84 and 468.
  do {
    job->chunk_starts.push_back(start);
    start += chunk_step;
  } while (start < job->spectrogram.frame_count);
  const int chunk_count = static_cast<int>(job->chunk_starts.size());

  emit ProgressUpdate(job, JobTasks::FINDING_NOTES, 0, chunk_count);
  detections_.clear();
  // RunOnGpu stores nothing unless every output passes its check, so the processor path starts
  // from an empty list after a failure.
  if (!IsGpuHelperAvailable(gpu_library_path_) || !RunOnGpu(chunk_count)) RunOnProcessor(chunk_count);

  // Before the merge, so that nothing heard can be merged away by a detection in silence.
  DropInaudibleDetections(AudibleLevel(job->mono, job->sample_rate, job->start_time), detections_);
  // Also ahead of the merge: an onset dropped here can no longer remove a near neighbour that
  // should stay.
  DropOnsetsAcrossDamage(job->damaged_stretches, detections_);
  SortDetections(detections_);
  MergeNearDetections(detections_);
  std::vector<Note> notes;
  std::vector<Note> candidates;
  SplitDetections(detections_, notes, candidates);
  // Candidates come first here, the reverse of SplitDetections; both lists have the same type, so
  // a swap would still compile.
  job->note_data.SetNotes(candidates, notes);
  job->note_data.RemoveDuplicates();
  EstimateVolumes();
  DetectTriplets();
  job_.reset();
}

bool Notes::RunOnGpu(int chunk_count) {
  std::cout << "Using cuda" << std::endl;
  const GpuRunNetFunction run_net = ResolveGpuRunNet(gpu_library_path_);
  if (run_net == nullptr || supply_.fill_table == nullptr) return false;
  emit ProgressUpdate(job_, JobTasks::FINDING_NOTES, 1, 1);

  std::vector<ChunkOutput> inputs;
  inputs.reserve(static_cast<size_t>(chunk_count));
  for (int chunk = 0; chunk < chunk_count; ++chunk) inputs.push_back(std::move(MakeChunkInput(chunk).data));
  std::array<void*, kNoteNetArrayCount> table{};
  supply_.fill_table(table.data());
  std::vector<ChunkOutput> outputs;
  run_net(table.data(), &inputs, kGpuMode, &outputs);

  // The library is not ours: read nothing of a result it did not shape as agreed.
  std::string error;
  if (outputs.size() != inputs.size())
    error = "gave " + std::to_string(outputs.size()) + " outputs for " +
            std::to_string(inputs.size()) + " chunks";
  for (size_t k = 0; k < outputs.size() && error.empty(); ++k) {
    const std::string shape_error = ChunkOutputShapeError(outputs[k]);
    if (!shape_error.empty()) error = "output " + std::to_string(k) + ": " + shape_error;
  }
  if (!error.empty()) {
    std::cout << "GPU library " << error << "; running the note network on the processor"
              << std::endl;
    return false;
  }
  // Storing begins only after all outputs were checked, and the index k ties each output to the
  // chunk whose input had the same place.
  for (size_t k = 0; k < outputs.size(); ++k) StoreChunkOutput(outputs[k], static_cast<int>(k));
  emit ProgressUpdate(job_, JobTasks::FINDING_NOTES, 1, 1);
  return true;
}

void Notes::RunOnProcessor(int chunk_count) {
  const int thread_count = std::max(1, static_cast<int>(job_->thread_count));
  // Each worker indexes its own net by thread number, so there must be one per thread. A
  // substituted chunk network needs none.
  if (!chunk_network_) {
    nets_.reserve(static_cast<size_t>(thread_count));
    for (int k = 0; k < thread_count; ++k)
      nets_.emplace_back(supply_.parameters, chunk_length_, unit_, context_before_, context_after_);
  }
  RunMultithread pool(chunk_count, thread_count, [this](int chunk, int thread) { RunChunk(chunk, thread); });
  const std::shared_ptr<TranscriptionJob> job = job_;
  // A direct connection runs the handler at once in the emitting thread instead of queueing it for
  // this object's thread.
  connect(
      &pool, &RunMultithread::ProgressUpdate, this,
      [this, job, chunk_count](int finished) {
        emit ProgressUpdate(job, JobTasks::FINDING_NOTES, finished, chunk_count);
      },
      Qt::DirectConnection);
  // Cancelling makes RunChunk return at once for the chunks not yet begun; the fatal message then
  // reports why.
  connect(
      &pool, &RunMultithread::OutOfMemory, this,
      [this, job] {
        job->Cancel(job);
        const std::string text = job->strings->OUT_OF_MEMORY;
        emit Message(text.empty() ? kOutOfMemoryFallback : text, true);
      },
      Qt::DirectConnection);
  pool.Run();
  nets_.clear();
}

Tensor Notes::MakeChunkInput(int chunk) const {
  const int start = job_->chunk_starts.at(static_cast<size_t>(chunk));
  const Spectrogram& spectrogram = job_->spectrogram;
  Tensor input({1, bin_count_, chunk_length_});
  const int rows = std::min(bin_count_, static_cast<int>(spectrogram.data.size()));
  for (int r = 0; r < rows; ++r) {
    const std::vector<float>& row = spectrogram.data[static_cast<size_t>(r)];
    const int song_frames = std::min(spectrogram.frame_count, static_cast<int>(row.size()));
    // These bounds keep start + t inside the song, and the columns outside them stay zero. Start
    // -84 copies from column 84; start 468 in a 1000-frame song stops at column 532.
    const int first = std::max(0, -start);
    const int end = std::min(chunk_length_, song_frames - start);
    std::vector<float>& target = input.data[0][static_cast<size_t>(r)];
    for (int t = first; t < end; ++t) target[static_cast<size_t>(t)] = row[static_cast<size_t>(start + t)];
  }
  return input;
}

void Notes::RunChunk(int chunk, int thread) {
  // A cancelled job skips the remaining chunks, while detections already stored stay in the list.
  if (job_->cancelled) return;
  const Tensor input = MakeChunkInput(chunk);
  if (chunk_network_) {
    StoreChunkOutput(chunk_network_(input, chunk), chunk);
    return;
  }
  const Tensor output = nets_.at(static_cast<size_t>(thread)).ForwardOneThread(&input);
  StoreChunkOutput(output.data, chunk);
}

std::string Notes::ChunkOutputShapeError(const ChunkOutput& output) const {
  // Each unit of 12 frames yields three columns, less the context units: (60 - 7) * 3 - 7 * 3 =
  // 138. Only channel 0 is checked, as only that one is read.
  const size_t columns = static_cast<size_t>((chunk_length_ / unit_ - context_after_) * 3 - context_before_ * 3);
  if (output.empty()) return "no channels";
  if (output[0].size() != kKeyCount)
    return std::to_string(output[0].size()) + " rows instead of " + std::to_string(kKeyCount);
  for (const std::vector<float>& row : output[0])
    if (row.size() != columns)
      return std::to_string(row.size()) + " columns instead of " + std::to_string(columns);
  return {};
}

void Notes::StoreChunkOutput(const ChunkOutput& output, int chunk) {
  // The reads of output[0][0] and of each key's row below rely on this check.
  if (!ChunkOutputShapeError(output).empty()) return;
  const int start = job_->chunk_starts.at(static_cast<size_t>(chunk));
  const std::vector<double>& times = job_->spectrogram.times;
  const int columns = static_cast<int>(output[0][0].size());
  std::vector<Note> found;
  for (int i = 0; i < columns; ++i) {
    // Takes the middle of the column's 4 frames, rounded, past the leading context. Column 0 gives
    // 86 within the chunk, which is song frame 2 for start -84.
    const int frame = static_cast<int>((unit_ / 3) * (i + 0.5) + context_before_ * unit_ + 0.5) + start;
    if (frame < 0) continue;
    // Frames rise with i, so every later column would lie past the end too.
    if (frame >= static_cast<int>(times.size())) break;
    for (int key = 0; key < kKeyCount; ++key) {
      const float p = output[0][static_cast<size_t>(key)][static_cast<size_t>(i)];
      if (static_cast<double>(p) < kDetectionProbability) continue;
      Note detection;
      detection.key = key;
      detection.start_time = times[static_cast<size_t>(frame)];
      detection.frequency = key_frequencies[static_cast<size_t>(key)];
      detection.probability = p;
      found.push_back(std::move(detection));
    }
  }
  // Workers collect into a local list and take the lock once per chunk, so chunks arrive in
  // finishing order.
  std::lock_guard<std::mutex> lock(detections_mutex_);
  detections_.insert(detections_.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
}

// Estimates every volume first, then scales them all by one factor if the loudest exceeds 127,
// which keeps their proportions. The lock spans both passes because they work through pointers
// into the note store.
void Notes::EstimateVolumes() {
  NoteData& note_data = job_->note_data;
  const auto lock = note_data.Lock();
  const std::vector<Note*> all = note_data.AllNotes();
  int loudest = 0;
  for (Note* note : all) {
    note->volume = note->EstimateVolume(job_->spectrogram);
    loudest = std::max(loudest, note->volume);
  }
  if (loudest <= 127) return;
  job_->volume_scale = 127.0 / loudest;
  // With a loudest volume of 254 the scale is 0.5, so 254 becomes 127 and 100 becomes 50.
  for (Note* note : all) note->volume = static_cast<int>(note->volume * job_->volume_scale + 0.5);
}

void Notes::DetectTriplets() {
  NoteData& note_data = job_->note_data;
  const auto lock = note_data.Lock();
  // AllNotes lists the accepted notes first, then the candidates, which are never grouped.
  std::vector<Note*> notes = note_data.AllNotes();
  // Cutting the list to the count of accepted notes removes the candidates from its tail.
  notes.resize(note_data.Notes().size());
  // A null action counts as no triplet, so FindTriplets moves on by one boundary instead of three.
  const bool made = FindTriplets(notes, note_data.TripletLengths(), [&](const std::vector<Note*>& group) {
    return note_data.MakeTripletAction(group, true) != nullptr;
  });
  // Done once after the whole walk, and only if a triplet was made.
  if (made) note_data.UpdateOpenStops();
}
