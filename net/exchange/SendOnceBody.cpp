#include "net/exchange/SendOnceBody.h"

#include <algorithm>
#include <cstring>

SendOnceBody::SendOnceBody(const QByteArray& bytes, QObject* parent) : QIODevice(parent), bytes_(bytes) {
  open(QIODevice::ReadOnly);
}

bool SendOnceBody::reset() { return seek(0); }

bool SendOnceBody::seek(qint64 position) {
  // Back to the start before anything was read is no second sending.
  if (read_from_ || position != 0) return false;
  return QIODevice::seek(position);
}

qint64 SendOnceBody::readData(char* data, qint64 max_size) {
  const qint64 at = pos();
  const qint64 count = std::min<qint64>(max_size, bytes_.size() - at);
  if (count <= 0) return 0;
  read_from_ = true;
  std::memcpy(data, bytes_.constData() + at, size_t(count));
  return count;
}
