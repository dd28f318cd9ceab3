#include "app/start/QueuedTypes.h"

#include <QDataStream>
#include <QList>
#include <memory>

#include "model/job/MetaTypes.h"
#include "model/job/TranscriptionJob.h"
#include "model/notes/SpectrogramArea.h"

void RegisterQueuedTypes() {
  qRegisterMetaType<JobTasks::Tasks>("JobTasks::Tasks");
  qRegisterMetaType<std::shared_ptr<TranscriptionJob>>("std::shared_ptr<TranscriptionJob>");
  qRegisterMetaType<SpectrogramArea>("SpectrogramArea");
  qRegisterMetaType<std::string>("std::string");
  // The string_keys preference is stored as a list of ints and needs its stream operators.
  qRegisterMetaTypeStreamOperators<QList<int>>("QList<int>");
}
