#pragma once
// The readers of each format's announcement behind ReadAnnouncedAudio. Each takes the
// file's first bytes (head) and the open file for what lies further on; none reads more than
// a few kilobytes, and each returns an announcement that is not known when the bytes do not
// hold what its format needs.
#include <QByteArray>
#include <QFile>
#include <cstdint>

#include "engine/audio/AnnouncedAudio.h"

namespace announced {

constexpr qint64 kHeadBytes = 64 * 1024;

std::uint64_t LittleEndian(const char* bytes, int count);
std::uint64_t BigEndian(const char* bytes, int count);

AnnouncedAudio Aiff(QFile& file);
// rf64: an RF64 or BW64 form, whose sizes past 4 GiB stand in its ds64 chunk.
AnnouncedAudio Wav(QFile& file, bool rf64);
// head: the bytes from after any ID3v2 tag, which ends at start in the file.
AnnouncedAudio Flac(const QByteArray& head, QFile& file, qint64 start);
AnnouncedAudio WavPack(const QByteArray& head);
AnnouncedAudio Musepack(const QByteArray& head);
// Between the tags at its start and its end (decodekit::FindMp3Span); without a frame count
// in the first frame, every frame header of the stream is read.
AnnouncedAudio Mp3(QFile& file);
// Vorbis, Opus, and FLAC in Ogg.
AnnouncedAudio Ogg(const QByteArray& head, QFile& file);

}  // namespace announced
