/*
 * Compares a rounded memory estimate with what is free and words the shortfall only when there is
 * one.
 */
#include "window/main/AudioMemoryCheck.h"

AudioMemoryCheck CheckAudioMemory(double duration_seconds, int available_mb, bool crash_found) {
  AudioMemoryCheck check;
  const double mb_per_second = crash_found ? 10.0 : 5.0;
  // Rounds to the nearest megabyte: 200 seconds need 1000, or 2000 after a crash. Having exactly
  // that much is enough.
  check.required_mb = static_cast<int64_t>(duration_seconds * mb_per_second + 0.5);
  check.available_per_second = available_mb / (duration_seconds > 0.0 ? duration_seconds : 1.0);
  check.too_little = available_mb < check.required_mb;
  if (check.too_little) {
    check.detail = QStringLiteral("%1 second song, estimated required RAM=%2MB, available RAM=%3MB")
                       .arg(static_cast<int>(duration_seconds + 0.5))
                       .arg(check.required_mb)
                       .arg(available_mb);
  }
  return check;
}
