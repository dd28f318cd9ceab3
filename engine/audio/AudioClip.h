#pragma once
// A decoded sound as interleaved 16-bit samples, loaded through the decoding kit and
// encodable as Ogg Vorbis.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audiodata/DecodedAudio.h"

// Plain record used for input audio, project audio and piano samples. Loading never throws
// for bad audio or a failed allocation: it returns false and leaves the clip's audio as it
// was. No internal locking; one thread at a time.
struct AudioClip {
  AudioClip();

  // Frees the samples and the codec map.
  void Clear();
  // Decodes a file through the kit, chosen by its content or its extension; a decode that
  // would take more than memory_budget_bytes fails (see DecodedAudio).
  bool LoadFile(const std::string& path, double memory_budget_bytes = 1e300);
  // Decodes bytes of the codec at codec_index in codec_names; an index not in the map throws
  // std::out_of_range.
  bool LoadFromMemory(std::int32_t codec_index, const std::vector<std::uint8_t>& bytes);
  // Takes over a decode: within full scale (peak at most 1) samples are scaled by 32768 and
  // rounded, so a 16-bit source comes back exactly (1.0 clamps to 32767); louder audio is
  // scaled by 32767 / peak, normalised rather than clipped. The peak leaves out damaged 10 ms
  // windows (see DamagedSamples.h), whose samples are clamped. Whole frames only.
  void SetSamples(const std::shared_ptr<decodekit::DecodedAudio>& decoded);
  // Appends an Ogg Vorbis VBR stream of the clip to out; false (nothing appended) when the
  // encoder refuses the channel count, rate or quality.
  bool EncodeOggVorbis(float quality, std::vector<std::uint8_t>& out) const;
  // Counts a file of another format joined at byte at of path's, after the song (none when
  // at is -1), among the audio passed over, by its own header's seconds; one that gives no
  // length, or no more than kUntoldLossSeconds, is left untold.
  void TellFileJoinedAfter(const std::string& path, std::int64_t at);

  bool loaded = false;
  // After a failed load: the decoder recognised the file as its own and found it invalid
  // (see DecodedAudio), so no other decoder should be given it.
  bool rejected = false;
  bool sample_rate_rejected = false;
  bool out_of_memory = false;
  bool too_long = false;
  bool allocation_failed = false;  // the decode, or the samples' copy, found no memory
  double decoded_seconds = 0;  // of a load refused for memory: how far it came, and the bytes
  double decoded_bytes = 0;    // it would have held there (see DecodedAudio)
  std::string rejection;
  std::int32_t sample_rate = -1;
  std::int32_t channel_count = -1;
  std::int32_t frame_count = -1;
  std::int64_t announced_frames = -1;  // what the file's header announces (see DecodedAudio)
  bool cut_off = false;                // the file stops in the middle of its stream (the same)
  double frames_lost_at_seconds = -1;  // frames lost, how many unknown, there (the same)
  bool pages_missing = false;          // pages in the middle of its stream are lost (the same)
  double passed_over_seconds = 0;      // audio the file holds that the decode left out (the same)
  double missing_from_seconds = -1;    // where the first of it that damage took lay (the same)
  std::vector<std::pair<double, double>> dropped_seconds;  // frames a decoder drops (the same)
  bool held_apart = false;             // it lies apart from the audio read (the same)
  unsigned other_format_places = 0;    // where audio of another format lay (the same)
  double held_seconds = -1;            // of a file left to another decoder (the same)
  double held_apart_seconds = 0;       // of those, apart from the part it reads (the same)
  double whole_seconds = -1;           // what its container says it holds whole (the same)
  bool held_cut = false;               // it is cut short inside its container (the same)
  bool whole_estimated = false;        // its whole is reckoned from its size (the same)
  std::string resumed_stream;          // the stream that reads on past damage (the same)
  std::vector<std::pair<std::int64_t, std::int64_t>> apart_links;  // decoded after it (the same)
  std::string declined;                // our decoder's failure, for standard error (the same)
  bool pauses_timed = false;           // its container times its pauses (the same)
  double held_repeated_seconds = 0;    // what its container's walk found written twice (the same)
  bool held_shifted = false;           // a range of its media data put back in place (the same)
  double held_twice_passed_seconds = 0;  // of it, written twice and passed over (the same)
  double held_damaged_seconds = 0;     // of it, left undecodable (the same)
  double held_damaged_at_end_seconds = 0;  // of that, at the end of its stream (the same)
  bool head_damaged = false;           // its container's head is written over (the same)
  double zeros_from_seconds = -1;      // its sound turns to zeros to the end from here (the same)
  double damaged_seconds = 0;          // of the windows of damaged samples SetSamples found
  double damaged_from_seconds = -1;    // where the first of them begins, if any
  // The stretches [from, to) SetSamples silenced as damage, in seconds: what they held is
  // unknown, which is not a rest.
  std::vector<std::pair<double, double>> silenced_seconds;
  std::vector<std::int16_t> samples;                // channel_count × frame_count, interleaved
  std::map<std::int32_t, std::string> codec_names;  // project-file codec index → kit extension
};
