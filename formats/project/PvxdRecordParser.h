#pragma once
// Reads a tagged project stream (the body of a version 8 or 9 file, or what follows the
// version integer of a version 6 or 7 file) into a PvxdRecord.
#include "formats/project/PvxdRecord.h"

// Resets the record, then stores each known field; fields may come in any order and unknown
// tags are stepped over. Malformed data never throws: the walk stops at the first field or
// list entry that runs past the end and the record keeps what was read before it. Returns true
// when the stream, and every nested stream in it, was read to its end; false tells the caller
// that the data is truncated or damaged.
bool ParsePvxdRecord(PvxdRecord& record, const TaggedBytes& data);
