// Prints what the gui tests check in a saved project file, one fact a line:
//   notes N          the notes (candidates left out)
//   beat_drags N     the editor gestures that dragged beats
//   beats T1 T2 ...  the beat times in seconds
//   downbeats T1 ... the times of the beats that begin a measure
// Usage: gui_project_facts FILE.pvxd; exit code 1 when the file cannot be read.
#include <QFile>
#include <cstdio>

#include "formats/project/PvxdRecordParser.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.pvxd\n", argv[0]);
    return 1;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const QByteArray data = file.readAll();
  const TaggedBytes bytes(data.begin(), data.end());
  PvxdRecord record;
  if (!ParsePvxdRecord(record, bytes)) {
    std::fprintf(stderr, "cannot read %s as a project\n", argv[1]);
    return 1;
  }
  size_t notes = 0;
  for (size_t i = 0; i < record.note_keys.size(); ++i) {
    if (i >= record.note_is_candidate.size() || !record.note_is_candidate[i]) ++notes;
  }
  std::printf("notes %zu\nbeat_drags %d\nbeats", notes, int(record.beat_drag_count));
  for (double t : record.beat_times) std::printf(" %.6f", t);
  std::printf("\ndownbeats");
  for (size_t i = 0; i < record.beat_times.size() && i < record.beat_numbers.size(); ++i) {
    if (record.beat_numbers[i] == 1) std::printf(" %.6f", record.beat_times[i]);
  }
  std::printf("\nstop %.6f\n", record.stop_time);
  return 0;
}
