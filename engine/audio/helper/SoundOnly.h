#pragma once
// The platform decoder's pipeline decodes every track a file holds, and for each video
// decoder it plugs it tries the system's video outputs in turn, whatever tracks are wanted:
// one of them may open a window, or crash in a thread of its own library. Ranked below
// what the pipeline plugs, no video or picture decoder is chosen, so a video's tracks other
// than the sound go undecoded and no video output is made. Call it before the first decoder.
void LeaveVideoUndecoded();
