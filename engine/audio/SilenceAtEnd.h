#pragma once
// Damage that ends a stream, which no decoded sound follows for the decoder's timestamps to
// jump over: silence stands for it after the decode, so the song keeps its length.
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends zeros to `samples` (interleaved, `channels` of them, at `rate`) up to `held_seconds`,
// at the most `most_seconds` of them and never past `sample_limit` samples; the frames added.
std::int64_t SilenceToTheLengthHeld(std::vector<std::int16_t>& samples, int channels, int rate,
                                    double held_seconds, double most_seconds,
                                    std::size_t sample_limit);
