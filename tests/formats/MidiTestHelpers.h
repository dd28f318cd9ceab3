#pragma once
// Helpers of the MIDI tests: hex text of bytes and the view of an independent reader (mido,
// run with the system's Python) of a written file.
#include <QString>
#include <string>
#include <vector>

namespace miditest {

// "4D 54 68 64 ...": upper-case pairs separated by blanks.
std::string Hex(const std::string& bytes);
std::vector<uint8_t> FromHex(const std::string& hex);

// mido's dump of the file (see mido_dump.py), or "rejected: <reason>" when mido refuses it.
std::string MidoDump(const QString& path);

// A folder of the running test's own under the build folder (tests run in parallel).
QString ScratchFolder();

// Writes bytes to a file in the running test's folder under the build folder and returns its path.
QString WriteScratchFile(const QString& name, const std::string& bytes);

}  // namespace miditest
