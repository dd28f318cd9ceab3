/*
 * Makes these types known to Qt by name, because a queued signal can only be delivered when its
 * argument types are registered.
 */
#include "app/QueuedTypes.h"

#include <memory>

#include "model/MetaTypes.h"
#include "model/SpectrogramArea.h"
#include "model/TranscriptionJob.h"

void RegisterQueuedTypes() {
  qRegisterMetaType<JobTasks::Tasks>("JobTasks::Tasks");
  qRegisterMetaType<std::shared_ptr<TranscriptionJob>>("std::shared_ptr<TranscriptionJob>");
  qRegisterMetaType<SpectrogramArea>("SpectrogramArea");
  qRegisterMetaType<std::string>("std::string");
}
