// MIDI export of triplets: on every export grid the notes of a triplet start and stop at
// thirds of its span, with musical (rounded) timing and without.
#include <gtest/gtest.h>

#include <QFile>
#include <map>

#include "formats/midi/MidiExport.h"
#include "formats/midi/MidiTimeBase.h"
#include "formats/midifile/MidiFile.h"
#include "model/job/TranscriptionJob.h"
#include "tests/formats/MidiTestHelpers.h"

namespace {

constexpr double kQuarter = 0.5;  // seconds, 120 quarter notes per minute

std::shared_ptr<TranscriptionJob> MakeTripletJob() {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  for (int i = 0; i < 8; ++i) job->beats.emplace_back(i % 4 + 1, kQuarter * i);
  job->beats.front() = Beat(1, 0.0, 4, 4, 120);
  job->beats.emplace_back(1, kQuarter * 8);
  job->beats_analyzer.UpdateMeasures();
  job->export_settings.midi_tempo = MIDI_TEMPO_ANNOTATED;

  // An eighth triplet over the second beat (keys 60, 62, 64) and a quarter triplet over the
  // second half of the measure (keys 65, 67, 69), each note lasting its third.
  std::vector<Note> notes;
  for (int i = 0; i < 3; ++i) {
    notes.emplace_back(60 + 2 * i, kQuarter * (1.0 + i / 3.0), kQuarter * (1.0 + (i + 1) / 3.0));
    notes.emplace_back(65 + 2 * i, kQuarter * (2.0 + 2.0 * i / 3.0),
                       kQuarter * (2.0 + 2.0 * (i + 1) / 3.0));
  }
  job->note_data.SetNotes({}, notes);
  NoteData& data = job->note_data;
  for (const std::set<size_t>& triplet : {std::set<size_t>{0, 2, 4}, std::set<size_t>{1, 3, 5}}) {
    auto action = data.MakeTripletAction(data.NotesAt(triplet), false);
    EXPECT_NE(action, nullptr);
    if (action) job->actions.DoAction(action);
  }
  return job;
}

struct Ticks {
  int on = -1;
  int off = -1;
};

// Key (MIDI number) -> the ticks of its note, read back from the written file.
std::map<int, Ticks> ExportedTicks(const std::shared_ptr<TranscriptionJob>& job,
                                   const QString& name, int& ticks_per_quarter) {
  const QString path = miditest::ScratchFolder() + "/" + name;
  QFile::remove(path);
  job->output_paths[TranscriptionJob::kSlotMidi] = path;
  EXPECT_TRUE(MidiExport(job, nullptr));
  midifile::MidiFile file;
  EXPECT_TRUE(file.Read(path.toStdString())) << file.ErrorText();
  ticks_per_quarter = file.TicksPerQuarterNote();
  std::map<int, Ticks> ticks;
  for (int track = 0; track < file.TrackCount(); ++track)
    for (const midifile::MidiEvent& event : file.Track(track)) {
      if (event.IsNoteOn()) ticks[event.Key()].on = event.tick;
      if (event.IsNoteOff()) ticks[event.Key()].off = event.tick;
    }
  return ticks;
}

}  // namespace

TEST(MidiTriplets, TripletNotesLieAtThirdsOnEveryExportGrid) {
  for (int grid : {4, 8, 16, 32}) {
    for (bool rounded : {true, false}) {
      const std::string where =
          "grid " + std::to_string(grid) + (rounded ? ", rounded" : ", recorded");
      auto job = MakeTripletJob();
      job->export_settings.smallest_notes_per_quarter = grid;
      job->export_settings.midi_use_rounded_timing = rounded;
      int tpq = 0;
      const std::map<int, Ticks> ticks =
          ExportedTicks(job, QString("triplets_%1_%2.mid").arg(grid).arg(rounded), tpq);
      ASSERT_EQ(tpq, grid * 6) << where;  // a third of a quarter is a whole number of ticks

      const int third = tpq / 3;
      for (int i = 0; i < 3; ++i) {
        const Ticks eighth = ticks.at(21 + 60 + 2 * i);
        EXPECT_EQ(eighth.on, tpq + i * third) << where << " eighth triplet note " << i;
        EXPECT_EQ(eighth.off, tpq + (i + 1) * third) << where << " eighth triplet note " << i;
        const Ticks quarter = ticks.at(21 + 65 + 2 * i);
        EXPECT_EQ(quarter.on, 2 * tpq + 2 * i * third) << where << " quarter triplet note " << i;
        EXPECT_EQ(quarter.off, 2 * tpq + 2 * (i + 1) * third)
            << where << " quarter triplet note " << i;
      }
    }
  }
}
