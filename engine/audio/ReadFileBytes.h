#pragma once
#include <string>

#include "engine/decodekit/DecodedAudio.h"

// Reads a whole file for the decoding kit. Throws std::runtime_error with "file not found"
// when it cannot be opened and "error reading file or file too small" below 64 bytes, which
// no audio file of a supported format can be.
decodekit::FileBuffer ReadFileBytes(const std::string& path);
