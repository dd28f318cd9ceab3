/*
 * Decodes the bytes of a Standard MIDI File. WalkFile checks the header and steps through the
 * chunks, and TrackParser cuts each track into event spans that it hands to a callback. Parse uses
 * that walk to fill a MidiFile, while LastEventSeconds uses it to find the length without storing
 * the events. Faults travel upwards as text, the empty text meaning success, and events handed
 * over before a fault stay with the receiver.
 */
#include "formats/midifile/MidiFileReader.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <new>

#include "formats/midifile/MidiFile.h"

namespace midifile {
namespace {

// The caller makes sure that at + count lies within the bytes; count is at most 4, or high bytes
// would be shifted out.
uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

// One event of a track as it stands in the bytes: a meta or system-exclusive event whole,
// from its status byte; a channel message's data bytes, its status given apart (running
// status leaves it out of the bytes).
struct EventSpan {
  int32_t tick = 0;
  uint8_t status = 0;
  // Offsets into the whole file, not into the track; end is one past the last byte.
  size_t begin = 0;
  size_t end = 0;
};

// Reads the events of one track chunk, bytes [begin, end), handing each to take. Returns the
// empty text or the reason reading stopped; event_count counts across all tracks.
class TrackParser {
 public:
  // The event count is held by reference, so that the limit applies to the file as a whole and not
  // to one track.
  TrackParser(const std::vector<uint8_t>& bytes, size_t begin, size_t end, size_t& event_count)
      : bytes_(bytes), pos_(begin), end_(end), event_count_(event_count) {}

  template <typename Take>
  std::string Parse(Take&& take) {
    // 64 bits, so that adding a delta to a tick near the 32-bit limit cannot overflow before the
    // check below.
    int64_t tick = 0;
    // 0 means that no status is in force; a real status byte has its top bit set.
    uint8_t running = 0;
    while (pos_ < end_) {
      uint32_t delta = 0;
      if (!ReadVariableLength(delta)) return Fault("a bad or cut-off delta time");
      tick += delta;
      if (tick > std::numeric_limits<int32_t>::max()) return Fault("an event time beyond the largest tick");
      if (pos_ >= end_) return Fault("a delta time without an event");
      if (event_count_ >= MidiFileReader::kMaxEvents) return Fault("more events than this program reads");

      EventSpan event;
      event.tick = static_cast<int32_t>(tick);
      const uint8_t first = bytes_[pos_];
      bool end_of_track = false;
      if (first == 0xFF || first == 0xF0 || first == 0xF7) {
        event.status = first;
        event.begin = pos_++;
        if (first == 0xFF) {
          if (pos_ >= end_) return Fault("a cut-off meta event");
          // The type byte is noted here but the event is still read and handed over; parsing stops
          // after that, and later bytes of the chunk are ignored.
          end_of_track = bytes_[pos_] == 0x2F;
          ++pos_;
        }
        uint32_t length = 0;
        if (!ReadVariableLength(length)) return Fault("a bad or cut-off event length");
        // Compared with the bytes left, rather than by adding to pos_, so that a huge length
        // cannot wrap around.
        if (length > end_ - pos_) return Fault("an event longer than its track");
        pos_ += length;
        event.end = pos_;
        running = 0;  // meta and system-exclusive events cancel running status
      } else {
        // A first byte below 0x80 is already data and is left unread, so the previous status
        // applies. After 90 3C 40, the bytes 00 3C 00 mean delta 0 and another 90 message, key 3C
        // with velocity 0.
        uint8_t status = running;
        if (first >= 0x80) {
          if (first >= 0xF0) return Fault("a system message that a file cannot hold");
          status = first;
          running = first;
          ++pos_;
        } else if (status == 0) {
          return Fault("data without a status byte");
        }
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const size_t data_count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (data_count > end_ - pos_) return Fault("a cut-off channel message");
        event.status = status;
        event.begin = pos_;
        for (size_t i = 0; i < data_count; ++i) {
          // Faulting before take keeps a half-read message out of the results.
          if (bytes_[pos_] >= 0x80) return Fault("a status byte inside a channel message");
          ++pos_;
        }
        event.end = pos_;
      }
      take(event);
      ++event_count_;
      if (end_of_track) break;
    }
    return {};
  }

 private:
  // Takes seven bits from each byte until one has its top bit clear: 81 48 gives 1 * 128 + 72 =
  // 200. Four bytes at most keep the value within 28 bits.
  bool ReadVariableLength(uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= end_) return false;
      const uint8_t byte = bytes_[pos_++];
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) return true;
    }
    return false;  // more than four bytes
  }

  // The position is the offset in the file, counted from 0; WalkFile puts the track number in
  // front.
  std::string Fault(const std::string& what) const {
    return "holds " + what + " at byte " + std::to_string(pos_);
  }

  const std::vector<uint8_t>& bytes_;
  size_t pos_;
  size_t end_;
  size_t& event_count_;
};

