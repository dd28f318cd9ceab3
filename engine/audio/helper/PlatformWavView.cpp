#include "engine/audio/helper/PlatformWavView.h"

#include <cstdint>

#include "engine/decodekit/LittleEndian.h"

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;
constexpr int kMaxChunksLooked = 64;

std::uint32_t U32(const QByteArray& b, qint64 at) {
  return std::uint32_t(decodekit::LittleEndian(reinterpret_cast<const std::uint8_t*>(b.constData()) + at, 4));
}

}  // namespace

HeaderPatches PlatformWavPatches(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(kHeadBytes);
  const qint64 size = file.size();
  if (head.size() < 12 || head.mid(8, 4) != "WAVE") return {};
  const QByteArray form = head.left(4);
  if (form != "RIFF" && form != "RF64" && form != "BW64") return {};
  HeaderPatches patches;
  if (form == "BW64") patches.push_back({0, "RF64"});
  qint64 at = 12;
  for (int chunk = 0; chunk < kMaxChunksLooked && at + 8 <= head.size(); ++chunk) {
    const std::uint32_t declared = U32(head, at + 4);
    if (head.mid(int(at), 4) == "data") {
      if ((declared & 1) && declared != 0xFFFFFFFFu && at + 8 + qint64(declared) + 1 <= size) {
        const std::uint32_t padded = declared + 1;
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = char(padded >> (8 * i));
        patches.push_back({at + 4, bytes});
      }
      break;
    }
    at += 8 + qint64(declared) + (declared & 1);
  }
  return patches;
}

qint64 PatchedFile::readData(char* data, qint64 max) {
  const qint64 from = pos();
  const qint64 n = QFile::readData(data, max);
  for (const auto& [offset, bytes] : patches_) {
    for (qint64 i = 0; i < bytes.size(); ++i) {
      const qint64 at = offset + i;
      if (at >= from && at < from + n) data[at - from] = bytes[int(i)];
    }
  }
  return n;
}
