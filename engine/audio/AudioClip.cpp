#include "engine/audio/AudioClip.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>

#include "engine/decodekit/DecoderTable.h"

AudioClip::AudioClip()
    : codec_names{{0, "ogg"},  {1, "wav"}, {2, "wv"}, {3, "flac"},
                  {4, "opus"}, {5, "mpc"}, {6, "mp3"}} {}

void AudioClip::Clear() {
  codec_names.clear();
  samples.clear();
  samples.shrink_to_fit();
}

bool AudioClip::LoadFile(const std::string& path, double memory_budget_bytes) {
  auto decoded = std::make_shared<decodekit::DecodedAudio>();
  decoded->memory_budget_bytes = memory_budget_bytes;
  try {
    decodekit::DecoderTable().Load(decoded.get(), path);
  } catch (const std::exception&) {
    return false;
  }
  rejected = decoded->rejected;
  sample_rate_rejected = decoded->sample_rate_rejected;
  out_of_memory = decoded->out_of_memory;
  rejection = decoded->rejection;
  if (decoded->channel_count == 0) return false;
  SetSamples(decoded);
  announced_frames = decoded->announced_frames;
  return true;
}

bool AudioClip::LoadFromMemory(std::int32_t codec_index, const std::vector<std::uint8_t>& bytes) {
  auto codec = codec_names.find(codec_index);
  if (codec == codec_names.end()) throw std::out_of_range("invalid map<K, T> key");
  auto decoded = std::make_shared<decodekit::DecodedAudio>();
  try {
    decodekit::DecoderTable().Load(decoded.get(), codec->second, bytes);
  } catch (const std::exception&) {
    return false;
  }
  if (decoded->channel_count == 0) return false;
  SetSamples(decoded);
  return true;
}

void AudioClip::SetSamples(const std::shared_ptr<decodekit::DecodedAudio>& decoded) {
  const std::vector<float>& in = decoded->samples;
  sample_rate = decoded->sample_rate;
  channel_count = decoded->channel_count;
  frame_count = channel_count > 0 ? std::int32_t(in.size() / std::size_t(channel_count)) : 0;
  const std::size_t n = std::min(in.size(), std::size_t(channel_count) * std::size_t(frame_count));

  // Non-finite samples (possible in float WAV) count as silence: they have no level to keep.
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  float peak = 0.0f;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(finite(in[i])));
  // Decoders give 16-bit sources as s / 32768, so within full scale the inverse gives every
  // sample back exactly (the beat networks were trained on those values); only louder audio
  // is scaled down, its peak to 32767.
  const double scale = peak > 1.0f ? 32767.0 / peak : 32768.0;
  samples.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = std::int16_t(std::clamp(std::lround(finite(in[i]) * scale), -32768L, 32767L));
  loaded = true;
}

namespace {

void AppendPage(const ogg_page& page, std::vector<std::uint8_t>& out) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Owns libvorbis/libogg encoder state so every exit path releases it.
struct VorbisEncoderState {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool dsp_ready = false;
  bool stream_ready = false;

  VorbisEncoderState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisEncoderState() {
    if (stream_ready) ogg_stream_clear(&stream);
    if (dsp_ready) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

}  // namespace

bool AudioClip::EncodeOggVorbis(float quality, std::vector<std::uint8_t>& out) const {
  if (channel_count < 1 || sample_rate < 1) return false;
  VorbisEncoderState s;
  // The library clamps qualities of 1.0 and more to its highest VBR setting.
  if (vorbis_encode_init_vbr(&s.info, channel_count, sample_rate, quality) != 0) return false;
  if (vorbis_analysis_init(&s.dsp, &s.info) != 0) return false;
  vorbis_block_init(&s.dsp, &s.block);
  s.dsp_ready = true;
  std::srand(unsigned(std::time(nullptr)));
  ogg_stream_init(&s.stream, std::rand());
  s.stream_ready = true;

  ogg_packet id, comments, codebooks;
  vorbis_analysis_headerout(&s.dsp, &s.comment, &id, &comments, &codebooks);
  ogg_stream_packetin(&s.stream, &id);
  ogg_stream_packetin(&s.stream, &comments);
  ogg_stream_packetin(&s.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&s.stream, &page) != 0) AppendPage(page, out);  // headers apart

  // Never read past the samples, whatever frame_count claims.
  const std::int32_t frames = std::int32_t(std::min<std::size_t>(
      std::size_t(std::max(frame_count, 0)), samples.size() / std::size_t(channel_count)));
  constexpr std::int32_t kBlockFrames = 1024;
  bool end_of_stream = false;
  std::int32_t done = 0;
  for (;;) {
    std::int32_t count = std::min(kBlockFrames, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&s.dsp, count);
      for (std::int32_t i = 0; i < count; ++i)
        for (std::int32_t c = 0; c < channel_count; ++c)
          buffer[c][i] = samples[std::size_t(done + i) * channel_count + c] / 32768.0f;
    }
    vorbis_analysis_wrote(&s.dsp, std::max(count, 0));  // 0 marks the end of the stream
    done += std::max(count, 0);

    while (!end_of_stream && vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
      vorbis_analysis(&s.block, nullptr);
      vorbis_bitrate_addblock(&s.block);
      ogg_packet packet;
      while (!end_of_stream && vorbis_bitrate_flushpacket(&s.dsp, &packet) == 1) {
        ogg_stream_packetin(&s.stream, &packet);
        while (!end_of_stream && ogg_stream_pageout(&s.stream, &page) != 0) {
          AppendPage(page, out);
          end_of_stream = ogg_page_eos(&page) != 0;
        }
      }
    }
    if (count <= 0) break;
  }
  return true;
}
