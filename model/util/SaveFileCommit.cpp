#include "model/util/SaveFileCommit.h"

bool FlushAndCommit(QSaveFile& file) {
  if (!file.isOpen()) return false;
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    file.commit();  // with writing cancelled this only removes the temporary file
    return false;
  }
  return file.commit();
}
