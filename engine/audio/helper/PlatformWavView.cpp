#include "engine/audio/helper/PlatformWavView.h"

#include <algorithm>
#include <cstdint>

#include "engine/audiodata/LittleEndian.h"

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;
constexpr int kMaxChunksLooked = 64;
constexpr std::uint32_t kSizeElsewhere = 0xFFFFFFFFu;  // RF64's, in its ds64 chunk

std::uint32_t U32(const QByteArray& b, qint64 at) {
  return std::uint32_t(decodekit::LittleEndian(reinterpret_cast<const std::uint8_t*>(b.constData()) + at, 4));
}

// A chunk's header stands at in the head: four printable characters, the first no space,
// and a size the file of size bytes holds.
bool ChunkAt(const QByteArray& head, qint64 at, qint64 size) {
  if (at + 8 > head.size()) return false;
  for (qint64 i = 0; i < 4; ++i) {
    const char c = head[int(at + i)];
    if (c < 0x20 || c > 0x7E) return false;
  }
  return head[int(at)] != ' ' && at + 8 + qint64(U32(head, at + 4)) <= size;
}

}  // namespace

FileView PlatformWavViewOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(kHeadBytes);
  const qint64 size = file.size();
  if (head.size() < 12 || head.mid(8, 4) != "WAVE") return {};
  const QByteArray form = head.left(4);
  if (form != "RIFF" && form != "RF64" && form != "BW64") return {};
  FileView view;
  if (form == "BW64") view.patches.push_back({0, "RF64"});
  qint64 at = 12;
  bool have_format = false;  // the format chunk before the data: nothing after it is needed
  for (int chunk = 0; chunk < kMaxChunksLooked && at + 8 <= head.size(); ++chunk) {
    const std::uint32_t declared = U32(head, at + 4);
    const qint64 end = at + 8 + qint64(declared);
    if (head.mid(int(at), 4) == "data") {
      if (declared == 0 || declared == kSizeElsewhere) break;  // a size unknown or elsewhere
      if ((declared & 1) && end + 1 <= size) {
        const std::uint32_t padded = declared + 1;
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = char(padded >> (8 * i));
        view.patches.push_back({at + 4, bytes});
        if (end + 1 < size && have_format) view.end = end + 1;
      } else if (end < size && have_format) {
        view.end = end;
      }
      break;
    }
    if (head.mid(int(at), 4) == "fmt ") have_format = true;
    at = end + (declared & 1);
    if ((declared & 1) && !ChunkAt(head, end + 1, size) && ChunkAt(head, end, size)) {
      view.pads.push_back(end);
      at = end;
    }
  }
  return view;
}
