#include "engine/beats/DownbeatDetector.h"

#include "model/TranscriptionJob.h"

const DownbeatDetector::Resolution DownbeatDetector::kResolutions[3] = {{1024, 3}, {2048, 6}, {4096, 12}};

DownbeatDetector::DownbeatDetector(const BeatNetMemberLoaders& loaders) : loaders_(loaders) {}

DownbeatDetector::~DownbeatDetector() = default;

std::string DownbeatDetector::OutOfMemoryText() const {
  if (job_) return job_->strings->OUT_OF_MEMORY;
  return "Out of memory";
}
