#include "engine/audio/helper/PlatformTsView.h"

#include <QFile>
#include <cstdint>

#include "engine/containers/TsSoundTypes.h"

namespace {

// Where the first program table and the first PES of its sound stand.
constexpr qint64 kHeadBytes = 1 << 20;
// The file is looked through a piece at a time: a video's may run to gigabytes.
constexpr qint64 kPieceBytes = 4 << 20;
constexpr qint64 kPacket = 188;

const std::uint8_t* Bytes(const QByteArray& bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

}  // namespace

FileView PlatformTsViewOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(kHeadBytes);
  const decodekit::TsSoundTypes types =
      decodekit::MisnamedSoundOf(Bytes(head), std::size_t(head.size()));
  if (types.Empty()) return {};
  FileView view;
  // Each piece overlaps the next by a packet but a byte, so that each place a packet could
  // begin is looked at once.
  for (qint64 at = 0; file.seek(at); at += kPieceBytes - (kPacket - 1)) {
    const QByteArray piece = file.read(kPieceBytes);
    for (auto& [offset, bytes] : decodekit::SoundTypedTables(
             types, Bytes(piece), std::size_t(piece.size()), std::uint64_t(at))) {
      view.patches.push_back(
          {qint64(offset),
           QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))});
    }
    if (piece.size() < kPieceBytes) break;
  }
  return view;
}
