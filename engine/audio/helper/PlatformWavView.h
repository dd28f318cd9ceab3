#pragma once
// A WAV file as the platform decoder is handed it: where its reading of a header falls short
// of the file, a few header bytes are read otherwise, a pad byte its writer left out is put
// back, and the bytes after the audio are left out; nothing else changes.
#include <QString>

#include "engine/audio/helper/PatchedFile.h"

// What a WAV at path needs for the platform decoder to read it whole: a BW64 form type read
// as the RF64 one it is but for its name; a data chunk of an odd size whose pad byte
// follows it counted with that byte (the platform decoder reads no audio at all from such a
// chunk, where a block codec's last partial block is passed over); the pad byte of an odd
// chunk before the data where its writer left it out (the decoder would look for the next
// chunk a byte late); and the file's end at the data chunk's, since whatever follows (a few
// stray bytes, an empty data chunk) can stop it reading any audio. Nothing for other files.
FileView PlatformWavViewOf(const QString& path);
