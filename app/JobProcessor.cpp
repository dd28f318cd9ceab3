/*
 * Runs a job through the replaceable pipeline, or the built-in one when none is set, and reports
 * by signals. Running out of memory cancels that job with a non-fatal message instead of letting
 * the exception reach the event loop.
 */
#include "app/JobProcessor.h"

#include <new>

#include "app/language/LanguageStrings.h"
#include "model/TranscriptionJob.h"

JobProcessor::JobProcessor(LanguageStrings* language_strings, Preferences* preferences,
                           AppPaths* app_paths)
    : QObject(nullptr),
      language_strings_(language_strings),
      preferences_(preferences),
      app_paths_(app_paths) {}

void JobProcessor::ProcessJob(std::shared_ptr<TranscriptionJob> job) {
  if (!job || job->cancelled) return;
  try {
    if (pipeline_) {
      pipeline_(*this, job);
    } else {
      RunPipeline(job);
    }
  } catch (const std::bad_alloc&) {
    job->Cancel(job);
    emit Message(language_strings_->Snapshot()->OUT_OF_MEMORY, false);
  }
}

void JobProcessor::StartJob(std::shared_ptr<TranscriptionJob> job) {
  if (job->cancelled) return;
  emit StartedJob(job);
}

void JobProcessor::CalculateProgress(std::shared_ptr<TranscriptionJob> job, JobTasks::Tasks task,
                                     int current, int max) {
  // Adds the weights of the tasks listed before this one, then its finished share: with weights
  // 0.2 and 0.8, the second task at 5 of 10 gives 0.2 + 0.4 = 0.6.
  double fraction = 0.0;
  for (const TaskWeight& entry : task_weights_) {
    if (entry.task == task) {
      if (max > 0) fraction += static_cast<double>(current) / max * entry.weight;
      break;
    }
    fraction += entry.weight;
  }
  emit ProgressUpdate(job, task, current, max, fraction);
}

void JobProcessor::RunPipeline(std::shared_ptr<TranscriptionJob> job) {
  // The processing steps are wired in with the pipeline; until then a job ends unprocessed.
  StartJob(job);
  job->Cancel(job);
}
