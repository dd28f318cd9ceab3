#pragma once
// A file of another format joined after a song (`cat a.wav b.flac`): its reader stops at the
// song's last chunk, frame or page, and what follows opens with the other file's signature.
// Tags and runs of zeros there open with none, and stay no music.
#include <cstddef>
#include <cstdint>

namespace decodekit {

// Whether data opens an audio file we know by its signature: RIFF, RF64 or BW64 WAVE, AIFF or
// AIFF-C, Ogg, FLAC (behind an ID3v2 tag too), WavPack, Musepack, or MPEG audio (two frames of
// one stream in a row, behind an ID3v2 tag too), behind any ID3v1 or APEv2 tag the song's
// writer put after its audio.
bool OpensAudioFile(const std::uint8_t* data, std::size_t size);
// Whether what OpensAudioFile finds there is MPEG audio, which an MP3's own frame walk counts.
bool OpensMpegAudio(const std::uint8_t* data, std::size_t size);

}  // namespace decodekit
