#include "app/start/StartSong.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioConversion.h"
#include "engine/audio/JobMessages.h"
#include "formats/midi/MidiNoteReader.h"
#include "formats/midifile/MidiFileReader.h"
#include "formats/project/ProjectSongHeader.h"
#include "model/tables/FileTypes.h"

namespace {

// An -s or -e value in seconds, as the start job takes it: anything but a whole number is 0.
double Seconds(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  const int ms = parser.value(name).toInt(&ok, 10);
  return ok ? ms / 1000.0 : 0.0;
}

// A MIDI file's render, which spans its notes and 0.1 s before and after them: at most its last
// event's time and those 0.2 s. -1 where the file is too large or damaged to be rendered.
double MidiSongSeconds(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(midifile::MidiFileReader::kMaxFileBytes))
    return -1.0;
  try {
    std::vector<uint8_t> bytes(std::size_t(file.size()));
    if (file.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
      return -1.0;
    const double last = midifile::MidiFileReader::LastEventSeconds(bytes);
    return last < 0 ? -1.0 : last + 2 * MidiNotesRead::kLeadSeconds;
  } catch (const std::bad_alloc&) {
    return -1.0;
  }
}

// What a project's song takes: its range, its stored audio held whole.
void ReadProjectSong(const QString& path, StartSong& song) {
  const ProjectSongHeader header = ReadProjectSongHeaderOf(path);
  if (!header.known) return;
  const double whole = double(header.frame_count) / header.sample_rate;
  if (LongerThanSongLimit(whole)) return;
  song.seconds = std::max(0.0, header.stop_time - header.start_time);
  song.whole_seconds = whole;
  song.sample_rate = header.sample_rate;
  song.channels = header.channel_count;
  song.stored_audio = true;
}

}  // namespace

StartSong StartSongOf(const QCommandLineParser& parser) {
  StartSong song;
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty() || parser.isSet(QStringLiteral("l"))) return song;
  const QString path = QFileInfo(positional.first()).absoluteFilePath();
  const InputFileType type = FileTypeOfFile(path);
  song.opened = type == INPUT_AUDIO || type == INPUT_MIDI || type == INPUT_PVXD;
  if (type == INPUT_MIDI || type == INPUT_PVXD) {
    // Only a regular file is read: opening a named pipe would wait for a writer.
    if (!QFileInfo(path).isFile()) return song;
    if (type == INPUT_PVXD) {
      ReadProjectSong(path, song);
      return song;
    }
    const double seconds = MidiSongSeconds(path);
    // Whatever the section, the whole file is rendered.
    if (seconds >= 0 && !LongerThanSongLimit(seconds)) song.seconds = seconds;
    return song;
  }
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
