#pragma once
// What a project file must satisfy before any of it reaches a job: counts that the arrays can
// back, spectrogram sizes that match their bytes, and beat lists that the measure model and
// the beat completion can take without running away. Pure checks on plain data; any thread.
#include <cstdint>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "formats/project/PvxdRecord.h"
#include "model/beats/Beat.h"

namespace project_limits {

// Beyond these a file is taken as damaged: no score needs more, and the beat grid and the
// beat completion grow with them.
constexpr int32_t kMaxBeatsPerMeasure = 64;
constexpr int32_t kMaxTimeSignatureBottom = 64;
constexpr int32_t kMaxSmallestNotesPerQuarter = 64;
constexpr int64_t kMaxBeats = int64_t(1) << 18;  // 13 hours at 300 beats a minute
// The window sets tempos of 1..999 and detection 55..215; an early file's first beat interval,
// 1 ms at the least, gives up to 60000 quarters a minute.
constexpr int32_t kMaxTempo = 60000;
constexpr int32_t kMaxKeyFifths = 7;  // seven sharps or seven flats
// Below this no recording is stored; resampling to 44100 Hz would multiply the audio.
constexpr int32_t kLowestSampleRate = int32_t(decodekit::kMinSampleRate);
// Above this no decoder takes audio: no version of the program stored such a rate.
constexpr int32_t kHighestSampleRate = int32_t(decodekit::kMaxSampleRate);
constexpr int32_t kMaxChannels = 255;            // the most an Ogg Vorbis stream can carry
// Every measure display offset the window's measure box can set (numbers -100..9999 on any
// measure); beyond it the measure numbers would overflow.
constexpr int32_t kMinMeasureDisplayOffset = -100 - 1 - int32_t(kMaxBeats);
constexpr int32_t kMaxMeasureDisplayOffset = 9999;

// The bin and frame counts that Spectrogram::Init derives from these values, computed without
// overflow. False when they are not finite, or give no bin, or counts beyond 32 bits.
bool SpectrogramShape(double start, double stop, double time_step, double bins_per_key,
                      int64_t& bins, int64_t& frames);

// True when the audio resampled to 44100 Hz stays within what a decode may hold.
bool ResampledAudioFits(int64_t frames, int32_t channels, int32_t sample_rate);

// Times finite, and every top, bottom, tempo and key one the program sets or its "unchanged":
// tops 1..kMaxBeatsPerMeasure, bottoms powers of two up to kMaxTimeSignatureBottom, tempos
// 1..kMaxTempo, keys -kMaxKeyFifths..kMaxKeyFifths.
bool BeatValuesSound(const std::vector<Beat>& beats);

// True when every beat lies after the one before: the beat grid and the note positions are
// searched by time.
bool BeatTimesIncrease(const std::vector<Beat>& beats);

// Moves every beat of the record's beat times that shares its time with the one before it to
// the next time after that one that the array's type holds, and at least the type's smallest
// normal number after it, leaving every other beat as it is: the program's threads read
// subnormal numbers as zero (SubnormalFlush.h), so no spread time or step is subnormal.
// Stored projects may hold beats at one time (saved after beat shifts that halved a spacing
// below the times' precision); afterwards the times increase as the save requires. Times that
// go back, or that are not finite, stay for the checks to refuse.
void SpreadBeatsAtOneTime(PvxdRecord& record);

// True when CompleteBeatList(meter, beats, start, stop) ends within kMaxBeats beats: times
// strictly increasing, numbers within 1..meter, meter within 3..kMaxBeatsPerMeasure and the
// extension to the stop time short enough.
bool BeatsCompletable(const std::vector<Beat>& beats, int32_t meter, double start_time,
                      double stop_time);

// How far the beats of a list that reaches into the processed range may lie outside it
// whatever their spacing: doubling the measures halves the spacing a measure is reckoned by,
// while the closing downbeat stays where the beat completion put it, up to a measure of the
// detected tempo past the end.
constexpr double kBeatsBeyondTheRange = 10.0;  // seconds

// True when no beat lies more than a measure before start_time or after stop_time, a measure
// being the list's meter at half its usual tempo (twice the median beat spacing); when a beat
// lies within the range, kBeatsBeyondTheRange where that is longer.
bool BeatsNearTheAudio(const std::vector<Beat>& beats, double start_time, double stop_time);

// True when a project file stores these beats as they are: within kMaxBeats, sound values
// (BeatValuesSound), times in order (BeatTimesIncrease), counting in measures of at most
// kMaxBeatsPerMeasure beats, near the range (BeatsNearTheAudio). What an edit of the beats must
// leave for the project to save.
bool BeatsStorable(const std::vector<Beat>& beats, double start_time, double stop_time);

// Numbers every beat that does not follow the one before it (a skipped count, such as 1 then
// 9) as the one before plus one, or 1 where that passes meter, keeping the stored downbeats:
// the list then counts the way the measure model and today's files require.
void CountBeatsInOrder(std::vector<Beat>& beats, int32_t meter);

// The offset clamped to kMinMeasureDisplayOffset..kMaxMeasureDisplayOffset.
int32_t ClampMeasureDisplayOffset(int32_t offset);

// A processed range that ends before it starts comes from no recording: the file is damaged.
bool RangeInOrder(double start_time, double stop_time);

// How far a processed range may run past the audio that a project file holds. The range is
// the stretch of the recording that the audio is, so beyond rounding nothing reaches past
// it; the spectrograms and the beat grid span the whole range, and a start of -200,000 s,
// a few bytes, would grow a run to all the machine's memory.
constexpr double kMaxRangeBeyondAudio = 10.0;  // seconds

// True when the range is finite and at most kMaxRangeBeyondAudio longer than the audio's
// frames at its rate.
bool RangeOverTheAudio(double start_time, double stop_time, int64_t frame_count, int32_t sample_rate);

// The record's audio fields hold together: channels 1..kMaxChannels, a rate one of the
// decoders takes, frames that fit once resampled, a finite range in order over the audio.
bool AudioHeaderSound(const PvxdRecord& record);

// Limits of a version 8 or 9 record (beats taken as stored, so they must open and close with a
// downbeat and count 1, 2, .. within each measure).
bool CurrentRecordWithinLimits(const PvxdRecord& record);
// The part of those limits on what editing changes: the beats, the notes and their triplets,
// the smallest note (not the audio header or the spectrogram's bytes).
bool EditedPartsWithinLimits(const PvxdRecord& record);
// Limits of a version 6 or 7 record (planar audio, beats completed afterwards).
bool OldRecordWithinLimits(const PvxdRecord& record);

// True when the record's Ogg Vorbis stream declares the record's channels and rate in its
// identification header (the first page): the reader refuses a stream that decodes to
// another shape, so the writer never stores one.
bool StreamDeclaresRecordShape(const PvxdRecord& record);

// True when a whole field of this tag lies in the stream. The writer always ends a current
// record with tag 52, so its absence shows a file cut off between two fields.
bool StreamHasTag(const TaggedBytes& data, uint16_t tag);

// The beats of a record: tag 54 when present (current layout only), else tag 31 widened.
std::vector<Beat> RecordBeats(const PvxdRecord& record, bool use_double_times);

}  // namespace project_limits
