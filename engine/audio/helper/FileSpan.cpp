/*
 * Reads of the span become reads of the file at at_ plus the position, once open has cut the end
 * to the file's size.
 */
#include "engine/audio/helper/FileSpan.h"

#include <algorithm>

bool FileSpan::open(OpenMode mode) {
  if (mode != QIODevice::ReadOnly || !file_.open(QIODevice::ReadOnly)) return false;
  end_ = std::min(end_, file_.size());
  if (at_ < 0 || at_ > end_) return false;
  return QIODevice::open(mode);
}

qint64 FileSpan::readData(char* data, qint64 max) {
  const qint64 left = size() - pos();
  if (left <= 0) return 0;
  if (!file_.seek(at_ + pos())) return -1;
  return file_.read(data, std::min(max, left));
}
