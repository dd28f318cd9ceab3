// partivox-decode FILE [--length-us US] [--pieces PIECES] [FROM TO]...: decodes FILE with the
// platform decoder (16-bit stereo at 44100 Hz), or in its place the stream of its pieces given
// (PieceFile.h) or an ALAC CAF's packets as an M4A (CafAsMp4.h),
// then each span of its bytes given, a file joined after it that the platform decoder would not
// read on to, and writes the samples to standard output as one stream of DecodeHelperStream.h.
// --length-us is the length its container holds at the least, which jumps in its sound's times
// are held against beside the decoder's own figure.
// It runs as a child of the program, which bounds its memory and time and reads a crash of the
// platform decoder as a file that cannot be decoded.
#include <QAudioDecoder>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/audio/DecodeHelperStream.h"
#include "engine/audio/helper/CafAsMp4.h"
#include "engine/audio/helper/FileSpan.h"
#include "engine/audio/helper/PieceFile.h"
#include "engine/audio/helper/PlatformTsView.h"
#include "engine/audio/helper/PlatformWavView.h"
#include "engine/audio/helper/SoundOnly.h"
#include "engine/containers/LatmFrames.h"
#include "engine/containers/TsLatmFrames.h"

namespace {

int stream_fd = -1;

QByteArray Held(const std::vector<std::uint8_t>& view) {
  return QByteArray(reinterpret_cast<const char*>(view.data()), int(view.size()));
}

const std::uint8_t* Bytes(const QByteArray& bytes) {
  return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

// A LATM file, raw or in a transport stream, the platform's parser would drop frames of, held
// with the stream format in every frame; empty for any other file, or one too large to hold
// three times over.
QByteArray LatmView(const QString& path) {
  constexpr qint64 kMostBytes = 64 << 20;
  // Where a transport stream's first PES of its sound stands.
  constexpr qint64 kHeadBytes = 1 << 20;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes) return {};
  const QByteArray ts_head = file.peek(kHeadBytes);
  if (decodekit::IsTsOfLatm(Bytes(ts_head), std::size_t(ts_head.size()))) {
    const QByteArray bytes = file.readAll();
    return Held(decodekit::TsWithLatmFormatInEveryFrame(Bytes(bytes), std::size_t(bytes.size())));
  }
  // Only a file whose first frame's sync word opens it, or follows its ID3v2 tag, is read.
  const QByteArray head = file.peek(10);
  qint64 at = 0;
  if (head.size() == 10 && head.startsWith("ID3")) {
    at = 10;
    for (int i = 6; i < 10; ++i) at += qint64(head[i] & 0x7F) << (7 * (9 - i));
  }
  if (!file.seek(at)) return {};
  const QByteArray sync = file.read(2);
  if (sync.size() < 2 || sync[0] != 0x56 || (sync[1] & 0xE0) != 0xE0 || !file.seek(0)) return {};
  const QByteArray bytes = file.readAll();
  return Held(decodekit::LatmWithFormatInEveryFrame(Bytes(bytes), std::size_t(bytes.size())));
}

void Send(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(stream_fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(3);  // the program stopped reading: nobody needs the rest
    at += std::size_t(n);
  }
}

// What the timeline says to send before a buffer: silence as a gap, and the zeros it held back
// as samples of frame_bytes a frame.
void SendPlaced(const decode_helper::SoundTimeline::Placed& placed, int frame_bytes) {
  if (placed.gap > 0) Send(decode_helper::GapRecord(placed.gap));
  std::uint64_t left = placed.zeros * std::uint64_t(std::max(frame_bytes, 0));
  const std::string zeros(std::min<std::uint64_t>(left, decode_helper::kMaxPayload), '\0');
  while (left > 0) {
    const std::uint32_t part = std::uint32_t(std::min<std::uint64_t>(left, zeros.size()));
    Send(decode_helper::Record(decode_helper::kSamples, zeros.data(), part));
    left -= part;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The stream gets a descriptor of its own; whatever the libraries print goes to stderr.
  stream_fd = ::dup(STDOUT_FILENO);
  if (stream_fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 2;
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::pair<qint64, qint64>> spans;
  std::vector<FilePiece> pieces;
  int first_span = 2;
  // Of a fragmented file the decoder learns its length as it reads, and tells what it has seen
  // when asked, at a moment of its own: a jump held against that alone hangs on timing. What
  // the container holds is the same at every run.
  std::int64_t measured_us = 0;
  if (argc > first_span + 1 && std::string(argv[first_span]) == "--length-us") {
    char* end = nullptr;
    measured_us = std::strtoll(argv[first_span + 1], &end, 10);
    if (*end || measured_us <= 0) argc = 0;
    first_span += 2;
  }
  if (argc > first_span + 1 && std::string(argv[first_span]) == "--pieces") {
    if (!ReadPieces(QString::fromLatin1(argv[first_span + 1]), pieces)) argc = 0;
    first_span += 2;
  }
  for (int i = first_span; i + 1 < argc; i += 2) {
    char* from_end = nullptr;
    char* to_end = nullptr;
    const long long from = std::strtoll(argv[i], &from_end, 10);
    const long long to = std::strtoll(argv[i + 1], &to_end, 10);
    if (*from_end || *to_end || from < 0 || to < from) argc = 0;
    spans.push_back({from, to});
  }
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: partivox-decode FILE [--length-us US] [--pieces PIECES] [FROM TO]...\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  // A video's picture is not wanted, and decoding it may open a window or crash.
  LeaveVideoUndecoded();
  QAudioFormat wanted;
  wanted.setChannelCount(decode_helper::kStreamChannels);
  wanted.setCodec("audio/pcm");
  wanted.setSampleType(QAudioFormat::SignedInt);
  wanted.setSampleRate(decode_helper::kStreamRate);
  wanted.setSampleSize(16);
  wanted.setByteOrder(QAudioFormat::LittleEndian);
  // The platform decoder takes the name as a file address, which must be absolute.
  const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  QAudioDecoder decoder;
  decoder.setAudioFormat(wanted);
  FileView view = PlatformWavViewOf(path);
  QBuffer latm;
  if (!view.Changes()) latm.setData(LatmView(path));
  // A stream of LATM is handed over rewritten, its tables named there.
  if (!view.Changes() && latm.data().isEmpty()) view = PlatformTsViewOf(path);
  const bool changed = view.Changes();
  PatchedFile patched(path, std::move(view));
  // The platform decoder has no CAF reader: an ALAC one is handed it as the M4A it reads.
  if (pieces.empty()) pieces = CafAsMp4(path);
  PieceFile resumed(path, std::move(pieces));
  if (resumed.open(QIODevice::ReadOnly)) {
    decoder.setSourceDevice(&resumed);
  } else if (changed && patched.open(QIODevice::ReadOnly)) {
    decoder.setSourceDevice(&patched);
  } else if (!latm.data().isEmpty() && latm.open(QIODevice::ReadOnly)) {
    decoder.setSourceDevice(&latm);
  } else {
    decoder.setSourceFilename(path);
  }
  Send(std::string(decode_helper::kMagic, decode_helper::kMagicSize));

  QAudioFormat sent;
  // The spans in turn, each on a decoder of its own started once the one before has ended;
  // one it cannot read ends the stream with what came before it, which the program holds
  // against what the file holds. Like the first, none is torn down.
  std::size_t next_span = 0;
  std::vector<std::unique_ptr<FileSpan>> span_files;
  std::vector<std::unique_ptr<QAudioDecoder>> span_decoders;
  std::function<void(QAudioDecoder&, std::int64_t)> connect_decoder;
  const auto start_next_span = [&]() {
    while (next_span < spans.size()) {
      const auto [from, to] = spans[next_span++];
      auto file = std::make_unique<FileSpan>(path, from, to);
      if (!file->open(QIODevice::ReadOnly)) continue;
      auto next = std::make_unique<QAudioDecoder>();
      next->setAudioFormat(wanted);
      next->setSourceDevice(file.get());
      connect_decoder(*next, 0);
      QAudioDecoder* started = next.get();
      span_files.push_back(std::move(file));
      span_decoders.push_back(std::move(next));
      QTimer::singleShot(0, started, [started] { started->start(); });
      return true;
    }
    return false;
  };
  // Each decoder's sound on a timeline of its own: a span's starts where the one before ends.
  std::vector<std::unique_ptr<decode_helper::SoundTimeline>> timelines;
  connect_decoder = [&](QAudioDecoder& each, std::int64_t held_length_us) {
    QAudioDecoder* source = &each;
    // The length jumps are held against: the longer of the one given and the decoder's.
    const auto length_us = [source, held_length_us]() -> std::int64_t {
      const qint64 length_ms = source->duration();
      return std::max<std::int64_t>(held_length_us, length_ms > 0 ? length_ms * 1000 : 0);
    };
    timelines.push_back(std::make_unique<decode_helper::SoundTimeline>(decode_helper::kStreamRate));
    decode_helper::SoundTimeline* timeline = timelines.back().get();
    QObject::connect(source, &QAudioDecoder::bufferReady, [&sent, source, timeline, length_us] {
      const QAudioBuffer buffer = source->read();
      if (!buffer.isValid()) return;
      const QAudioFormat format = buffer.format();
      if (format != sent) {
        const bool pcm16 = format.sampleSize() == 16 &&
                           format.sampleType() == QAudioFormat::SignedInt &&
                           format.byteOrder() == QAudioFormat::LittleEndian;
        Send(decode_helper::FormatRecord(format.sampleRate(), format.channelCount(),
                                         pcm16 ? 16 : 0));
        sent = format;
      }
      const char* data = buffer.constData<char>();
      const bool silent =
          std::all_of(data, data + buffer.byteCount(), [](char c) { return c == 0; });
      const decode_helper::SoundTimeline::Placed placed = timeline->Place(
          buffer.startTime(), buffer.frameCount(), length_us(), silent);
      SendPlaced(placed, format.bytesPerFrame());
      if (placed.held) return;
      if (placed.silence > 0) Send(decode_helper::GapRecord(placed.silence));
      std::uint32_t left = std::uint32_t(buffer.byteCount());
      while (left > 0) {
        const std::uint32_t part = std::min(left, decode_helper::kMaxPayload);
        Send(decode_helper::Record(decode_helper::kSamples, data, part));
        data += part;
        left -= part;
      }
    });
    // The length, once the decoder knows it: the program refuses at once what it could not hold.
    QObject::connect(source, &QAudioDecoder::durationChanged, [](qint64 milliseconds) {
      if (milliseconds > 0) Send(decode_helper::LengthRecord(milliseconds));
    });
    // The end is said at once and the process leaves without tearing the decoder down: the
    // samples are what counts.
    QObject::connect(source, &QAudioDecoder::finished, [&start_next_span, &sent, timeline, length_us] {
      SendPlaced(timeline->Finish(length_us()), sent.bytesPerFrame());
      if (start_next_span()) return;
      Send(decode_helper::Record(decode_helper::kDone, nullptr, 0));
      ::_exit(0);
    });
    QObject::connect(source, QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error),
                     [&next_span](QAudioDecoder::Error code) {
                       if (next_span > 0) {
                         Send(decode_helper::Record(decode_helper::kDone, nullptr, 0));
                       } else {
                         Send(decode_helper::ErrorRecord(std::int32_t(code)));
                       }
                       ::_exit(0);
                     });
  };
  connect_decoder(decoder, measured_us);
  decoder.start();
  return app.exec();
}
