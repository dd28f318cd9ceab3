// Notes before the first beat: the score gives them beats at the first beat's interval, as a
// pickup measure (implicit, numbered 0) after whole measures when they reach back further.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/formats/MusicXmlValidation.h"
#include "tests/formats/ScoreChecks.h"
#include "tests/formats/SheetFixtures.h"

namespace {

using sheetfixtures::kSecondsPerQuarter;

// The fixture's measures with every beat moved `lead` seconds later, so notes can sound before
// the first beat while the job still starts at 0 s.
std::shared_ptr<TranscriptionJob> JobStartingAt(double lead, const std::vector<sheetfixtures::MeasureSpec>& measures) {
  auto job = sheetfixtures::MakeSheetJob(measures);
  for (Beat& beat : job->beats) beat.time += lead;
  job->beats_analyzer.UpdateMeasures();
  return job;
}

}  // namespace

TEST(PickupMeasure, NotesBeforeTheFirstBeatKeepTheirPlace) {
  struct Case {
    const char* name;
    int top;
    std::vector<double> before;  // note starts in quarters before the first beat
    int pickup_quarters;         // 0: no implicit measure
    int lead_in_measures;        // whole measures written before the first beat's measure
  };
  const Case cases[] = {
      {"two beats in 4/4", 4, {2.0, 1.0, 0.5}, 2, 0},
      {"one beat in 3/4", 3, {1.0}, 1, 0},
      {"five beats in 4/4: a pickup, then a whole measure", 4, {5.0, 2.0}, 1, 1},
      {"exactly a measure: no pickup", 4, {4.0, 3.0}, 0, 1},
      // Within half a grid step (a sixteenth here) a note belongs to the first beat itself.
      {"a note just early", 4, {0.1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double lead = 6.0 * kSecondsPerQuarter;
    auto job = JobStartingAt(lead, {{c.top, 4, 120, 0}, {c.top, 0, 0, Beat::kKeyUnchanged}});
    std::vector<Note> notes;
    std::multiset<std::pair<double, int>> expected;  // quarters from the first beat, key
    int key = 40;
    for (double q : c.before) {
      notes.emplace_back(key, lead - q * kSecondsPerQuarter, lead - q * kSecondsPerQuarter + 0.2);
      expected.emplace(q < 0.25 ? 0.0 : -q, key++);
    }
    notes.emplace_back(key, lead, lead + 0.4);
    expected.emplace(0.0, key);
    job->note_data.SetNotes({}, notes);
    const size_t beat_count = job->beats.size();

    const QByteArray text = sheetfixtures::WriteScore(job);
    const testxml::SchemaCheck schema = testxml::ValidateMusicXml(text);
    EXPECT_TRUE(schema.valid) << schema.messages.toStdString();
    const testxml::XmlNode score = testxml::ParseXml(text);
    const std::vector<const testxml::XmlNode*> measures = sheetfixtures::Measures(score);
    const size_t added = (c.pickup_quarters > 0 ? 1 : 0) + size_t(c.lead_in_measures);
    ASSERT_EQ(measures.size(), 2 + added) << text.toStdString();

    const int divisions = measures[0]->Text("attributes/divisions").toInt();
    std::vector<int64_t> lengths(measures.size(), int64_t(c.top) * divisions);
    if (c.pickup_quarters > 0) {
      lengths[0] = int64_t(c.pickup_quarters) * divisions;
      EXPECT_EQ(measures[0]->attributes.value("implicit"), "yes");
    } else {
      EXPECT_FALSE(measures[0]->attributes.contains("implicit"));
    }
    for (size_t m = 0; m < measures.size(); ++m)
      EXPECT_EQ(measures[m]->attributes.value("number").toInt(), int(m) + (c.pickup_quarters > 0 ? 0 : 1));
    EXPECT_EQ(measures[0]->Text("attributes/time/beats").toInt(), c.top);
    for (size_t m = 1; m < measures.size(); ++m) EXPECT_FALSE(measures[m]->Has("attributes/time"));

    const scorechecks::ScoreWalk walk = scorechecks::WalkScore(score, lengths, 2);
    EXPECT_TRUE(walk.errors.empty()) << walk.errors.front();
    const double first_beat = c.pickup_quarters + double(c.lead_in_measures) * c.top;
    std::multiset<std::pair<double, int>> written;
    for (const auto& [onset, note_key] : walk.starts)
      written.emplace(double(onset) / divisions - first_beat, note_key);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(job->beats.size(), beat_count);  // the job keeps its own beats
  }
}
