#pragma once
// Readers of the streams nested in a project record: the two settings records (tags 51 and 52),
// the clef-map entries inside the sheet settings and the triplet groups of tag 44. Each clears
// its target first, keeps what it read before any damage, never throws for malformed bytes and
// returns whether it walked its bytes to the end.
#include "formats/project/PvxdRecord.h"

bool ReadSheetSettings(PvxdSheetSettings& settings, const TaggedBytes& bytes);
bool ReadMidiSettings(PvxdMidiSettings& settings, const TaggedBytes& bytes);
bool ReadClefMapEntry(PvxdClefMapEntry& entry, const TaggedBytes& bytes);
bool ReadTripletGroup(PvxdTripletGroup& group, const TaggedBytes& bytes);
