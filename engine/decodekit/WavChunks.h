#pragma once
// Where a WAV file's audio lies, found by walking its chunks: every data chunk, the data of a
// WAV file joined after it (`cat a.wav b.wav`), and bytes after its last chunk that are no
// chunk (what a recorder wrote after the sizes it last put in its header).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/decodekit/WavFormat.h"

namespace decodekit {

struct WavPart {
  std::size_t at = 0;     // in the file's bytes
  std::size_t bytes = 0;  // present
  WavFormat format;       // its own file's
  // The audio read: the first data chunk with audio and the bytes that continue it, and a
  // joined file's of the same format. The others hold audio the file holds apart from it.
  bool read = false;
  // A joined file's data chunk that holds its audio: the bytes it declares, where its writer
  // knew them, else those present.
  std::uint64_t declared_bytes = 0;
};

struct WavLayout {
  WavFormat format;  // the first file's
  bool have_format = false;
  bool have_data = false;  // a data chunk that holds the audio read, or the one written empty
  // The size the first data chunk declares, and whether its writer knew it (UnwrittenSizes).
  std::uint64_t declared_audio_bytes = 0;
  bool size_known = false;
  std::vector<WavPart> parts;  // in the order of the file
  // Where a file of another format joined after the audio begins (OtherAudioFile), its bytes
  // no part; 0 when none does.
  std::size_t other_file_at = 0;
};

// The chunks of a RIFF WAVE file (rf64: an RF64 or BW64 one) from its form type on. Throws
// InvalidHeader where a chunk the audio needs is cut short or wrong.
WavLayout WalkWavChunks(const std::uint8_t* data, std::size_t size, bool rf64);

}  // namespace decodekit
