#pragma once
// The texts of a job refused before it runs, filled in with its figures: a song longer than
// the longest the program transcribes (kMaxSongSeconds, the same for every format and for
// MIDI), and one that needs more memory than is free. Any thread.
#include <string>

// text with %1 the song's length and %2 the limit, in whole minutes; the length is rounded
// up, so that it never reads as equal to the limit.
std::string TooLongText(const std::string& text, double seconds);
// text with %1 the limit in whole minutes, for a song whose decoding passed it.
std::string LongerThanLimitText(const std::string& text);
// text with %1 the memory needed and %2 the memory free, in gigabytes.
std::string NotEnoughMemoryText(const std::string& text, double needed_bytes, double free_bytes);

// True when a song of this many seconds is longer than the program transcribes (or has no
// length a clock could show).
bool LongerThanSongLimit(double seconds);
