#pragma once
// Jobs, loads and writers of every project-file layout for the project-file tests.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "formats/project/PvxdRecord.h"
#include "model/job/TranscriptionJob.h"

namespace project_fixtures {

// A job whose language table holds each key's own name as its text.
std::shared_ptr<TranscriptionJob> NewJob();

// A job as the pipeline leaves it: `seconds` of a stereo 440 Hz tone at 44100 Hz, a 4 x 10
// spectrogram, 4/4 beats every 0.5 s to 2.0 s, four notes (three in a triplet), two
// candidates, view state, a clef map, changed export settings, 8 steps per quarter.
std::shared_ptr<TranscriptionJob> MakeFixtureJob(double seconds);

struct Loaded {
  std::shared_ptr<TranscriptionJob> job;
  std::vector<std::string> messages;
  std::vector<std::string> notices;
  int32_t file_version = 0;
};
Loaded LoadProject(const QString& path);
Loaded LoadProjectBytes(const std::vector<uint8_t>& bytes);
// Expects loaded's notes to be intact's, field by field, with as many candidates and beats.
void ExpectSameNotes(const Loaded& loaded, const Loaded& intact);

QString ScratchPath(const QString& name);
void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const QString& path);

// Version 6 or 7: the version as a big-endian int32, then the record's tagged fields.
std::vector<uint8_t> OldLayoutFile(int32_t version, const PvxdRecord& record);
// A version 6/7 record: mono 8000 Hz audio of 800 frames, three beats, two notes and a
// candidate, a 4 x 10 spectrogram.
PvxdRecord OldFixtureRecord();

// The content of a version 1 to 5 file; the writer leaves out what the version lacks.
struct EarlySpec {
  int32_t version = 5;
  std::string title = "Old song";
  int32_t start_ms = 0;
  int32_t stop_ms = 1000;
  int32_t sample_rate = 8000;
  int32_t channels = 1;
  int32_t frames = 800;
  int32_t spectrogram_count = 1;
  int32_t announced_bins = 4;
  int32_t announced_frames = 10;
  int32_t bins_per_key_milli = 50;  // 4 bins
  int32_t step_ms = 100;            // 10 frames over 0..1000 ms
  uint64_t min_micro = 0;
  uint64_t max_micro = 2000000;
  std::vector<int32_t> skipped_integers = {7, 8};
  int32_t volume_scale_micro = 1500000;
  struct Item {
    int32_t key, start_ms, stop_ms, probability, volume;
  };
  std::vector<Item> notes = {{40, 0, 500, 90, 100}, {44, 500, 1000, 80, 90}};
  std::vector<Item> candidates = {{47, 250, 999, 57, 30}};
  int32_t meter = 4;
  std::vector<std::pair<int32_t, int32_t>> beats = {
      {1, 0}, {2, 500}, {3, 1000}, {4, 1500}, {1, 2000}};
  std::vector<std::pair<int32_t, int32_t>> skipped_pairs = {{1, 2}};
  std::string source_path = "/music/old.wav";
};
std::vector<uint8_t> EarlyFile(const EarlySpec& spec);

}  // namespace project_fixtures
