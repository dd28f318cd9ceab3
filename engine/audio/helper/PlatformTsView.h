#pragma once
// A transport stream as the platform decoder is handed it: where the program tables call
// its MPEG audio or AAC private data (engine/containers/TsSoundTypes.h), each table names
// the sound by its type; nothing else changes.
#include <QString>

#include "engine/audio/helper/PatchedFile.h"

// Nothing for any other file.
FileView PlatformTsViewOf(const QString& path);
