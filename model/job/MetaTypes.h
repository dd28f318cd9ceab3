#pragma once
// Value types that travel through queued signal connections between threads. Declared once
// here; app/QueuedTypes registers them under the names the signals use.
#include <QMetaType>
#include <string>

#include "model/job/JobTasks.h"

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(JobTasks::Tasks)
