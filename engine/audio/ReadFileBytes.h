#pragma once
#include <string>

#include "engine/audiodata/DecodedAudio.h"

// Reads a whole file for the decoding kit, held once in the buffer (what could be read of
// it). Throws std::runtime_error with "file not found" when it cannot be opened, and
// decodekit::TooLongForMemory, before reading a byte, for a file of more than max_bytes.
decodekit::FileBuffer ReadFileBytes(const std::string& path, double max_bytes = 1e300);