// The header's division: ticks per quarter note, or time-code ticks per second.
struct Division {
  // At most one of the two is set. Both stay 0 when the header is rejected before its division is
  // accepted.
  int ticks_per_quarter = 0;
  int smpte_ticks_per_second = 0;
};

// Checks the header, then hands each track chunk's start to new_track and its events to
// take(track, event) in file order. Returns the empty text or the reason reading stopped.
template <typename NewTrack, typename Take>
std::string WalkFile(const std::vector<uint8_t>& bytes, Division& division, NewTrack&& new_track,
                     Take&& take) {
  if (bytes.size() > MidiFileReader::kMaxFileBytes) return "the file is larger than 16 MB";
  // The length test comes first, so the fixed header fields below can be read without further
  // checks.
  if (bytes.size() < 14 || BigEndian(bytes, 0, 4) != 0x4D546864)  // "MThd"
    return "no Standard MIDI File header";
  const uint32_t header_length = BigEndian(bytes, 4, 4);
  if (header_length != 6) return "a header length of " + std::to_string(header_length) + " bytes, not 6";
  const uint32_t format = BigEndian(bytes, 8, 2);
  const uint32_t announced_tracks = BigEndian(bytes, 10, 2);
  const uint32_t field = BigEndian(bytes, 12, 2);
  if (format > 1) return "MIDI format " + std::to_string(format) + ", which this program does not read";
  if (format == 0 && announced_tracks != 1)
    return "format 0 with " + std::to_string(announced_tracks) + " tracks";
  if (field & 0x8000) {
    // The high byte is the frame rate as a negative number. E7 28 means 25 frames of 40 ticks, or
    // 1000 ticks per second.
    const int frames = -static_cast<int8_t>(field >> 8);
    const int ticks_per_second = frames * static_cast<int>(field & 0xFF);
    if (ticks_per_second <= 0) return "an invalid time-code division";
    division.smpte_ticks_per_second = ticks_per_second;
  } else {
    if (field == 0) return "zero ticks per quarter note";
    division.ticks_per_quarter = static_cast<int>(field);
  }

  std::string fault;
  size_t event_count = 0;
  size_t tracks = 0;
  size_t pos = 14;
  // Ends at the announced number of tracks, so chunks after the last of them are not looked at.
  // Fewer than 8 bytes left cannot hold a chunk header.
  while (fault.empty() && tracks < announced_tracks && pos + 8 <= bytes.size()) {
    const uint32_t type = BigEndian(bytes, pos, 4);
    const uint32_t length = BigEndian(bytes, pos + 4, 4);
    pos += 8;
    size_t end = pos + length;
    // A chunk that runs past the file is still parsed up to the last byte, so its whole events are
    // kept. The cut-off fault is set first and is not replaced by the parser's own.
    if (length > bytes.size() - pos) {
      fault = "track " + std::to_string(tracks + 1) + " is cut off";
      end = bytes.size();
    }
    if (type == 0x4D54726B) {  // "MTrk"; other chunk types are skipped
      new_track();
      // The index handed to take counts from 0; after the increment, tracks serves as the number
      // counted from 1 in the messages.
      const size_t track = tracks++;
      std::string track_fault = TrackParser(bytes, pos, end, event_count)
                                    .Parse([&](const EventSpan& event) { take(track, event); });
      if (fault.empty() && !track_fault.empty())
        fault = "track " + std::to_string(tracks) + " " + track_fault;
    }
    pos = end;
  }
  if (fault.empty() && tracks < announced_tracks)
    fault = "the header announces " + std::to_string(announced_tracks) + " tracks, the file holds " +
            std::to_string(tracks);
  return fault;
}

}  // namespace

