#pragma once
// What a job will need in memory, estimated before the work that needs it, so that a file
// asking for more than the machine has is refused with a message instead of growing until
// the system ends the program. Figures measured on whole headless runs, with room to spare.
#include <cstddef>

namespace job_memory {

// One buffer of the matrix library's pool with its guard pages: the library maps 128 MiB for
// each, and its products take turns on the ones mapped beforehand under a memory limit.
constexpr std::size_t kMatrixBufferBytes = (128u << 20) + (8u << 10);

// Bytes a transcription of this many seconds of audio takes at its peak, the program included
// (decoding or the MIDI render, beats, spectrograms, notes and outputs): a little above the
// measured peaks, of songs up to the longest taken, on any thread count.
double PipelineBytes(double seconds, int thread_count);

// Memory that new allocations can get now, in bytes: what the system has free, or what is left
// of the process's limits (memory_limits) when that is less; a large figure when none can be read.
double AvailableBytes();
// Makes AvailableBytes return bytes from now on (any thread), or the system's figure again
// when bytes is negative: tests tell the messages of a small machine apart with it.
void OverrideAvailableBytes(double bytes);

// The part of the available memory a decoder may plan to use: half of it, so that what
// follows the decoding and the rest of the machine still have room.
double UsableBytes(double available_bytes);
double UsableBytes();

// What a job of this length needs here and now, measured against AvailableBytes: PipelineBytes,
// and under a limit on the process's mappings (address space, data segment) what its threads
// map beyond what they use, with under an address-space limit one buffer of the matrix
// library's (kMatrixBufferBytes), the least its products can take turns on. That address space
// counts only as far as the limit leaves too little of it beside the memory free.
double NeededBytes(double seconds, int thread_count);

// The 16-bit samples a job holds of audio of this length, rate and channel count when its
// memory is checked, at the working rate (44100 Hz) where its own is lower: mapped by then,
// they count as taken in what is available.
double HeldSamplesBytes(double seconds, double sample_rate, int channels);

// What must be available before a decoder takes a song of whole_seconds at this rate and
// channel count, for its decode and then the job's own check (PipelineFits) to pass: the
// decoder plans on half of what is available (UsableBytes) at decodekit's
// DecodeBytesPerSample a sample, and the job needs the NeededBytes of the section of
// job_seconds it takes beside the whole song's samples held (HeldSamplesBytes).
double DecodedSongNeededBytes(double whole_seconds, double job_seconds, double sample_rate,
                              int channels, int thread_count);

// True when a job of this length fits in the memory available now (NeededBytes), or its
// PipelineBytes in available_bytes: since the estimate stands above the real peak, only what
// cannot fit is refused.
bool PipelineFits(double seconds, int thread_count);
bool PipelineFits(double seconds, int thread_count, double available_bytes);

// Notes that a job of this length starts now (after PipelineFits). What of its NeededBytes
// (less the buffer) it has not taken yet is what the matrix library's buffers must leave
// free, so that the pool never grows into the room the run's later steps need.
void PlanRun(double seconds, int thread_count);
// That figure: 0 before any plan.
double RoomStillNeeded();

// Hands memory freed by a finished step back to the system. The worker threads' allocator
// arenas otherwise keep it, and the next step's own memory comes on top (about 100 MB of a
// 10-minute song's peak).
void ReturnFreedMemory();

// Has the allocator give memory back as it is freed, from any thread; called once at the start.
void ReturnFreedMemoryPromptly();

// Makes the calling worker thread's allocator arena writable in one go as far as its first
// heap reaches, so that the step's allocations do not change the process's mappings each
// time they grow it; what it takes goes back at once. Only after ReturnFreedMemoryPromptly,
// and not under a data limit or strict overcommit, where writable pages count as taken.
void ReadyWorkerArena();

}  // namespace job_memory
