// partivox-decode FILE: decodes FILE with the platform decoder (16-bit stereo at 44100 Hz)
// and writes the samples to standard output as the stream of DecodeHelperStream.h. It runs
// as a child of the program, which bounds its memory and time and reads a crash of the
// platform decoder as a file that cannot be decoded.
#include <QAudioDecoder>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/audio/DecodeHelperStream.h"
#include "engine/audio/helper/PlatformWavView.h"

namespace {

int stream_fd = -1;

void Send(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(stream_fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(3);  // the program stopped reading: nobody needs the rest
    at += std::size_t(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The stream gets a descriptor of its own; whatever the libraries print goes to stderr.
  stream_fd = ::dup(STDOUT_FILENO);
  if (stream_fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 2;
  std::signal(SIGPIPE, SIG_IGN);
  if (argc != 2) {
    std::fprintf(stderr, "usage: partivox-decode FILE\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  QAudioFormat wanted;
  wanted.setChannelCount(decode_helper::kStreamChannels);
  wanted.setCodec("audio/pcm");
  wanted.setSampleType(QAudioFormat::SignedInt);
  wanted.setSampleRate(decode_helper::kStreamRate);
  wanted.setSampleSize(16);
  wanted.setByteOrder(QAudioFormat::LittleEndian);
  QAudioDecoder decoder;
  decoder.setAudioFormat(wanted);
  // The platform decoder takes the name as a file address, which must be absolute.
  const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  PlatformWavView view = PlatformWavViewOf(path);
  const bool changed = view.Changes();
  PatchedFile patched(path, std::move(view));
  if (changed && patched.open(QIODevice::ReadOnly)) {
    decoder.setSourceDevice(&patched);
  } else {
    decoder.setSourceFilename(path);
  }
  Send(std::string(decode_helper::kMagic, decode_helper::kMagicSize));

  QAudioFormat sent;
  QObject::connect(&decoder, &QAudioDecoder::bufferReady, [&] {
    const QAudioBuffer buffer = decoder.read();
    if (!buffer.isValid()) return;
    const QAudioFormat format = buffer.format();
    if (format != sent) {
      const bool pcm16 = format.sampleSize() == 16 && format.sampleType() == QAudioFormat::SignedInt &&
                         format.byteOrder() == QAudioFormat::LittleEndian;
      Send(decode_helper::FormatRecord(format.sampleRate(), format.channelCount(), pcm16 ? 16 : 0));
      sent = format;
    }
    const char* data = buffer.constData<char>();
    std::uint32_t left = std::uint32_t(buffer.byteCount());
    while (left > 0) {
      const std::uint32_t part = std::min(left, decode_helper::kMaxPayload);
      Send(decode_helper::Record(decode_helper::kSamples, data, part));
      data += part;
      left -= part;
    }
  });
  // The length, once the decoder knows it: the program refuses at once what it could not hold.
  QObject::connect(&decoder, &QAudioDecoder::durationChanged, [](qint64 milliseconds) {
    if (milliseconds > 0) Send(decode_helper::LengthRecord(milliseconds));
  });
  // The end is said at once and the process leaves without tearing the decoder down: the
  // samples are what counts.
  QObject::connect(&decoder, &QAudioDecoder::finished, [] {
    Send(decode_helper::Record(decode_helper::kDone, nullptr, 0));
    ::_exit(0);
  });
  QObject::connect(&decoder, QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error),
                   [](QAudioDecoder::Error code) {
                     Send(decode_helper::ErrorRecord(std::int32_t(code)));
                     ::_exit(0);
                   });
  decoder.start();
  return app.exec();
}
