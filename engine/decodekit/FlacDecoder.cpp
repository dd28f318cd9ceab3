#include "engine/decodekit/FlacDecoder.h"

#include <FLAC/stream_decoder.h>

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/decodekit/DecodeLimits.h"
#include "engine/decodekit/MemoryReader.h"

namespace decodekit {
namespace {

// What the callbacks share; exceptions must not cross libFLAC's C frames, so a failure in
// a callback is stored here and the decode aborted.
struct FlacSession {
  MemoryReader reader;
  DecodedAudio* out = nullptr;
  std::vector<float> block;
  std::string failure;       // set by a callback that aborted the decode
  // The failure is final (a format no FLAC stream may have, too long) or a failed
  // allocation: kept whole, so that the caller still tells a sample rate, a length and the
  // memory apart.
  std::exception_ptr kept_failure;
  std::string stream_error;  // the first error libFLAC reported
};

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

FLAC__StreamDecoderWriteStatus WriteCb(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client) {
  auto* s = static_cast<FlacSession*>(client);
  try {
    const FLAC__FrameHeader& h = frame->header;
    if (h.bits_per_sample < 4 || h.bits_per_sample > 32)
      throw std::runtime_error("FLAC: unsupported sample size of " +
                               std::to_string(h.bits_per_sample) + " bits");
    SetOrCheckFormat("FLAC", *s->out, long(h.channels), long(h.sample_rate));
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
  // A total of 0 means the encoder did not know it.
  if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && metadata->data.stream_info.total_samples > 0)
    s->out->announced_frames = std::int64_t(metadata->data.stream_info.total_samples);
}

void ErrorCb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client) {
  auto* s = static_cast<FlacSession*>(client);
  if (s->stream_error.empty()) s->stream_error = FLAC__StreamDecoderErrorStatusString[status];
}

struct DecoderDeleter {
  void operator()(FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete(d); }
};

}  // namespace

void FlacDecoder::Decode(const std::uint8_t* data, std::size_t size, DecodedAudio& out) const {
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
  if (!decoder) throw std::runtime_error("FLAC: cannot create a decoder");
  FlacSession session{MemoryReader(data, size), &out, {}, {}, {}, {}};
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
  if (out.samples.empty() && !session.stream_error.empty())
    throw std::runtime_error(std::string("FLAC: ") + session.stream_error);
  RequireAudio("FLAC", out);
}

}  // namespace decodekit
