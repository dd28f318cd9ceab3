/*
 * Encodes interleaved 16-bit samples as a Vorbis stream in Ogg pages, wholly in memory. Blocks of
 * samples go through libvorbis's analysis, and libogg gathers the resulting packets into pages
 * appended to the caller's vector. The three header packets have to enter the stream before any
 * audio does, and one owner of the library state releases it on every return.
 */
#include "engine/audio/OggVorbisEncode.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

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
  // Each is set once its init calls have run, so that an early return clears only what exists.
  bool dsp_ready = false;
  bool stream_ready = false;

  VorbisEncoderState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisEncoderState() {
    // The block refers to the dsp state and that to info, so they are cleared in this order, info
    // last.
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

bool EncodeOggVorbis(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                     float quality, std::vector<std::uint8_t>& out, const std::atomic<bool>* stop) {
  if (channels < 1 || rate < 1) return false;
  const std::size_t kept = out.size();
  VorbisEncoderState s;
  // The library clamps qualities of 1.0 and more to its highest VBR setting.
  if (vorbis_encode_init_vbr(&s.info, channels, rate, quality) != 0) return false;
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

  constexpr std::size_t kBlockFrames = 1024;
  const std::size_t ch = std::size_t(channels);
  bool end_of_stream = false;
  std::size_t done = 0;
  for (;;) {
    // Asked once a block; pages already appended, headers included, are cut off again.
    if (stop != nullptr && *stop) {
      out.resize(kept);
      return false;
    }
    // 2500 frames give counts of 1024, 1024, 452 and then 0. The round of 0 submits no samples but
    // ends the stream, and the loops below then drain what the encoder still held back. Empty
    // input goes straight to that round.
    const std::size_t count = std::min(kBlockFrames, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&s.dsp, int(count));
      for (std::size_t i = 0; i < count; ++i)
        for (std::size_t c = 0; c < ch; ++c) buffer[c][i] = samples[(done + i) * ch + c] / 32768.0f;
    }
    vorbis_analysis_wrote(&s.dsp, int(count));  // 0 marks the end of the stream
    done += count;

    while (!end_of_stream && vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
      vorbis_analysis(&s.block, nullptr);
      vorbis_bitrate_addblock(&s.block);
      ogg_packet packet;
      while (!end_of_stream && vorbis_bitrate_flushpacket(&s.dsp, &packet) == 1) {
        ogg_stream_packetin(&s.stream, &packet);
        // A page comes out only when enough packets have gathered, or at the last packet, which
        // closes the stream.
        while (!end_of_stream && ogg_stream_pageout(&s.stream, &page) != 0) {
          AppendPage(page, out);
          end_of_stream = ogg_page_eos(&page) != 0;
        }
      }
    }
    if (count == 0) break;
  }
  return true;
}
