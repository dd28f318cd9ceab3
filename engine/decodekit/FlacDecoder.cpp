#include "engine/decodekit/FlacDecoder.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audiodata/DecodeLimits.h"
#include "engine/audiodata/FlacFrames.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/decodekit/MemoryReader.h"
#include "engine/audiodata/Mp3Frames.h"
#include "engine/decodekit/OtherAudioFile.h"

namespace decodekit {
namespace {

// The frames the library gives in place of damage, told from the stream's own. A frame whose
// checksum fails comes out as silence. Frames missing (a hole, a frame whose damage lost the
// decoder its sync, a page lost from an Ogg stream) come out as silence once the next frame
// read shows the gap by its number: written after that frame was read, at its position in the
// bytes, and that frame with them (silent too, as this library writes it). A silent frame read on its own is the stream's own silence. A gap
// over the start of a stream joined after another (`cat a.flac b.flac`, whose second stream
// may begin at a later sample) is no damage: it reads as before, silence and all.
class LostFrames {
 public:
  LostFrames(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Where the frames start, after the metadata (-1 when unknown), and the samples of a fixed
  // block (0 when the blocks vary).
  void FramesStart(std::int64_t at) { frames_at_ = at; }
  void FixedBlock(std::uint64_t samples) { fixed_block_ = samples; }

  void Error(FLAC__StreamDecoderErrorStatus status) {
    error_ = true;
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH) checksum_failed_ = true;
  }

  // Judges the frame just written, of `frames` samples from sample `number`, read as far as
  // `position` in the bytes (-1 when unknown). A silent frame is held back (kHold) until the
  // next frame tells whether it was the gap's first; Released() then says how many frames of
  // silence held back are the stream's own, to be kept before this one.
  enum class Verdict { kKeep, kHold, kLost };
  Verdict Frame(std::int64_t position, std::uint64_t number, unsigned frames, bool silent) {
    const bool same = position >= 0 && position == last_position_;
    if (!same) {
      joined_ = last_position_ >= 0 && position > last_position_ &&
                Holds(std::size_t(last_position_), std::size_t(position), "fLaC");
      after_error_ = error_;
      error_ = false;
      // Frames missing where the library did not fill them in: the numbers skip them. Before
      // the first frame read, from the number of the one the metadata was followed by (a
      // stream copy starts at a later one); where damage left its header unreadable,
      // nobody can say.
      if (has_end_ && number > end_ && !joined_) lost_ += number - end_;
      if (!has_end_ && after_error_ && frames_at_ >= 0) {
        const std::int64_t first = FirstSample();
        if (first >= 0 && std::uint64_t(first) < number) lost_ += number - std::uint64_t(first);
      }
    }
    const bool filled = same && !joined_;
    released_ = filled ? 0 : held_;
    if (filled) lost_ += held_;  // the gap's first frame of silence
    held_ = 0;
    const bool lost = silent && (filled || (checksum_failed_ && !joined_));
    checksum_failed_ = false;
    last_position_ = position;
    end_ = number + frames;
    has_end_ = true;
    if (lost) {
      lost_ += frames;
      return Verdict::kLost;
    }
    if (!silent) return Verdict::kKeep;
    held_ = frames;
    return Verdict::kHold;
  }

  // The first sample of the frame the metadata is followed by, -1 where its header is not
  // readable.
  std::int64_t FirstSample() const {
    return frames_at_ < 0 ? -1 : FlacFrameStartSample(data_, size_, std::size_t(frames_at_), fixed_block_);
  }

  unsigned Released() const { return released_; }
  // The silent frame held back at the end of the stream, the stream's own.
  unsigned Held() const { return held_; }
  std::uint64_t lost() const { return lost_; }

