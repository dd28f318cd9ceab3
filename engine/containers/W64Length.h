#pragma once
// What a Sony Wave64 (W64) file says of its sound: chunks as a WAV file's, each named by a
// 16-byte identifier and sized in 64 bits (its header included), eight-byte aligned; its
// format chunk is a WAV's, and its data chunk declares the bytes of its samples.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open a W64 file: the identifiers of its riff and wave chunks.
bool IsW64File(const std::uint8_t* data, std::size_t size);

// Whole: the seconds the data chunk declares, of a format whose frames have one size; held:
// those the file's bytes hold of it. Cut: the data chunk runs past the end of the file. A data
// size left unwritten (a writer to a pipe) names no whole, and no cut. None (-1, -1, not cut)
// where no format or data chunk stands before the end.
ContainerLength W64Length(const ByteSource& file);

}  // namespace decodekit
