/*
 * Stretches time limits by a build-time factor, 1 unless defined.
 */
#include "common/TimeScale.h"

#ifndef PX_TEST_TIME_FACTOR
#define PX_TEST_TIME_FACTOR 1
#endif

namespace testtime {

int Factor() { return PX_TEST_TIME_FACTOR; }

int Ms(int ms) { return ms * Factor(); }

}  // namespace testtime
