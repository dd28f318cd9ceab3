#include "app/start/StartSong.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioConversion.h"
#include "engine/audio/JobMessages.h"
#include "model/tables/FileTypes.h"

namespace {

// An -s or -e value in seconds, as the start job takes it: anything but a whole number is 0.
double Seconds(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  const int ms = parser.value(name).toInt(&ok, 10);
  return ok ? ms / 1000.0 : 0.0;
}

}  // namespace

StartSong StartSongOf(const QCommandLineParser& parser) {
  StartSong song;
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty() || parser.isSet(QStringLiteral("l"))) return song;
  const QString path = QFileInfo(positional.first()).absoluteFilePath();
  const InputFileType type = FileTypeOfFile(path);
  song.opened = type == INPUT_AUDIO || type == INPUT_MIDI || type == INPUT_PVXD;
  if (type != INPUT_AUDIO) return song;
  // A length beyond the longest song is the length check's to tell.
  const AnnouncedAudio announced = ReadAnnouncedAudio(path);
  const double whole = AnnouncedSeconds(announced);
  if (!announced.known || whole < 0 || LongerThanSongLimit(whole) || !(announced.sample_rate > 0))
    return song;
  const double start = Seconds(parser, QStringLiteral("s"));
  const double stop = Seconds(parser, QStringLiteral("e"));
  const double frames =
      std::min(whole * announced.sample_rate, double(std::numeric_limits<std::int32_t>::max()));
  const CropWindow section = ChooseCropWindow(announced.sample_rate, std::int32_t(frames),
                                              start == 0 && stop == 0, start, stop);
  song.seconds = section.duration;
  song.whole_seconds = whole;
  song.sample_rate = announced.sample_rate;
  song.channels = int(announced.channels);
  return song;
}
