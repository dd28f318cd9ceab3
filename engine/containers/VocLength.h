#pragma once
// What a Creative Voice (VOC) file says of its sound: after its header, blocks that each name
// their type and their size in three bytes; a sound block names its rate, sample size and
// channels (or takes those of the block before), and its samples follow.
#include <cstddef>
#include <cstdint>

#include "engine/containers/ByteSource.h"
#include "engine/containers/ContainerLength.h"

namespace decodekit {

// The bytes open a VOC file: its signature line.
bool IsVocFile(const std::uint8_t* data, std::size_t size);

// The blocks walked one by one from the file. Held: the seconds of the sound blocks found,
// past damage too, where the walk finds its step again at three blocks in a row, and past a
// size that wrapped its three bytes. Cut: the last block runs past the end of the file, or
// zeros from a block's header run to the end; whole: what every block declares, where that is
// more than is held and the walk never lost its step. Resumed, past damage or a wrapped size:
// the file with each such stretch in blocks of its own. None (-1) where no sound block's
// format is one of a fixed sample size.
ContainerLength VocLength(const ByteSource& file);

}  // namespace decodekit
