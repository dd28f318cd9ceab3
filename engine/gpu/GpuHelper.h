#pragma once
// The optional GPU library "nvcalc" in the `lib` folder beside the program, which can run
// the note network instead of the processor. It is not part of the program: any thread may
// probe, each path is probed once per process and the answer kept, and a missing or
// incomplete library only means that the processor runs the network.
#include <string>
#include <vector>

// One chunk or one result of the library call: [channel][row][column].
using GpuChunk = std::vector<std::vector<std::vector<float>>>;
// The network entry point as the library exports it; mode is always 1 and the result is
// not read. outputs arrives empty and receives one result per input, in input order.
using GpuRunNetFunction = void (*)(void** table, const std::vector<GpuChunk>* inputs, int mode,
                                   std::vector<GpuChunk>* outputs);

// The library's path without a suffix (QLibrary adds the platform's own):
// <application folder>/lib/nvcalc.
std::string GpuHelperPath();

// True when the library loads, exports "RunNet" and its "IsAvailable" reports a usable GPU.
// A library that is there but cannot be loaded or lacks "RunNet" has its error written to
// standard output, once; no library at all is the normal case and says nothing.
bool IsGpuHelperAvailable();
bool IsGpuHelperAvailable(const std::string& path);

// "RunNet" of the library at path, or null (with the error on standard output when a
// library is there).
GpuRunNetFunction ResolveGpuRunNet(const std::string& path);
