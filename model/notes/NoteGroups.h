#pragma once
// Note groups double as MIDI tracks: stored in Note::group as 1 to kNoteGroupCount and shown
// to the user as 0 to kNoteGroupCount - 1 (the note menu and the window's track list).
constexpr int kNoteGroupCount = 15;
