#pragma once
// Ogg Vorbis encoding of interleaved 16-bit audio, as project files store their sound.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends an Ogg Vorbis VBR stream of `frames` frames to out. False, with out as it was, when
// the encoder refuses the channel count, rate or quality, or when *stop turns true on the way
// (a job cancelled while its audio was being encoded beside the analysis).
bool EncodeOggVorbis(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                     float quality, std::vector<std::uint8_t>& out,
                     const std::atomic<bool>* stop = nullptr);
