#pragma once
// Unpredictable bytes from the operating system's generator (through libcrypto), for the
// fresh IV of every sealed message. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <vector>

// Replaces bytes with count random bytes; false, with bytes empty, when the generator cannot
// deliver (a message must then not be sealed with a guessable IV).
bool FillSecureRandom(size_t count, std::vector<uint8_t>& bytes);
