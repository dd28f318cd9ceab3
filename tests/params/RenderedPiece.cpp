#include "tests/params/RenderedPiece.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUuid>
#include <sstream>

#include "engine/decodekit/DecoderTable.h"
#include "tests/common/TestPaths.h"

namespace renderedpiece {
namespace {

const char kPython[] = "/usr/bin/python3";
const char kSoundFont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

bool Run(const QString& program, const QStringList& arguments, QByteArray* out, std::string& why) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) {
    why = program.toStdString() + " is not installed";
    return false;
  }
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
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
  if (!RunPython({script.toStdString(), (scratch + ".mid").toStdString(), std::to_string(meter),
                  std::to_string(bpm), std::to_string(bars)},
                 &beat_text, why))
    return false;
  if (!QFileInfo::exists(stem + ".wav")) {
    if (!Run("fluidsynth",
             {"-ni", "-q", "-g", "0.8", "-r", "44100", "-F", scratch + ".wav", kSoundFont, scratch + ".mid"},
             nullptr, why))
      return false;
    QFile::rename(scratch + ".wav", stem + ".wav");  // fails harmlessly when another test won
    QFile::remove(scratch + ".wav");
  }
  QFile::remove(scratch + ".mid");
  QFile note_file(scratch + ".mid.notes");
  note_file.open(QIODevice::ReadOnly);
  std::istringstream note_lines(note_file.readAll().toStdString());
  note_file.remove();
  piece.notes.clear();
  double onset;
  int key;
  while (note_lines >> onset >> key) piece.notes.emplace_back(onset, key);

  decodekit::DecodedAudio audio;
  decodekit::DecoderTable().Load(&audio, (stem + ".wav").toStdString());
  if (audio.channel_count <= 0 || audio.sample_rate != 44100) {
    why = "cannot read the rendered piece";
    return false;
  }
  const size_t frames = audio.samples.size() / audio.channel_count;
  piece.mono.assign(frames, 0.0f);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < audio.channel_count; ++c) sum += audio.samples[i * audio.channel_count + c] * 32768.0f;
    piece.mono[i] = sum / audio.channel_count;
  }
  piece.beats.clear();
  std::istringstream lines(beat_text);
  double time;
  int number;
  while (lines >> time >> number) piece.beats.emplace_back(time, number);
  return !piece.beats.empty();
}

}  // namespace renderedpiece
