#pragma once
// The machine's identifier as the web-service messages and the log carry it: never the raw
// id, which the system treats as confidential, but a keyed hash of it (HMAC-SHA256 under a
// fixed namespace of this program) in UUID form. The same machine always gives the same
// text, and the text cannot be turned back into the raw id or matched with another
// program's hash of it. Stateless; any thread.
#include <array>
#include <cstdint>
#include <string>

using RawMachineId = std::array<uint8_t, 16>;

// Upper-case UUID text ("8-4-4-4-12" hexadecimal digits), marked as a random (version 4) UUID.
std::string HashedMachineId(const RawMachineId& raw);

// Reads a machine-id text: 32 hexadecimal digits, or a UUID with its four dashes; white
// space around it allowed. False for anything else, such as "uninitialized" or all zeros.
bool ParseRawMachineId(const std::string& text, RawMachineId* raw);
