#pragma once
// An ALAC CAF file as the platform decoder is handed it: the platform has no CAF reader, but
// reads ALAC in an M4A. The view is an M4A header made here (one track whose sample entry
// carries the CAF's magic cookie, its sample sizes those of the CAF's packet table) followed
// by the CAF's packet bytes, read from the file where they lie.
#include <QByteArray>
#include <QString>
#include <vector>

#include "engine/audio/helper/PieceFile.h"
#include "engine/containers/CafPackets.h"

// The M4A header, up to and including its media data box's header, for the packets given.
QByteArray Mp4HeaderForCaf(const decodekit::CafPackets& caf);

// The pieces of the view of the file at path: the header, then the span of its packets whole
// in the file. None for a file that is no ALAC CAF, or one whose packets cannot be found.
std::vector<FilePiece> CafAsMp4(const QString& path);
