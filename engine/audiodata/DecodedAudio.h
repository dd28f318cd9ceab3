#pragma once
// The decoding kit's output record and its file buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace decodekit {

// Where audio passed over lies against the song kept.
enum PassedOverPlace : unsigned { kInFront = 1, kBetween = 2, kAfter = 4 };

// A lossy decoder overshoots past this level (+6 dBFS) only on masters clipped hard or mastered
// in float with headroom: past it, a window far above the rest of its song is damage where
// the stream's frames there are out of step, and music elsewhere.
constexpr float kLossyHeadroom = 2.0f;

// One decoded sound: interleaved float samples, nominally within -1..1. A record with
// channel_count 0 holds nothing (a failed or not yet finished decode).
struct DecodedAudio {
  int channel_count = 0;
  int sample_rate = 0;  // frames per second
  std::vector<float> samples;
  // The level past which a window standing far above the song is damage, not sound (a lossy
  // frame whose gain was damaged decodes as a burst), where the stream's own evidence says a
  // frame there is damaged (suspect_spans): kLossyHeadroom for MP3 and Musepack, 0 for every
  // other source, whose damage its checks find (an Ogg page's, a WavPack block's) or which
  // cannot pass full scale.
  float burst_level = 0;
  // Frames [first, end) of the decoded audio that frames the stream shows out of step with
  // their neighbours may have reached, their transform's overlap included: only there may a
  // burst be taken for damage. Elsewhere a loud moment is the music's own.
  std::vector<std::pair<std::int64_t, std::int64_t>> suspect_spans;
  // Spans, as above, whose only evidence is a granule's gain standing far above the granules on
  // both sides of it: an encoder gives a short loud hit over quiet music that leap too, so a
  // burst there is damage only where no hit could decode so loud (damaged_samples).
  std::vector<std::pair<std::int64_t, std::int64_t>> gain_leap_spans;
  // Frames the file's header announces, -1 when it announces none (Ogg streams but one cut in
  // its last page, MP3 without a frame count, a WAV size left unset): a decode that ends well
  // short of it was cut off.
  std::int64_t announced_frames = -1;
  // The bytes stop in the middle of the stream (an Ogg file cut inside a page, an MP3 whose
  // frames stop well before its bytes): cut off, by how much nobody says unless
  // announced_frames does.
  bool cut_off = false;
  // Pages in the middle of an Ogg stream are lost (see OggGaps): their music is missing, and
  // what followed them moved earlier.
  bool pages_missing = false;
  // Frames in the middle of the stream are lost, how many the bytes do not say (the frame
  // before them is cut short by the next): where, in seconds of the stream before them; -1
  // when none are.
  double frames_lost_at_seconds = -1;
  // Audio the file holds that the decode left out, by its reader's own measure (see
  // HeldAudio): 0 when none, or no more than a tenth of a second.
  double passed_over_seconds = 0;
  // Where the first of it that damage took lay, in seconds of the audio kept; -1 when unknown.
  double missing_from_seconds = -1;
  // Of a file left to another decoder, frames its container's walk found that the decoder
  // drops, each as its time and length in seconds (ContainerLength::dropped_seconds).
  std::vector<std::pair<double, double>> dropped_seconds;
  // What was left out lies in parts of the file apart from the audio read (a WAV's further
  // data chunk, a file joined after it, bytes after its last chunk), not in damage.
  bool held_apart = false;
  // Where what was left out lay when it was audio of another format (an MP3's frames of
  // another rate or channel count, a WAV of another format joined after it), as a set of
  // PassedOverPlace; 0 for damage, or the song's own audio stored apart.
  unsigned other_format_places = 0;
  // Where a file of another format joined after the song begins (OtherAudioFile), its bytes
  // left unread; -1 when none does. Its seconds are measured by its own header.
  std::int64_t other_file_at = -1;
  // A file left to another decoder (a WAV of ADPCM): the seconds its container holds at the
  // least, by its header's measure, for that decoder's output to be held against; -1 when
  // it gives none. held_apart says whether they lie in more than one part;
  // held_apart_seconds are those of the parts apart from the one that decoder reads, whole.
  double held_seconds = -1;
  double held_apart_seconds = 0;
  // Of such a file, the seconds its container says it holds whole, or -1; and whether the
  // file is cut short inside its container (ContainerLength).
  double whole_seconds = -1;
  bool held_cut = false;
  // The whole, of a file cut short, is reckoned from its bytes at its stream's rate, not
  // named by the file: what is missing is an estimate.
  bool whole_estimated = false;
  // Of a file damaged in its middle, the stream for the other decoder that reads on past the
  // damage (ResumedStream's PiecesText); empty where the file itself is read.
  std::string resumed_stream;
  // Byte ranges [from, to) of the file that other decoder does not read on to, each handed to
  // it in turn after the file (ContainerLength::apart_links).
  std::vector<std::pair<std::int64_t, std::int64_t>> apart_links;
  // A decoder here failed inside on a file without its signature, which is left to another
  // decoder: the line for standard error ("Cannot decode …") should that one refuse it too.
  std::string declined;
  // Its container times its pauses (ContainerLength::pauses_timed).
  bool pauses_timed = false;
  // Of the sound its container's walk found, the seconds written twice.
  double held_repeated_seconds = 0;
  // A range of its media data written twice or missing, put back in place: the seconds written
  // twice and passed over, or left undecodable (ContainerLength::shifted).
  bool held_shifted = false;
  double held_twice_passed_seconds = 0;
  double held_damaged_seconds = 0;
  double held_damaged_at_end_seconds = 0;  // ContainerLength::damaged_at_end_seconds
  // A file whose head was written over, though its body carries the container its extension
  // names (ContainerTraces): damage, should the other decoder not read it.
  bool head_damaged = false;
  // Where a PCM file's sound turns to zeros that run to its end from a piece's boundary, as a
  // download made at full size and stopped leaves it (ZeroTail), in seconds; -1 when it does not.
  double zeros_from_seconds = -1;
  // Memory the decode and what follows it may take, in bytes; a decode that would pass it
  // fails (see DecodeLimits).
  double memory_budget_bytes = 1e300;
  // Set when the decode failed on a file its decoder recognised but found invalid: no other
  // decoder should be tried. The reason, in English, for the log.
  bool rejected = false;
  bool sample_rate_rejected = false;  // the reason is the sample rate
  bool out_of_memory = false;         // the reason is the memory budget above
  bool too_long = false;              // the reason is the longest song transcribed
  bool allocation_failed = false;     // the reason is an allocation that failed
  // How far a decode refused for memory had come, and the bytes it would have held there.
  double decoded_seconds = 0;
  double decoded_bytes = 0;
  std::string rejection;
};

// The whole bytes of an encoded file, as read before decoding.
struct FileBuffer {
  std::vector<std::uint8_t> buffer;
  std::size_t size = 0;
};

}  // namespace decodekit
