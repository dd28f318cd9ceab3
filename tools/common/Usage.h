#pragma once
// The usage answer of the developer tools and benchmarks. Checked first thing in main, before
// an application object that would need a display and before anything is read or written.
#include <cstdio>
#include <cstring>

// True when the command line asks for the usage: -h or --help among the arguments, or no
// argument at all for a program that needs some.
inline bool AsksForUsage(int argc, char** argv, bool needs_arguments) {
  if (needs_arguments && argc < 2) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// Prints `usage` (a text whose first line begins "usage:") on standard output; main returns
// what this returns, 0.
inline int PrintUsage(const char* usage) {
  std::fputs(usage, stdout);
  return 0;
}
