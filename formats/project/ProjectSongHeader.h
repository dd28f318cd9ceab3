#pragma once
// The song a project file holds, as its leading fields tell it: read from the first bytes of
// the file only, so that a run can name the song's memory need before the file is loaded.
// Pure reading; any thread.
#include <cstdint>

#include <QString>

#include "formats/tagged/TaggedField.h"

struct ProjectSongHeader {
  bool known = false;  // the fields below were read whole and hold together
  double start_time = 0.0;  // seconds: the range the project's song takes
  double stop_time = 0.0;
  int32_t sample_rate = 0;
  int32_t channel_count = 0;
  int32_t frame_count = 0;  // of the stored audio, at its own rate
};

// The writer puts the version and these fields before the audio stream, behind the two
// version texts, the source path and the title: a project whose texts fill this is not known.
constexpr int64_t kProjectSongHeaderBytes = 64 * 1024;

// From a tagged project file's first bytes (version 8 or 9; older layouts are not known):
// known when the version and all five fields come whole within them and pass the loader's
// checks of the audio fields (project_limits::AudioHeaderSound).
ProjectSongHeader ReadProjectSongHeader(const TaggedBytes& leading_bytes);
// The same from the file's first kProjectSongHeaderBytes; not known when it cannot be read.
ProjectSongHeader ReadProjectSongHeaderOf(const QString& path);
