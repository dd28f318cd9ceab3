/*
 * Builds, sorts, writes and times the tracks of a MIDI file held in memory. The builders append
 * without ordering, so SortTracks has to run before ToBytes, which turns absolute ticks into the
 * differences the format stores. For a file that was read, DoTimeAnalysis fills in the seconds and
 * LinkNotePairs the partner indexes; DurationSeconds needs both. Sorting discards the links, so
 * pairing comes after it.
 */
#include "formats/midifile/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <utility>

namespace midifile {
namespace {

constexpr uint32_t kMaxVariableLength = 0x0FFFFFFF;  // four bytes of seven bits
constexpr int kMaxTempoMicroseconds = 0xFFFFFF;
constexpr int kDefaultTempoMicroseconds = 500000;  // 120 quarter notes per minute

// Splits the value into groups of seven bits, lowest first, then writes them highest first with
// the top bit set on all but the last. 200 gives the groups 0x48 and 0x01 and is written as 81 48;
// 0 still gives one byte.
void AppendVariableLength(std::string& out, uint32_t value) {
  value = std::min(value, kMaxVariableLength);
  uint8_t groups[4];
  int count = 0;
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<char>(groups[--count] | 0x80));
  out.push_back(static_cast<char>(groups[0]));
}

void AppendBigEndian(std::string& out, uint32_t value, int byte_count) {
  for (int i = byte_count - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Sorting rank at one tick: meta, other channel messages, note-offs, note-ons.
int KindRank(const MidiEvent& event) {
  // System-exclusive events and events without bytes share the rank of meta events.
  if (event.IsMeta() || event.bytes.empty() || event.bytes[0] >= 0xF0) return 0;
  if (event.IsNoteOn()) return 3;
  if (event.IsNoteOff()) return 2;
  return 1;
}

bool IsEndOfTrack(const MidiEvent& event) { return event.MetaType() == 0x2F; }

}  // namespace

MidiFile::MidiFile() { Clear(); }

void MidiFile::Clear() {
  tracks_.assign(1, {});
  ticks_per_quarter_ = kDefaultTicksPerQuarter;
  smpte_ticks_per_second_ = 0;
  error_.clear();
}

void MidiFile::SetTicksPerQuarterNote(int ticks) {
  ticks_per_quarter_ = std::clamp(ticks, 1, 0x7FFF);
}

int MidiFile::AddTrack() {
  tracks_.emplace_back();
  return static_cast<int>(tracks_.size()) - 1;
}

// An unknown track throws before anything is stored. The event goes to the end of the track
// whatever its tick.
void MidiFile::AddEvent(int track, int tick, std::vector<uint8_t> bytes) {
  std::vector<MidiEvent>& events = tracks_.at(track);
  MidiEvent event;
  event.tick = std::max(tick, 0);
  event.bytes = std::move(bytes);
  events.push_back(std::move(event));
}

void MidiFile::AddTimeSignature(int track, int tick, int numerator, int denominator,
                                int clocks_per_click, int thirty_seconds_per_quarter) {
  // Counts the doublings that fit into the denominator: 8 gives 3, 6 gives 2, and 1 or less gives
  // 0. The limit of 30 keeps the shift inside an int.
  int power = 0;
  while (power < 30 && denominator >= (2 << power)) ++power;
  AddEvent(track, tick,
           {0xFF, 0x58, 0x04, static_cast<uint8_t>(numerator), static_cast<uint8_t>(power),
            static_cast<uint8_t>(clocks_per_click), static_cast<uint8_t>(thirty_seconds_per_quarter)});
}

void MidiFile::AddTempo(int track, int tick, double quarters_per_minute) {
  // This default stays for a negative or NaN tempo, which fails both tests below; a tempo of
  // exactly 0 becomes the slowest one that fits.
  int microseconds = kDefaultTempoMicroseconds;
  if (quarters_per_minute > 0.0) {
    // The limit is compared as a double because converting a value too large for an int is
    // undefined. 120 quarter notes per minute gives 500000, written as 07 A1 20.
    const double exact = 60.0 / quarters_per_minute * 1000000.0 + 0.5;
    microseconds = exact >= kMaxTempoMicroseconds ? kMaxTempoMicroseconds
                                                  : std::max(1, static_cast<int>(exact));
  } else if (quarters_per_minute == 0.0) {
    microseconds = kMaxTempoMicroseconds;
  }
  AddEvent(track, tick,
           {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds >> 16),
            static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)});
}

