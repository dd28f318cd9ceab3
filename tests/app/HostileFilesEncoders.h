// What the tests of files made by encoders share: a bound on the encoders' runs, and the tools
// that find and edit the frames and pages of what they made.
#pragma once

#include <algorithm>

#include "HostileFilesFixture.h"
#include "common/FlacFrameEdits.h"
#include "common/Mp3FrameStarts.h"
#include "common/OggPageList.h"

namespace hostilefiles_encoders {

using namespace hostilefiles;

// The encoders that make the fixtures: a hang's bound, far past their time on a busy machine.
inline const int kToolBoundMs = testtime::Ms(120000);

}  // namespace hostilefiles_encoders
