#pragma once
// The heavy steps of the pipeline as replaceable functions: audio decoding, beat detection,
// spectrograms, note finding, the key and tempo estimate, project files, MIDI import and the
// GPU probe. The processor calls each on the processing thread and tests the job's cancelled
// flag around it; a step reports through the processor's signals. Tests swap in fakes.
#include <QString>
#include <functional>
#include <memory>

class AppPaths;
class JobProcessor;
class TranscriptionJob;

struct PipelineDrivers {
  using JobStep = std::function<void(JobProcessor& processor, std::shared_ptr<TranscriptionJob> job)>;

  // Decodes the input file into the job's audio; a failure cancels the job.
  JobStep decode_audio;
  // Beats and measures into the job; its progress count is beat_progress_total.
  JobStep detect_beats;
  int beat_progress_total = 10;
  // All spectrograms (recompute false) or the main one again at the job's own resolution.
  std::function<void(JobProcessor& processor, bool recompute, std::shared_ptr<TranscriptionJob> job)>
      spectrograms;
  JobStep find_notes;
  // Key signature, tempo, beats marked ready, measures rebuilt.
  JobStep analyse_music;
  // Reads a project file into the job and returns its format version; a rejected file is
  // reported and cancels the job.
  std::function<int(JobProcessor& processor, const QString& path, std::shared_ptr<TranscriptionJob> job)>
      load_project;
  int project_current_version = 9;
  // Saving the job's project file to its project output path, in two halves: the driver
  // copies what editing changes on the calling thread and returns the write of the file,
  // which reads only what editing leaves alone, so it may run on another thread; the write is
  // false when the file was not written. No write (an empty function): the job holds what a
  // project file cannot store, and no file is touched.
  using ProjectWrite = std::function<bool()>;
  std::function<ProjectWrite(std::shared_ptr<TranscriptionJob> job)> save_project;
  // Starts encoding the decoded audio for the project file beside the analysis.
  std::function<void(std::shared_ptr<TranscriptionJob> job)> start_project_audio;
  // The MIDI input's notes and audio rendered from them.
  JobStep import_midi;
  std::function<bool()> gpu_available;

  // The real steps. paths gives the piano samples of MIDI import; it must outlive the drivers.
  static PipelineDrivers Standard(const AppPaths* paths);
};

// Points load_project and save_project at the project-file code.
void UseProjectFiles(PipelineDrivers& drivers);