void MidiFile::AddProgramChange(int track, int tick, int channel, int program) {
  AddEvent(track, tick, {static_cast<uint8_t>(0xC0 | (channel & 0x0F)),
                         static_cast<uint8_t>(program & 0x7F)});
}

void MidiFile::AddInstrumentName(int track, int tick, const std::string& text) {
  // Up to 127 the length fits one variable-length byte, so it can be written directly.
  const size_t length = std::min<size_t>(text.size(), 127);
  std::vector<uint8_t> bytes = {0xFF, 0x04, static_cast<uint8_t>(length)};
  bytes.insert(bytes.end(), text.begin(), text.begin() + length);
  AddEvent(track, tick, std::move(bytes));
}

void MidiFile::AddNoteOn(int track, int tick, int channel, int key, int velocity) {
  AddEvent(track, tick, {static_cast<uint8_t>(0x90 | (channel & 0x0F)),
                         static_cast<uint8_t>(key & 0x7F), static_cast<uint8_t>(velocity & 0x7F)});
}

void MidiFile::AddNoteOff(int track, int tick, int channel, int key, int velocity) {
  AddEvent(track, tick, {static_cast<uint8_t>(0x80 | (channel & 0x0F)),
                         static_cast<uint8_t>(key & 0x7F), static_cast<uint8_t>(velocity & 0x7F)});
}

void MidiFile::SortTracks() {
  for (std::vector<MidiEvent>& events : tracks_) {
    // With note-offs ahead of note-ons at one tick, a key struck again just as it is released ends
    // its old note first, and LinkNotePairs then matches the right events. Stability keeps the
    // order of addition within a rank.
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
      if (a.tick != b.tick) return a.tick < b.tick;
      return KindRank(a) < KindRank(b);
    });
    // Pair links are indexes and would point at the wrong events after the move.
    for (MidiEvent& event : events) event.linked = -1;
  }
}

std::string MidiFile::ToBytes() const {
  std::string out = "MThd";
  AppendBigEndian(out, 6, 4);
  AppendBigEndian(out, tracks_.size() > 1 ? 1 : 0, 2);
  AppendBigEndian(out, static_cast<uint32_t>(std::min<size_t>(tracks_.size(), 0xFFFF)), 2);
  AppendBigEndian(out, static_cast<uint32_t>(ticks_per_quarter_), 2);
  for (const std::vector<MidiEvent>& events : tracks_) {
    std::string body;
    int32_t previous = 0;
    for (const MidiEvent& event : events) {
      // A stored end-of-track event is dropped because one is appended below. Skipping leaves
      // previous alone, so the next delta still counts from the last event written.
      if (IsEndOfTrack(event) || event.bytes.empty()) continue;
      // An event earlier than its predecessor gets delta 0: tick 50 after tick 100 is written at
      // 100.
      AppendVariableLength(body, static_cast<uint32_t>(std::max(event.tick - previous, 0)));
      previous = std::max(previous, event.tick);
      body.append(event.bytes.begin(), event.bytes.end());
    }
    // Delta 0, then FF 2F 00. The explicit length is needed because the text begins with a zero
    // byte, where a C string would end.
    body.append("\x00\xFF\x2F\x00", 4);
    out += "MTrk";
    AppendBigEndian(out, static_cast<uint32_t>(body.size()), 4);
    out += body;
  }
  return out;
}

