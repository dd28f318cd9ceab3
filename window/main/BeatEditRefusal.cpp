/*
 * Finds the reason by counting the same beats twice, first with the project file's measure limit,
 * then practically without one.
 */
#include "window/main/BeatEditRefusal.h"

#include <limits>

#include "formats/project/ProjectFileLimits.h"
#include "model/beats/BeatNumbering.h"

const std::string& BeatEditRefusal(const std::vector<Beat>& left,
                                   const partivox_strings::Strings& strings) {
  // Success here means that measure numbering is not the obstacle, so the general refusal is
  // given.
  if (BeatsCountInMeasures(left, project_limits::kMaxBeatsPerMeasure)) {
    return strings.PVXD_BEAT_EDIT_REFUSED;
  }
  // Beats that count but for the length of a measure.
  if (BeatsCountInMeasures(left, std::numeric_limits<int32_t>::max())) {
    return strings.GUI_MEASURE_TOO_LONG_REFUSED;
  }
  return strings.GUI_BEATS_UNCOUNTED_REFUSED;
}
