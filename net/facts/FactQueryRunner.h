#pragma once
// Runs the machine-fact queries against a facts layer and fills their bound texts: for each
// query in order, for each instance in the source's order, for each binding in order, a
// text value (UTF-16 to UTF-8) or a 32-bit integer (its decimal text), trimmed of ASCII white
// space, goes into its target only while the target is still empty, so the first non-empty
// value wins. When every query ran, os_suffix is appended to os_name. An unreachable source
// fills nothing; a refused query ends the run there, earlier facts staying and no suffix
// added. Reports nothing; runs on the calling thread.
#include <string>
#include <vector>

#include "net/facts/FactSource.h"
#include "net/facts/WmiQuery.h"

void RunFactQueries(FactSource& source, const std::vector<WmiQuery>& queries, std::string& os_name,
                    const std::string& os_suffix);

// The value's text before trimming: UTF-8 of a text, the decimal form of an integer, empty
// for any other kind. Unpaired surrogates become U+FFFD, so the text stays valid UTF-8.
std::string FactValueText(const FactValue& value);

// Removes space, tab, line feed, vertical tab, form feed and carriage return at both ends;
// bytes of 0x80 and above are never white space.
std::string TrimAsciiWhiteSpace(const std::string& text);
