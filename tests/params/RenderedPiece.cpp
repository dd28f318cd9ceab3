/*
 * Makes a piano piece with known beats and onsets for the tests to compare against. Render has a
 * script write the MIDI file through RunPython, lets RenderMidi turn it into a WAV file unless one
 * is already in the build folder, and reads the sound back with LoadMono. The beats come from the
 * script's standard output and the onsets from a notes file beside the MIDI file. Both outside
 * programs are started by Run, which turns a failure into a reason in `why`.
 */
#include "tests/params/RenderedPiece.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUuid>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioConversion.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TimeScale.h"

namespace renderedpiece {
namespace {

const char kPython[] = "/usr/bin/python3";
const char kSoundFont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The arguments go to the program as a list with no shell between, so paths with blanks need no
// quoting. `out` may be null when the output is not wanted.
bool Run(const QString& program, const QStringList& arguments, QByteArray* out, std::string& why) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(testtime::Ms(10000))) {
    why = program.toStdString() + " is not installed";
    return false;
  }
  // The exit code means something only after a normal exit, so the timeout and the crash are
  // tested before it.
  if (!process.waitForFinished(testtime::Ms(120000)) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    why = program.toStdString() + " failed: " + process.readAllStandardError().toStdString();
    return false;
  }
  if (out) *out = process.readAllStandardOutput();
  return true;
}

}  // namespace

bool RunPython(const std::vector<std::string>& arguments, std::string* out, std::string& why) {
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  QByteArray bytes;
  if (!Run(kPython, list, &bytes, why)) return false;
  if (out) *out = bytes.toStdString();
  return true;
}

bool RenderMidi(const std::string& midi_path, const std::string& wav_path, std::string& why) {
  if (!QFileInfo::exists(kSoundFont)) {
    why = std::string(kSoundFont) + " is missing (package fluid-soundfont-gm)";
    return false;
  }
  return Run("fluidsynth",
             {"-ni", "-q", "-g", "0.8", "-r", "44100", "-F", QString::fromStdString(wav_path), kSoundFont,
              QString::fromStdString(midi_path)},
             nullptr, why);
}

bool LoadMono(const std::string& path, std::vector<float>& mono, std::string& why) {
  AudioClip clip;
  // Nothing here resamples, so another rate is refused rather than shifting the times.
  if (!clip.LoadFile(path) || clip.channel_count <= 0 || clip.sample_rate != 44100) {
    why = "cannot read " + path;
    return false;
  }
  mono = MonoMix(clip.samples, clip.channel_count, clip.frame_count);
  return true;
}

bool Render(int meter, double bpm, int bars, Piece& piece, std::string& why) {
  if (!QFileInfo::exists(kSoundFont)) {
    why = std::string(kSoundFont) + " is missing (package fluid-soundfont-gm)";
    return false;
  }
  const QString folder = testpaths::BinaryDir() + "/test_fixtures";
  QDir().mkpath(folder);
  const QString stem = folder + QString("/piano_%1_%2_%3").arg(meter).arg(bpm).arg(bars);
  const QString script = testpaths::SourceDir() + "/tools/beat_fixtures/make_beat_midi.py";
  // Unique scratch names: tests of one binary may render the same piece at once.
  const QString scratch = stem + "." + QUuid::createUuid().toString(QUuid::Id128);
  std::string beat_text;
  // The script runs even when the WAV file is cached, because the beats and onsets are not stored
  // with it.
  if (!RunPython({script.toStdString(), (scratch + ".mid").toStdString(), std::to_string(meter),
                  std::to_string(bpm), std::to_string(bars)},
                 &beat_text, why))
    return false;
  if (!QFileInfo::exists(stem + ".wav")) {
    // The sound is written under the scratch name and renamed when complete, so another test never
    // loads a half-written file.
    if (!RenderMidi((scratch + ".mid").toStdString(), (scratch + ".wav").toStdString(), why)) return false;
    QFile::rename(scratch + ".wav", stem + ".wav");  // fails harmlessly when another test won
    QFile::remove(scratch + ".wav");
  }
  QFile::remove(scratch + ".mid");
  QFile note_file(scratch + ".mid.notes");
  note_file.open(QIODevice::ReadOnly);
  std::istringstream note_lines(note_file.readAll().toStdString());
  // The notes are already in memory, so the file can go.
  note_file.remove();
  piece.notes.clear();
  double onset;
  int key;
  while (note_lines >> onset >> key) piece.notes.emplace_back(onset, key);

  if (!LoadMono((stem + ".wav").toStdString(), piece.mono, why)) return false;
  piece.beats.clear();
  std::istringstream lines(beat_text);
  double time;
  int number;
  while (lines >> time >> number) piece.beats.emplace_back(time, number);
  return !piece.beats.empty();
}

}  // namespace renderedpiece
