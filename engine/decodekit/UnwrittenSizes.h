#pragma once
// Sizes that a WAV or AIFF writer leaves in its header where it could not know the length of
// the audio: a program writing to a pipe cannot seek back to fill them in, and a recorder
// that stopped abruptly never did. Such a size says nothing, and the audio runs to the end of
// the file. A size the file falls short of that is none of these was known: the file is cut.
#include <cstdint>

namespace decodekit {

// A WAV data chunk declaring declared bytes, in blocks of block_align, with present bytes
// after its header: 0, 4 GiB or just under, or the whole blocks within 0x7FFFF000 bytes
// (what a stream writer puts there) where fewer bytes are present.
bool WavSizeUnwritten(std::uint64_t declared, std::uint64_t block_align, std::uint64_t present);

// An RF64 ds64 chunk's data size: 0, what a writer to a pipe leaves there. Its 64 bits hold
// any real size, 4 GiB and more.
bool Ds64SizeUnwritten(std::uint64_t declared);

// An AIFF common chunk's frame count, of frame_bytes each, in a file of file_bytes: 0, or
// the whole frames within 0x7F000000 bytes (what a stream writer puts there) where the file
// is shorter than they are.
bool AiffFramesUnwritten(std::uint64_t frames, std::uint64_t frame_bytes, std::uint64_t file_bytes);

}  // namespace decodekit
