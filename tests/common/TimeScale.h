#pragma once
// Time limits that wait for the machine rather than for the behaviour under test: a build with
// a sanitizer runs everything several times slower, so there such a limit is stretched here, in
// one place. A limit that tells two behaviours apart (an answer at once from one after a
// time-out) must stay below the slower behaviour's time with the stretch too: stretch that time
// as well, or check the order of events rather than the clock.

namespace testtime {
int Factor();          // 1 in a plain build; larger in a sanitizer build
int Ms(int ms);        // ms stretched by Factor()
}  // namespace testtime
