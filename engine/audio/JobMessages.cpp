#include "engine/audio/JobMessages.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "engine/audiodata/DecodeLimits.h"

namespace {

QString Minutes(double seconds, bool round_up) {
  const double minutes = std::isfinite(seconds) ? seconds / 60.0 : 1e12;
  return QString::number(std::min(round_up ? std::ceil(minutes) : std::round(minutes), 1e12), 'f', 0);
}

// Decimal gigabytes to one decimal, as a system monitor shows them: what is needed rounded
// up and what is free rounded down, so that the two never read as equal.
QString Gigabytes(double bytes, bool round_up) {
  const double tenths = std::isfinite(bytes) ? std::clamp(bytes / 1e8, 0.0, 1e7) : 1e7;
  return QString::number((round_up ? std::ceil(tenths) : std::floor(tenths)) / 10.0, 'f', 1);
}

}  // namespace

std::string TooLongText(const std::string& text, double seconds) {
  return QString::fromStdString(text)
      .arg(Minutes(seconds, true), Minutes(decodekit::kMaxSongSeconds, false))
      .toStdString();
}

std::string LongerThanLimitText(const std::string& text) {
  return QString::fromStdString(text).arg(Minutes(decodekit::kMaxSongSeconds, false)).toStdString();
}

std::string NotEnoughMemoryText(const std::string& text, double needed_bytes, double free_bytes) {
  return QString::fromStdString(text).arg(Gigabytes(needed_bytes, true), Gigabytes(free_bytes, false)).toStdString();
}

bool LongerThanSongLimit(double seconds) { return !(seconds <= decodekit::kMaxSongSeconds); }
