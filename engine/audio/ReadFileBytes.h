#pragma once
#include <string>

#include "engine/decodekit/DecodedAudio.h"

// Reads a whole file for the decoding kit, held once in the buffer. Throws std::runtime_error
// with "file not found" when it cannot be opened and "error reading file or file too small"
// below 64 bytes, which no audio file of a supported format can be; throws
// decodekit::TooLongForMemory, before reading a byte, for a file of more than max_bytes.
decodekit::FileBuffer ReadFileBytes(const std::string& path, double max_bytes = 1e300);