std::string MidiFileReader::Parse(const std::vector<uint8_t>& bytes, MidiFile& file) {
  file.Clear();
  // Clear leaves one empty track, which must go so that the first track chunk becomes track 0.
  file.tracks_.clear();
  Division division;
  const std::string fault = WalkFile(
      bytes, division, [&] { file.tracks_.emplace_back(); },
      [&](size_t, const EventSpan& event) {
        MidiEvent stored;
        stored.tick = event.tick;
        // A channel message's status byte goes before its data, running status or not.
        const size_t status_bytes = event.status < 0xF0 ? 1 : 0;
        // For a channel message the span holds data only, so one byte is added in front: the span
        // 3C 40 under status 90 is stored as 90 3C 40.
        stored.bytes.resize(status_bytes + (event.end - event.begin));
        if (status_bytes > 0) stored.bytes[0] = event.status;
        std::copy(bytes.begin() + event.begin, bytes.begin() + event.end,
                  stored.bytes.begin() + status_bytes);
        file.tracks_.back().push_back(std::move(stored));
      });
  // Applied even after a fault, so that the events kept have their proper time scale. With a
  // rejected header both values are 0 and the defaults from Clear remain.
  if (division.smpte_ticks_per_second > 0) file.SetSmpteTicksPerSecond(division.smpte_ticks_per_second);
  if (division.ticks_per_quarter > 0) file.SetTicksPerQuarterNote(division.ticks_per_quarter);
  // Track 0 exists even when nothing could be read, as in a new MidiFile.
  if (file.tracks_.empty()) file.tracks_.emplace_back();
  return fault;
}

// Gives the time of the latest event of all tracks, end-of-track events included, so silence
// written after the last note counts. Any fault gives -1, although Parse would keep the events
// before it.
double MidiFileReader::LastEventSeconds(const std::vector<uint8_t>& bytes) {
  struct Tempo {
    int32_t tick;
    uint32_t microseconds;
  };
  Division division;
  int32_t last_tick = 0;
  std::vector<Tempo> tempos;
  try {
    const std::string fault = WalkFile(
        bytes, division, [] {},
        [&](size_t, const EventSpan& event) {
          last_tick = std::max(last_tick, event.tick);
          // FF 51 03 tt tt tt, as MidiFile::DoTimeAnalysis takes a set-tempo event.
          if (event.status == 0xFF && event.end - event.begin == 6 && bytes[event.begin + 1] == 0x51)
            tempos.push_back({event.tick, BigEndian(bytes, event.begin + 3, 3)});
        });
    if (!fault.empty()) return -1.0;
  } catch (const std::bad_alloc&) {
    return -1.0;
  }
  if (division.smpte_ticks_per_second > 0) return last_tick / double(division.smpte_ticks_per_second);
  // The tempo map of all tracks, as MidiFile::DoTimeAnalysis builds it: at one tick the event
  // read last (of the later track) wins; 120 quarter notes per minute before the first.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
  const double ticks_per_quarter = division.ticks_per_quarter;
  double seconds = 0.0;
  int32_t at = 0;
  double seconds_per_tick = 0.5 / ticks_per_quarter;
  for (size_t i = 0; i < tempos.size(); ++i) {
    // Of several tempos at one tick only the last is used.
    if (i + 1 < tempos.size() && tempos[i + 1].tick == tempos[i].tick) continue;
    // Closes the stretch at the old tempo before the new one starts. At 480 ticks per quarter, a
    // tempo of 250000 at tick 960 and a last tick of 1440 give 1.0 + 0.25 = 1.25 s.
    seconds += (double(tempos[i].tick) - at) * seconds_per_tick;
    at = tempos[i].tick;
    seconds_per_tick = tempos[i].microseconds / 1e6 / ticks_per_quarter;
  }
  return seconds + (double(last_tick) - at) * seconds_per_tick;
}

bool MidiFile::ReadBytes(const std::vector<uint8_t>& bytes) {
  const std::string fault = MidiFileReader::Parse(bytes, *this);
  // Set after Parse, whose call to Clear empties the error text.
  error_ = fault;
  if (fault.empty()) return true;
  std::fprintf(stderr, "MIDI file: %s\n", fault.c_str());
  return false;
}

bool MidiFile::Read(const std::string& path) {
  Clear();
  // Opening at the end makes tellg give the file size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error_ = "cannot open " + path;
    return false;
  }
  const std::streamoff size = in.tellg();
  // Checked before the buffer is allocated, so an oversized file takes no memory.
  if (size < 0 || static_cast<uint64_t>(size) > MidiFileReader::kMaxFileBytes) {
    error_ = path + ": the file is larger than 16 MB";
    std::fprintf(stderr, "MIDI file %s\n", error_.c_str());
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error_ = "cannot read " + path;
    std::fprintf(stderr, "MIDI file: %s\n", error_.c_str());
    return false;
  }
  // An empty file gets this far and is turned down for its missing header.
  const std::string fault = MidiFileReader::Parse(bytes, *this);
  if (fault.empty()) return true;
  error_ = path + ": " + fault;
  std::fprintf(stderr, "MIDI file %s\n", error_.c_str());
  return false;
}

}  // namespace midifile
