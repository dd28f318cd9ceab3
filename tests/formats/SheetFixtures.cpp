/*
 * Builds a job from measure and note specs, runs the score writer on it and reads the resulting
 * text back as a tree.
 */
#include "tests/formats/SheetFixtures.h"

#include "formats/sheet/SheetMusic.h"

namespace sheetfixtures {

std::shared_ptr<TranscriptionJob> MakeSheetJob(const std::vector<MeasureSpec>& measures) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  double time = 0.0;
  int bottom = 4;
  for (const MeasureSpec& m : measures) {
    if (m.bottom != 0) bottom = m.bottom;
    const int beats = m.top != 0 ? m.top : 4;
    for (int b = 1; b <= beats; ++b) {
      Beat beat(b, time);
      if (b == 1) beat = Beat(1, time, m.top, m.bottom, m.tempo, m.key);
      job->beats.push_back(beat);
      // A beat is one 1/bottom note long: in 6/8 it takes 0.5 * 4 / 8 = 0.25 s.
      time += kSecondsPerQuarter * 4.0 / bottom;
    }
  }
  // Must precede UpdateMeasures, so that the measure model sees where the last measure ends.
  job->beats.emplace_back(1, time);
  job->beats_analyzer.UpdateMeasures();
  return job;
}

void SetNotes(TranscriptionJob& job, const std::vector<NoteSpec>& notes) {
  std::vector<Note> list;
  for (const NoteSpec& spec : notes) {
    // Scaling leaves a stop of 0 at 0.0, so an open stop stays open.
    Note note(spec.key, spec.start * kSecondsPerQuarter, spec.stop * kSecondsPerQuarter);
    note.probability = 0.9f;
    list.push_back(note);
  }
  job.note_data.SetNotes({}, list);
}

QByteArray WriteScore(const std::shared_ptr<TranscriptionJob>& job) {
  SheetMusic writer(job);
  return writer.ScoreText();
}

testxml::XmlNode ScoreTree(const std::shared_ptr<TranscriptionJob>& job) {
  return testxml::ParseXml(WriteScore(job));
}

std::vector<const testxml::XmlNode*> Measures(const testxml::XmlNode& score) {
  const testxml::XmlNode* part = score.Child(QStringLiteral("part"));
  // The pointers lead into score, which must outlive them; without a part the list is empty.
  return part ? part->Children(QStringLiteral("measure")) : std::vector<const testxml::XmlNode*>();
}

}  // namespace sheetfixtures
