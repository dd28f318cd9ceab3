#pragma once
// Per-thread reusable buffers for the batched layer paths.
#include <complex>
#include <cstddef>

// Big temporaries allocated afresh on every layer run cost more in page faults than in
// arithmetic, so each thread keeps a few growing buffers. A slot's contents are undefined on
// return and stay valid until the same thread asks for that slot again; layers use slots
// only within one call. Memory stays with the thread until it ends.
float* ScratchFloats(int slot, std::size_t count);
std::complex<float>* ScratchComplex(int slot, std::size_t count);
