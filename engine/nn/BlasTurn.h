#pragma once
// OpenBLAS gives each matrix product a buffer of its pool and maps a new one
// (job_memory::kMatrixBufferBytes) when all are taken, retrying that mapping for ever when it
// fails: under a memory limit (address space, data segment or control group) a network on
// more threads than the pool can grow to would never end. There the products take turns on the buffers the pool was given
// beforehand, while room was left for the rest of the run (job_memory::RoomStillNeeded).
// A library without the pool's functions runs without turns.
class BlasTurn {
 public:
  // Waits for a free buffer. Throws std::bad_alloc when the pool could be given none.
  BlasTurn();
  ~BlasTurn();
  BlasTurn(const BlasTurn&) = delete;
  BlasTurn& operator=(const BlasTurn&) = delete;
};