bool MidiFile::Write(std::ostream& out) const {
  const std::string bytes = ToBytes();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void MidiFile::DoTimeAnalysis() {
  // Time-code ticks have a fixed length, so tempo events play no part here.
  if (smpte_ticks_per_second_ > 0) {
    for (std::vector<MidiEvent>& events : tracks_)
      for (MidiEvent& event : events) event.seconds = event.tick / double(smpte_ticks_per_second_);
    return;
  }
  // Tempo map of all tracks; at one tick the event of the later track wins.
  std::map<int32_t, int> tempos;
  for (const std::vector<MidiEvent>& events : tracks_)
    for (const MidiEvent& event : events)
      if (event.MetaType() == 0x51 && event.bytes.size() == 6)
        tempos[event.tick] = (event.bytes[3] << 16) | (event.bytes[4] << 8) | event.bytes[5];

  struct Segment {
    int32_t tick;
    double seconds;
    double seconds_per_tick;
  };
  const double ticks_per_quarter = ticks_per_quarter_;
  // Each segment holds the time at its first tick and its tick length. At 480 ticks per quarter, a
  // tempo of 1000000 at tick 480 starts at 0.5 s, and tick 960 falls at 1.5 s.
  std::vector<Segment> segments = {{0, 0.0, kDefaultTempoMicroseconds / 1e6 / ticks_per_quarter}};
  for (const auto& [tick, microseconds] : tempos) {
    const Segment& last = segments.back();
    // Computed before push_back, which may move the segments and leave last dangling.
    const double seconds = last.seconds + (double(tick) - last.tick) * last.seconds_per_tick;
    segments.push_back({tick, seconds, microseconds / 1e6 / ticks_per_quarter});
  }
  for (std::vector<MidiEvent>& events : tracks_) {
    for (MidiEvent& event : events) {
      // Finds the first segment past the event; the one before it applies. Since the first segment
      // starts at tick 0 and stored ticks are not negative, there is one. Of two segments at tick
      // 0 the later, explicit tempo is taken.
      auto after = std::upper_bound(segments.begin(), segments.end(), event.tick,
                                    [](int32_t tick, const Segment& s) { return tick < s.tick; });
      const Segment& s = *(after - 1);
      event.seconds = s.seconds + (double(event.tick) - s.tick) * s.seconds_per_tick;
    }
  }
}

int MidiFile::LinkNotePairs() {
  int pairs = 0;
  for (std::vector<MidiEvent>& events : tracks_) {
    // Open note-ons per (channel, key), latest last.
    std::map<std::pair<int, int>, std::vector<int32_t>> open;
    for (size_t i = 0; i < events.size(); ++i) {
      MidiEvent& event = events[i];
      // Clears links from an earlier call. Partners are set only on events already passed, so this
      // does not undo a pair made in this run.
      event.linked = -1;
      if (event.IsNoteOn()) {
        open[{event.Channel(), event.Key()}].push_back(static_cast<int32_t>(i));
      } else if (event.IsNoteOff()) {
        auto found = open.find({event.Channel(), event.Key()});
        if (found == open.end() || found->second.empty()) continue;
        // With note-ons of one key at indexes 0 and 2, the first note-off takes 2 and the next
        // takes 0.
        const int32_t on = found->second.back();
        found->second.pop_back();
        events[on].linked = static_cast<int32_t>(i);
        event.linked = on;
        ++pairs;
      }
    }
  }
  return pairs;
}

double MidiFile::DurationSeconds(int track, int index) const {
  const std::vector<MidiEvent>& events = Track(track);
  const MidiEvent& event = events.at(index);
  if (event.linked < 0 || event.linked >= static_cast<int32_t>(events.size())) return 0.0;
  // The absolute value lets the index name either end of the pair.
  return std::fabs(events[event.linked].seconds - event.seconds);
}

}  // namespace midifile
