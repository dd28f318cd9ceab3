#include "engine/audio/helper/PatchedFile.h"

#include <algorithm>

PatchedFile::PatchedFile(const QString& path, FileView view) : file_(path), view_(std::move(view)) {
  std::sort(view_.patches.begin(), view_.patches.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool PatchedFile::open(OpenMode mode) {
  if (!file_.open(QIODevice::ReadOnly)) return false;
  file_bytes_ = view_.end >= 0 ? std::min(view_.end, file_.size()) : file_.size();
  // Unbuffered: each read starts where pos() says, in the view.
  return QIODevice::open(mode | QIODevice::Unbuffered);
}

void PatchedFile::close() {
  file_.close();
  QIODevice::close();
}

qint64 PatchedFile::size() const { return file_bytes_ + qint64(view_.pads.size()); }

void PatchedFile::Patch(char* data, qint64 from, qint64 got) const {
  // A transport stream's patches run to one for each of its tables: only those the read meets.
  auto patch = std::lower_bound(
      view_.patches.begin(), view_.patches.end(), from,
      [](const auto& each, qint64 at) { return each.first + each.second.size() <= at; });
  for (; patch != view_.patches.end() && patch->first < from + got; ++patch) {
    const auto& [offset, bytes] = *patch;
    for (qint64 i = 0; i < bytes.size(); ++i) {
      const qint64 patched = offset + i;
      if (patched >= from && patched < from + got) data[patched - from] = bytes[int(i)];
    }
  }
}

qint64 PatchedFile::readData(char* data, qint64 max) {
  qint64 at = pos();  // in the view
  max = std::min(max, size() - at);
  qint64 done = 0;
  while (done < max) {
    // The pads before this byte, and where the next one stands in the view.
    qint64 before = 0, next_pad = -1;
    for (std::size_t i = 0; i < view_.pads.size(); ++i) {
      const qint64 pad = view_.pads[i] + qint64(i);
      if (pad < at) {
        before = qint64(i) + 1;
      } else {
        next_pad = pad;
        break;
      }
    }
    if (next_pad == at) {
      data[done++] = 0;
      ++at;
      continue;
    }
    const qint64 from = at - before;  // in the file
    qint64 n = max - done;
    if (next_pad >= 0) n = std::min(n, next_pad - at);
    if (!file_.seek(from)) break;
    const qint64 got = file_.read(data + done, n);
    if (got <= 0) break;
    Patch(data + done, from, got);
    done += got;
    at += got;
  }
  return done > 0 || max <= 0 ? done : -1;
}
