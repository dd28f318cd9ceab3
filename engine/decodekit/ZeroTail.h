#pragma once
// A file made at its full size before its bytes arrived (as download managers and torrent
// clients make them) and stopped: its sound runs to zeros from the boundary of a piece on to
// the end of the file. A PCM file names its whole length, so it reads whole, and its last part
// is silence. Music does not step from sound to exact zeros at a piece boundary and stay there
// to the end; a fade to digital silence, and silence a writer added, end wherever their
// samples do.
#include <cstdint>
#include <functional>

#include "engine/audiodata/DownloadPieces.h"
#include "engine/containers/ByteSource.h"

namespace decodekit {

// Where a file's PCM sound lies and how its frames read.
struct PcmSound {
  std::uint64_t begin = 0;  // its bytes in the file
  std::uint64_t end = 0;
  std::uint64_t frame_bytes = 0;
  double sample_rate = 0;
  // The loudest of a frame's samples, as 0..1 of full scale, from its bytes.
  std::function<float(const std::uint8_t* frame)> frame_peak;
};

// The seconds of the sound from which the file holds only zeros, when they begin at a piece's
// boundary inside it (the frame before it holding sound), with sound right before them, and run
// on to the end of the file for a piece at least and half a second of its sound; -1 otherwise.
double ZerosToTheEndFrom(const ByteSource& file, const PcmSound& sound);

}  // namespace decodekit