 private:
  bool Holds(std::size_t from, std::size_t to, const char* text) const {
    const std::size_t length = std::strlen(text);
    to = std::min(to, size_);
    if (from >= to || to - from < length) return false;
    return std::search(data_ + from, data_ + to, text, text + length) != data_ + to;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  bool error_ = false;            // reported since the last frame read
  bool checksum_failed_ = false;  // the next frame written failed its checksum
  bool after_error_ = false;      // the frame at the last position came after an error
  bool joined_ = false;           // ... after the start of a stream joined to the last
  std::int64_t last_position_ = -1;
  std::int64_t frames_at_ = -1;
  std::uint64_t fixed_block_ = 0;
  std::uint64_t end_ = 0;  // the sample after the last frame written
  bool has_end_ = false;
  unsigned held_ = 0;
  unsigned released_ = 0;
  std::uint64_t lost_ = 0;
};

// What the callbacks share; exceptions must not cross libFLAC's C frames, so a failure in
// a callback is stored here and the decode aborted.
struct FlacSession {
  MemoryReader reader;
  LostFrames lost;
  DecodedAudio* out = nullptr;
  std::vector<float> block;
  std::string failure;       // set by a callback that aborted the decode
  // The failure is final (a format no FLAC stream may have, too long) or a failed
  // allocation: kept whole, so that the caller still tells a sample rate, a length and the
  // memory apart.
  std::exception_ptr kept_failure;
  std::string stream_error;  // the first error libFLAC reported
  int channels = 0;          // of the last frame
  std::int64_t frames_end = -1;  // where the last frame decoded ends
  // Streams joined after the first, and the first's format by its stream information.
  std::vector<FlacStreamStart> joined = {};
  int info_channels = 0;
  long info_rate = 0;
  double other_format_seconds = 0;  // of the frames of joined streams of another format
  std::int64_t first_lost_at = -1;  // the frames kept when the first frames were lost
};

// A frame of a stream joined after the song in another format than the song's: passed over.
bool OfJoinedOtherFormat(const FlacSession& s, const FLAC__FrameHeader& h) {
  const DecodedAudio& out = *s.out;
  if (out.channel_count == 0 || (int(h.channels) == out.channel_count && long(h.sample_rate) == out.sample_rate))
    return false;
  return std::any_of(s.joined.begin(), s.joined.end(), [&h](const FlacStreamStart& stream) {
    return stream.channels == int(h.channels) && stream.sample_rate == long(h.sample_rate);
  });
}

// Appends `frames` frames of silence in the stream's channels.
void AppendSilence(FlacSession& s, unsigned frames) {
  s.block.assign(std::size_t(frames) * std::size_t(s.channels), 0.0f);
  AppendSamples(*s.out, s.block.data(), s.block.size());
}

FLAC__StreamDecoderReadStatus ReadCb(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                     void* client) {
  auto* s = static_cast<FlacSession*>(client);
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  *bytes = s->reader.Read(buffer, *bytes);
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                     : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekCb(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                     void* client) {
  auto* s = static_cast<FlacSession*>(client);
  if (offset > s->reader.Size()) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  s->reader.Seek(std::int64_t(offset), SEEK_SET);
  return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus TellCb(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                     void* client) {
  *offset = static_cast<FlacSession*>(client)->reader.Tell();
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus LengthCb(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                         void* client) {
  *length = static_cast<FlacSession*>(client)->reader.Size();
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool EofCb(const FLAC__StreamDecoder*, void* client) {
  return static_cast<FlacSession*>(client)->reader.AtEnd();
}

FLAC__StreamDecoderWriteStatus WriteCb(const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client) {
  auto* s = static_cast<FlacSession*>(client);
  try {
    const FLAC__FrameHeader& h = frame->header;
    if (h.bits_per_sample < 4 || h.bits_per_sample > 32)
      throw std::runtime_error("FLAC: unsupported sample size of " +
                               std::to_string(h.bits_per_sample) + " bits");
    FLAC__uint64 position = 0;
    const std::int64_t at =
        FLAC__stream_decoder_get_decode_position(decoder, &position) ? std::int64_t(position) : -1;
    s->frames_end = std::max(s->frames_end, at);
    if (OfJoinedOtherFormat(*s, h)) {
      s->other_format_seconds += double(h.blocksize) / h.sample_rate;
      return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    SetOrCheckFormat("FLAC", *s->out, long(h.channels), long(h.sample_rate));
    bool silent = true;
    for (unsigned c = 0; c < h.channels && silent; ++c)
      silent = std::all_of(buffer[c], buffer[c] + h.blocksize, [](FLAC__int32 v) { return v == 0; });
    const LostFrames::Verdict verdict = s->lost.Frame(at, h.number.sample_number, h.blocksize, silent);
    if (s->lost.Released() > 0) AppendSilence(*s, s->lost.Released());
    if (s->first_lost_at < 0 && s->lost.lost() > 0)
      s->first_lost_at = std::int64_t(s->out->samples.size() / h.channels);
    s->channels = int(h.channels);
    if (verdict != LostFrames::Verdict::kKeep) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    const double scale = 1.0 / double(std::uint64_t(1) << (h.bits_per_sample - 1));
    s->block.resize(std::size_t(h.blocksize) * h.channels);
    for (unsigned i = 0; i < h.blocksize; ++i)
      for (unsigned c = 0; c < h.channels; ++c)
        s->block[std::size_t(i) * h.channels + c] = float(buffer[c][i] * scale);
    AppendSamples(*s->out, s->block.data(), s->block.size());
  } catch (const InvalidHeader& e) {
    s->failure = e.what();
    s->kept_failure = std::current_exception();
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  } catch (const std::bad_alloc& e) {
    s->failure = e.what();
    s->kept_failure = std::current_exception();
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  } catch (const std::exception& e) {
    s->failure = e.what();
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void MetadataCb(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
  auto* s = static_cast<FlacSession*>(client);
  if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    s->lost.FixedBlock(info.min_blocksize == info.max_blocksize ? info.max_blocksize : 0);
    s->info_channels = int(info.channels);
    s->info_rate = long(info.sample_rate);
  }
  // A total of 0 means the encoder did not know it. A stream copied from a later frame on
  // holds less than the total it kept.
  if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && metadata->data.stream_info.total_samples > 0)
    s->out->announced_frames =
        std::int64_t(FlacSamplesHeld(metadata->data.stream_info.total_samples, s->lost.FirstSample()));
}

void ErrorCb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
  auto* s = static_cast<FlacSession*>(client);
  s->lost.Error(status);
  if (s->stream_error.empty()) s->stream_error = FLAC__StreamDecoderErrorStatusString[status];
}

// What the streams joined after the song hold: those of its format, which the decode reads
// on (-1 where one gives no total, or the song's format is not its stream information's), and
// those of another, passed over, measured by their own stream information or else by their
// frames, with where they lie (a set of PassedOverPlace).
struct JoinedStreams {
  std::int64_t song_samples = 0;
  double other_seconds = 0;
  unsigned other_places = 0;
};

JoinedStreams MeasureJoined(const FlacSession& s) {
  JoinedStreams joined;
  const DecodedAudio& out = *s.out;
  if (s.info_channels != out.channel_count || s.info_rate != out.sample_rate) joined.song_samples = -1;
  double other_announced = 0;
  bool song_after = false;  // a stream of the song's format comes after the one looked at
  for (auto stream = s.joined.rbegin(); stream != s.joined.rend(); ++stream) {
    if (stream->channels == out.channel_count && stream->sample_rate == out.sample_rate) {
      song_after = true;
      if (stream->samples < 0) joined.song_samples = -1;
      if (joined.song_samples >= 0) joined.song_samples += stream->samples;
      continue;
    }
    joined.other_places |= song_after ? kBetween : kAfter;
    if (stream->samples > 0) other_announced += double(stream->samples) / double(stream->sample_rate);
  }
  joined.other_seconds = std::max(other_announced, s.other_format_seconds);
  return joined;
}

struct DecoderDeleter {
  void operator()(FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete(d); }
};

}  // namespace

void FlacDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
  if (!decoder) throw std::runtime_error("FLAC: cannot create a decoder");
  FlacSession session{MemoryReader(data, size), LostFrames(data, size), &out, {}, {}, {}, {}};
  const std::int64_t frames_at = FlacFirstFrameAt(data, size);
  session.lost.FramesStart(frames_at);
  if (frames_at >= 0) session.joined = FindFlacStreams(data, size, std::size_t(frames_at));
  if (FLAC__stream_decoder_init_stream(decoder.get(), ReadCb, SeekCb, TellCb, LengthCb, EofCb,
                                       WriteCb, MetadataCb, ErrorCb,
                                       &session) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    throw std::runtime_error("FLAC: cannot start the decoder");
  FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
  const bool library_out_of_memory =
      FLAC__stream_decoder_get_state(decoder.get()) == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR;
  FLAC__stream_decoder_finish(decoder.get());
  if (session.kept_failure) std::rethrow_exception(session.kept_failure);
  if (library_out_of_memory) throw std::bad_alloc();
  if (!session.failure.empty()) throw std::runtime_error(session.failure);
  if (session.lost.Held() > 0) AppendSilence(session, session.lost.Held());
  if (out.samples.empty() && !session.stream_error.empty())
    throw std::runtime_error(std::string("FLAC: ") + session.stream_error);
  RequireAudio("FLAC", out);
  // libFLAC reads a FLAC stream joined after this one on, and passes over anything else; a
  // stream joined whose frames never came is measured below.
  const std::int64_t end = session.frames_end;
  const bool joined_ahead = std::any_of(session.joined.begin(), session.joined.end(),
                                        [end](const FlacStreamStart& stream) { return std::int64_t(stream.at) >= end; });
  if (end > 0 && std::size_t(end) < size && !joined_ahead && OpensAudioFile(data + end, size - std::size_t(end)))
    out.other_file_at = end;
  const JoinedStreams joined = MeasureJoined(session);
  if (joined.song_samples >= 0 && out.announced_frames >= 0) out.announced_frames += joined.song_samples;
  // Damage is told by the seconds lost, as a cut is; the header's length is held against what
  // the decode kept of it, so that a stream read to its end is not told cut as well.
  const std::uint64_t lost = session.lost.lost();
  const double lost_seconds = double(lost) / out.sample_rate;
  if (lost == 0 && joined.other_seconds <= kUntoldLossSeconds) return;
  AccountForHeldAudio(KeptSeconds(out) + lost_seconds + joined.other_seconds, out);
  if (out.passed_over_seconds > 0 && lost_seconds <= kUntoldLossSeconds) {
    out.held_apart = true;
    out.other_format_places = joined.other_places;
  }
  if (lost == 0) return;
  if (session.first_lost_at >= 0)
    out.missing_from_seconds = double(session.first_lost_at) / out.sample_rate;
  if (out.announced_frames >= 0)
    out.announced_frames = std::max<std::int64_t>(0, out.announced_frames - std::int64_t(lost));
}

}  // namespace decodekit
