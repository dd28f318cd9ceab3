/*
 * Switches the calling thread's subnormal handling through a ReadMode and WriteMode pair chosen at
 * compile time; the functions below work only through that pair and kFlushBits.
 */
#include "engine/workers/SubnormalFlush.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

#if defined(__SSE__)
// MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
constexpr unsigned long long kFlushBits = 0x8000u | 0x0040u;
unsigned long long ReadMode() { return _mm_getcsr(); }
void WriteMode(unsigned long long mode) { _mm_setcsr(static_cast<unsigned>(mode)); }
#elif defined(__aarch64__)
// FPCR.FZ flushes both inputs and results.
constexpr unsigned long long kFlushBits = 1ull << 24;
unsigned long long ReadMode() {
  unsigned long long mode;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
  return mode;
}
void WriteMode(unsigned long long mode) { __asm__ __volatile__("msr fpcr, %0" : : "r"(mode)); }
#else
// No known control: subnormals stay, only slower.
constexpr unsigned long long kFlushBits = 0;
unsigned long long ReadMode() { return 0; }
void WriteMode(unsigned long long) {}
#endif

}  // namespace

// Only adds bits, so the rounding mode and exception masks in the same register keep their values.
void FlushSubnormalsOnThisThread() { WriteMode(ReadMode() | kFlushBits); }

bool SubnormalsFlushedOnThisThread() {
  // Where kFlushBits is 0 the mask test alone would hold, as 0 == 0.
  return kFlushBits != 0 && (ReadMode() & kFlushBits) == kFlushBits;
}

SubnormalsFlushedScope::SubnormalsFlushedScope() : saved_(ReadMode()) {
  WriteMode(saved_ | kFlushBits);
}

// Puts back the whole saved value, so other mode changes made inside the scope are undone too.
SubnormalsFlushedScope::~SubnormalsFlushedScope() { WriteMode(saved_); }
