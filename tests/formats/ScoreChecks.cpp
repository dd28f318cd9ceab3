/*
 * Reads a parsed MusicXML score back into note starts and checks that its measures add up.
 * WalkScore follows a time cursor through each measure of the first part, uses KeyOfPitch to tell
 * notes from rests, and collects errors instead of stopping.
 */
#include "tests/formats/ScoreChecks.h"

#include <map>

namespace scorechecks {

// Counts keys from A0 = 0: A4 is (4 + 1) * 12 + 9 = 69, less 21 gives 48. Without a pitch, as for
// a rest, the result is -1.
int KeyOfPitch(const testxml::XmlNode& note) {
  const testxml::XmlNode* pitch = note.Child(QStringLiteral("pitch"));
  if (pitch == nullptr) return -1;
  static const std::map<QString, int> semitones_from_c = {
      {"C", 0}, {"D", 2}, {"E", 4}, {"F", 5}, {"G", 7}, {"A", 9}, {"B", 11}};
  const int midi = (pitch->Text("octave").toInt() + 1) * 12 +
                   semitones_from_c.at(pitch->Text("step")) + pitch->Text("alter").toInt();
  return midi - 21;
}

ScoreWalk WalkScore(const testxml::XmlNode& score, const std::vector<int64_t>& measure_lengths,
                    int staves) {
  ScoreWalk walk;
  const testxml::XmlNode* part = score.Child(QStringLiteral("part"));
  const auto measures = part ? part->Children(QStringLiteral("measure"))
                             : std::vector<const testxml::XmlNode*>();
  if (measures.size() != measure_lengths.size())
    walk.errors.push_back("measure count " + std::to_string(measures.size()));
  int64_t measure_start = 0;
  for (size_t m = 0; m < measures.size() && m < measure_lengths.size(); ++m) {
    const std::string where = "measure " + std::to_string(m + 1);
    std::map<int, int64_t> filled;
    int64_t time = 0;
    int64_t last_onset = 0;
    for (const testxml::XmlNode& child : measures[m]->children) {
      const int64_t duration = child.Text(QStringLiteral("duration")).toLongLong();
      if (child.name == QLatin1String("backup")) {
        time -= duration;
        // A backup has to land exactly on the start of the measure, where the next staff begins.
        if (time != 0) walk.errors.push_back(where + ": backup to " + std::to_string(time));
        continue;
      }
      if (child.name != QLatin1String("note")) continue;
      if (duration <= 0) walk.errors.push_back(where + ": note without duration");
      const bool chord = child.Has(QStringLiteral("chord"));
      // A chord note sounds with the note before it, so it takes that onset and neither moves the
      // cursor nor adds to the staff's total.
      const int64_t onset = chord ? last_onset : time;
      if (!chord) {
        filled[child.Text(QStringLiteral("staff")).toInt()] += duration;
        last_onset = time;
        time += duration;
      }
      // A tie of type "stop" continues an earlier note and is no new start.
      bool tied_from_before = false;
      for (const testxml::XmlNode* tie : child.Children(QStringLiteral("tie")))
        tied_from_before |= tie->attributes.value(QStringLiteral("type")) == QLatin1String("stop");
      const int key = KeyOfPitch(child);
      if (key >= 0 && !tied_from_before) walk.starts.emplace(measure_start + onset, key);
    }
    // A staff without notes reads as 0 here and is reported as well.
    for (int staff = 1; staff <= staves; ++staff)
      if (filled[staff] != measure_lengths[m])
        walk.errors.push_back(where + " staff " + std::to_string(staff) + ": " +
                              std::to_string(filled[staff]) + " of " +
                              std::to_string(measure_lengths[m]) + " divisions");
    // Advances by the expected length, so one badly filled measure does not shift the starts in
    // later ones.
    measure_start += measure_lengths[m];
  }
  return walk;
}

}  // namespace scorechecks
