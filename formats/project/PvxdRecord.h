#pragma once
// The in-memory form of a project file: one plain record whose fields, in declaration order,
// are the tags of the file in writer order. It owns everything by value and holds no pointer
// into a job; it lives for one save, load or upload on the thread that made it.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/project/PvxdMidiSettings.h"
#include "formats/project/PvxdSheetSettings.h"
#include "formats/tagged/TaggedField.h"

// The notes that share one triplet: one entry of the record's tag-44 list. Nested tags:
// 1 note indices (positions among the notes part of the note arrays), 2 and 3 the span.
struct PvxdTripletGroup {
  std::vector<int32_t> note_indices;
  double start_time = 0.0;
  double stop_time = 0.0;
};

// Every number 0, flag false, text, array and list empty when made (the version too).
// Texts are UTF-8; times are seconds. Tag numbers are noted beside each field.
struct PvxdRecord {
  int32_t version = 0;                        // 1
  std::string created_version;                // 37: version text of the program that made the job
  std::string program_version;                // 38: version text of the program that wrote it
  std::string source_path;                    // 2
  std::string title;                          // 3
  double start_time = 0.0;                    // 4
  double stop_time = 0.0;                     // 5
  int32_t sample_rate = 0;                    // 6, whole hertz
  int32_t channel_count = 0;                  // 7
  int32_t frame_count = 0;                    // 8
  std::vector<int16_t> planar_samples;        // 9: versions 6 and 7 only, channel after channel
  TaggedBytes audio_bytes;                    // 43: one Ogg Vorbis stream
  bool whole_song = false;                    // 39
  int32_t spectrogram_frames = 0;             // 10
  double spectrogram_start = 0.0;             // 11
  double spectrogram_stop = 0.0;              // 12
  double spectrogram_time_step = 0.0;         // 13
  double bins_per_key = 0.0;                  // 14
  double level_min = 0.0;                     // 15
  double level_max = 0.0;                     // 16
  TaggedBytes spectrogram_bytes;              // 17: bins x frames, bin by bin
  double low_percentile = 0.0;                // 18
  double high_percentile = 0.0;               // 19
  double low_level = 0.0;                     // 20
  double high_level = 0.0;                    // 21
  double volume_scale = 0.0;                  // 22
  int32_t smallest_notes_per_quarter = 0;     // 42
  // Notes then candidates, one element each in every note array.
  std::vector<int16_t> note_keys;             // 24
  std::vector<double> note_start_times;       // 25
  std::vector<double> note_stop_times;        // 26: 0 = open
  std::vector<float> note_probabilities;      // 27
  std::vector<uint8_t> note_volumes;          // 28
  std::vector<uint8_t> note_is_candidate;     // 29
  std::vector<PvxdTripletGroup> triplet_groups;  // 44
  std::vector<int8_t> note_groups;            // 45
  std::vector<uint8_t> note_locked;           // 50
  std::vector<int8_t> note_triplet_indices;   // 55: 0..2, -1 for none
  std::vector<uint8_t> note_absorbed_candidate;  // 56
  // Beats in time order, one element each in every beat array.
  std::vector<int32_t> beat_numbers;          // 30
  std::vector<float> beat_times_float;        // 31
  std::vector<double> beat_times;             // 54
  std::vector<int32_t> beat_time_signature_tops;     // 32: 0 = unchanged
  std::vector<int32_t> beat_time_signature_bottoms;  // 33: 0 = unchanged
  std::vector<int32_t> beat_tempos;           // 34: 0 = unchanged
  std::vector<int32_t> beat_keys;             // 35: 1000 = unchanged
  int32_t beat_drag_count = 0;                // 36: editor gestures that dragged beats
  int32_t measure_display_offset = 0;         // 53
  uint64_t reserved_number = 0;               // 40
  std::string reserved_text;                  // 41
  double view_centre_x = 0.0;                 // 46
  double view_centre_y = 0.0;                 // 47
  double time_zoom = 0.0;                     // 48: slider fraction 0..1
  double key_zoom = 0.0;                      // 49: slider fraction 0..1
  PvxdSheetSettings sheet_settings;           // 51
  PvxdMidiSettings midi_settings;             // 52

  // Returns the record to the state of a new one.
  void Reset() { *this = PvxdRecord(); }
};

// The record's field stream in writer order: scalars and byte blocks always, texts, arrays and
// the triplet list only when not empty, the two settings records last. Fails only on allocation
// (or std::length_error for a payload of 2 GiB or more).
TaggedBytes WritePvxdRecord(const PvxdRecord& record);
