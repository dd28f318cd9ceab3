// ASF (WMA), Matroska, WebM, MPEG transport stream, ALAC CAF and other containers and raw AAC,
// LATM, AC-3 and MP2 streams cut or damaged, through the real program: what the container (or
// each raw frame's header) says it holds is held against what the platform decoder gave back.
#include <algorithm>
#include <cstdint>
#include <string>

#include "HostileFilesContainerDamage.h"
#include "common/UnfinishedDownloads.h"

using namespace hostilefiles_containers;

// Whole files of each writer form read with nothing said; cut at a third or at half, the file
// is told cut against the length its header names (or, written without one, cut in the middle
// of its stream); blocks that do not decode are told as damage.
TEST_F(HostileFiles, AWmaMatroskaOrWebmFileCutOrDamagedIsTold) {
  const auto made_from = [this](const QString& name, const QStringList& arguments) {
    return MadeByFfmpeg(name, arguments);
  };
  // From the song, or from the source given (an 8 s tone with a few clusters to lose).
  const auto made = [&](const QString& name, const QStringList& codec, QStringList source = {}) {
    if (source.isEmpty()) source = QStringList{"-i", In("song.wav")};
    return made_from(name, source + codec);
  };
  const std::vector<char> wma = made("song.wma", {"-c:a", "wmav2"});
  // Made from lavfi sources instead: a video, and a song long enough for damage in its middle.
  const QStringList long_tone = {"-f", "lavfi", "-i", "sine=f=440:d=12"};
  const std::vector<char> long_wma = made_from("long.wma", long_tone + QStringList{"-c:a", "wmav2"});
  const std::vector<char> wmv = made_from(
      "video.wmv", QStringList{"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=25"} + long_tone +
                       QStringList{"-c:v", "wmv2", "-c:a", "wmav2"});
  // 6 s, then 6 s from 9 s on, as a live recorder writes a paused recording.
  made_from("parts.mka", long_tone + QStringList{"-c:a", "libopus"});
  made_from("gap 12 s.mka", {"-i", In("parts.mka"), "-c", "copy", "-bsf:a",
                             "setts=ts=if(gte(PTS\\,6/TB)\\,PTS+3/TB\\,PTS)"});
  const std::vector<char> gap_wma =
      made_from("gap.wma", {"-i", In("gap 12 s.mka"), "-c:a", "wmav2"});
  const std::vector<char> opus = made("song.mka", {"-c:a", "libopus"});
  const std::vector<char> flac = made("song flac.mka", {"-c:a", "flac"});
  const std::vector<char> webm = made("song.webm", {"-c:a", "libvorbis"});
  const std::vector<char> live = made("live.webm", {"-c:a", "libvorbis", "-f", "webm", "-live", "1"});
  const QStringList tone = {"-f", "lavfi", "-i", "sine=f=440:d=8"};
  const QStringList live_opus = {"-c:a", "libopus", "-f", "webm", "-live", "1"};
  const std::vector<char> live_tone = made("live tone.webm", live_opus, tone);
  // Paused for 3 s after its fourth second: the timestamps jump, every element follows.
  const QStringList paused = tone + QStringList{"-af", "asetpts='if(gte(T,4),PTS+3/TB,PTS)'"};
  const std::vector<char> gap = made("gap.mka", {"-c:a", "libopus"}, paused);
  const std::vector<char> live_gap = made("live gap.webm", live_opus, paused);
  // 15 s written as a stream, without a Duration: GStreamer's muxers with streamable=true,
  // whose clusters' sizes are unknown, and ffmpeg's live WebM.
  made_from("tone15.wav", {"-f", "lavfi", "-i", "sine=f=440:d=15", "-ac", "2"});
  const auto gst = [this](const QString& name, const QStringList& encode) {
    QProcess gst;
    gst.start("gst-launch-1.0", QStringList{"-q", "filesrc", "location=" + In("tone15.wav"), "!",
                                            "wavparse", "!", "audioconvert", "!",
                                            "audioresample", "!"} +
                                    encode + QStringList{"!", "filesink", "location=" + In(name)});
    EXPECT_TRUE(gst.waitForStarted(kToolBoundMs))
        << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(gst.waitForFinished(kToolBoundMs) && gst.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  const std::vector<char> gst_webm =
      gst("streamable.webm", {"opusenc", "!", "webmmux", "streamable=true"});
  const std::vector<char> gst_mka =
      gst("streamable.mka", {"vorbisenc", "!", "matroskamux", "streamable=true"});
  const std::vector<char> live15 =
      made("live15.webm", live_opus, {"-i", In("tone15.wav")});
  // A Void element of 1,016 zero bytes, as a muxer leaves room.
  const std::string void_element = std::string("\xEC\x43\xF8", 3) + std::string(1016, '\0');
  using testfiles::PageAfterCut;
  using testfiles::ZeroedFrom;
  const std::string id3v1 = "TAG" + std::string("A song").append(119, ' ');
  // Raw streams of frames: no container, but each frame's header names its length.
  const std::vector<char> adts = made("song.aac", {"-c:a", "aac", "-f", "adts"});
  const std::vector<char> ac3 = made("song.ac3", {"-c:a", "ac3"});
  const std::vector<char> eac3 = made("song.eac3", {"-c:a", "eac3"});
  const std::vector<char> mp2 = made("song.mp2", {"-c:a", "mp2"});
  // FLV and AVI, sound alone and beside pictures: their headers name the sound's length.
  const QStringList pictures = {"-f", "lavfi", "-i", "testsrc=d=30:s=160x120:r=25", "-shortest"};
  const std::vector<char> flv = made("song.flv", {"-c:a", "libmp3lame"});
  const std::vector<char> flv_video = made(
      "video.flv", pictures + QStringList{"-map", "0:a", "-map", "1:v", "-c:v", "flv1", "-c:a", "libmp3lame"},
      {"-i", In("song.wav")});
  const std::vector<char> avi = made("song.avi", {"-c:a", "pcm_s16le"});
  const std::vector<char> avi_video = made(
      "video.avi", pictures + QStringList{"-map", "0:a", "-map", "1:v", "-c:v", "mpeg4", "-c:a", "libmp3lame"},
      {"-i", In("song.wav")});
  // Of the 12 s tone, for damage in the middle to leave music on both sides.
  const std::vector<char> long_flv = made_from("long.flv", long_tone + QStringList{"-c:a", "libmp3lame"});
  const std::vector<char> long_avi = made_from("long.avi", long_tone + QStringList{"-c:a", "pcm_s16le"});
  const std::vector<char> long_avi_video = made_from(
      "long video.avi", long_tone + pictures +
                            QStringList{"-map", "0:a", "-map", "1:v", "-c:v", "mpeg4", "-c:a", "libmp3lame"});
  // Made at its full size and filled up to a third of it, in whole pieces of 16 KiB.
  const auto stopped = [](std::vector<char> bytes) {
    const std::size_t filled = bytes.size() / 3 / 16384 * 16384;
    std::fill(bytes.begin() + std::ptrdiff_t(filled), bytes.end(), char(0));
    return bytes;
  };
  // AU, VOC and W64 as a sound editor writes them: each header declares its samples' size.
  const auto sox_made = [this](const QString& name, const QStringList& arguments) {
    QProcess sox;
    sox.start("sox", QStringList{In("song.wav")} + arguments + QStringList{In(name)});
    EXPECT_TRUE(sox.waitForStarted(kToolBoundMs)) << "sox is not installed (scripts/install-deps.sh)";
    EXPECT_TRUE(sox.waitForFinished(kToolBoundMs) && sox.exitCode() == 0) << name.toStdString();
    return ReadFile(In(name));
  };
  const std::vector<char> au = sox_made("song.au", {});
  const std::vector<char> voc = sox_made("song.voc", {"-e", "signed", "-b", "16"});
  const std::vector<char> w64 = sox_made("song.w64", {});
  const std::vector<char> voc_blocks = made("blocks.voc", {"-c:a", "pcm_u8"});
  // A voice memo, as a phone stores AMR-NB: 20 ms frames, each the size its header names.
  QProcess amr_writer;
  amr_writer.start("gst-launch-1.0", {"-q", "filesrc", "location=" + In("song.wav"), "!", "wavparse", "!",
                               "audioconvert", "!", "audioresample", "!", "amrnbenc", "!",
                               "avmux_amr", "!", "filesink", "location=" + In("memo.amr")});
  EXPECT_TRUE(amr_writer.waitForStarted(kToolBoundMs)) << "gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  EXPECT_TRUE(amr_writer.waitForFinished(kToolBoundMs) && amr_writer.exitCode() == 0) << "memo.amr";
  const std::vector<char> amr = ReadFile(In("memo.amr"));
  const std::vector<char> latm = made("song.latm", {"-c:a", "aac", "-f", "latm"});
  // Long enough for 16 KiB pieces of a download to fall in their middle.
  const std::vector<char> long_adts =
      made_from("long.aac", long_tone + QStringList{"-c:a", "aac", "-f", "adts"});
  const std::vector<char> long_ac3 = made_from("long.ac3", long_tone + QStringList{"-c:a", "ac3"});
  const std::vector<char> long_mp2 = made_from("long.mp2", long_tone + QStringList{"-c:a", "mp2"});
  const std::vector<char> long_eac3 = made_from("long.eac3", long_tone + QStringList{"-c:a", "eac3"});
  const std::vector<char> long_latm =
      made_from("long.latm", long_tone + QStringList{"-c:a", "aac", "-f", "latm"});
  const auto tagged = [](std::vector<char> bytes) {
    bytes.insert(bytes.end(), 2000, '\0');
    const std::string tag = "TAG" + std::string(125, ' ');
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    return bytes;
  };
  // Raw AAC with an ID3v2.3 title in front, as podcast and radio recorders tag it.
  const auto title_in_front = [](std::vector<char> bytes) {
    const std::string text = std::string(1, '\0') + "A song";
    std::string frame = "TIT2";
    for (int shift : {24, 16, 8, 0}) frame += char(text.size() >> shift & 0xFF);
    frame += std::string(2, '\0') + text;
    std::string tag("ID3\x03\0\0", 6);
    for (int shift : {21, 14, 7, 0}) tag += char(frame.size() >> shift & 0x7F);  // syncsafe
    tag += frame;
    bytes.insert(bytes.begin(), tag.begin(), tag.end());
    return bytes;
  };
  const std::vector<char> mono_adts =
      made("mono 16 kHz.aac", {"-ac", "1", "-ar", "16000", "-c:a", "aac", "-f", "adts"});
  const std::vector<char> stereo_adts =
      made("stereo 128 kbps.aac", {"-ac", "2", "-c:a", "aac", "-b:a", "128k", "-f", "adts"});
  // Two copies of the song joined by mkvmerge, the second 1.5 s after the first: it laces
  // Opus frames to 480 ms a block, and the lace before the pause holds fewer.
  const auto joined_with_a_pause = [this](const QString& name, const QString& encoder,
                                          const QStringList& options, const QStringList& lacing) {
    const QString encoded = In(name + (encoder == "oggenc" ? ".ogg" : ".opus"));
    const QStringList output =
        encoder == "oggenc" ? QStringList{"-o", encoded} : QStringList{encoded};
    const QStringList join = QStringList{"-q", "-o", In(name + ".mka")} + lacing +
                             QStringList{encoded, "+", "--sync", "0:1500"} + lacing +
                             QStringList{encoded};
    for (const auto& [program, arguments] :
         {std::make_pair(encoder, options + QStringList{In("song.wav")} + output),
          std::make_pair(QString("mkvmerge"), join)}) {
      QProcess tool;
      tool.start(program, arguments);
      EXPECT_TRUE(tool.waitForFinished(kToolBoundMs) && tool.exitCode() == 0)
          << program.toStdString() << " (scripts/install-deps.sh)";
    }
    return ReadFile(In(name + ".mka"));
  };
  // Transport streams of the 12 s tone, and its halves joined, the second's times 2 s on.
  const std::vector<char> ts = made_from("tone.ts", long_tone + QStringList{"-c:a", "aac"});
  const std::vector<char> ac3_ts = made_from("ac3 tone.ts", long_tone + QStringList{"-c:a", "ac3"});
  const std::vector<char> mp2_ts = made_from("mp2 tone.ts", long_tone + QStringList{"-c:a", "mp2"});
  const std::vector<char> m2ts =
      made_from("tone.m2ts",
                long_tone + QStringList{"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"});
  // M2TS names AAC and MPEG audio, which its disc format lists no type for, private data.
  const std::vector<char> aac_m2ts = made_from(
      "aac tone.m2ts",
      long_tone + QStringList{"-c:a", "aac", "-f", "mpegts", "-mpegts_m2ts_mode", "1"});
  const std::vector<char> mp2_m2ts = made_from(
      "mp2 tone.m2ts",
      long_tone + QStringList{"-c:a", "mp2", "-f", "mpegts", "-mpegts_m2ts_mode", "1"});
  // Beside a video's pictures, AAC in ADTS and in LATM (as DVB broadcasts carry it): 16 KiB
  // of the stream hold a PES or two of the sound.
  const QStringList video = {"-f", "lavfi", "-i", "testsrc=d=12:s=320x240:r=25"};
  const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};
  const std::vector<char> video_ts = made_from("video tone.ts", video + long_tone + h264);
  const std::vector<char> video_latm_ts = made_from(
      "video latm tone.ts", video + long_tone + h264 + QStringList{"-mpegts_flags", "latm"});
  std::vector<char> jump_ts =
      made_from("first half.ts", long_tone + QStringList{"-t", "6", "-c:a", "aac"});
  const std::vector<char> second_half =
      made_from("second half.ts",
                long_tone + QStringList{"-ss", "6", "-c:a", "aac", "-output_ts_offset", "8"});
  jump_ts.insert(jump_ts.end(), second_half.begin(), second_half.end());
  // Speex voice in Ogg, alone and beside a video's pictures: each page's checksum, number
  // and granule position tell what is lost. Its pages hold a second: the 12 s tone.
  const QStringList speex_codec = {"-ac", "1", "-ar", "16000", "-c:a", "libspeex"};
  const std::vector<char> speex = made_from("speex.spx", long_tone + speex_codec);
  const std::vector<char> speex_video =
      made_from("video.ogv", QStringList{"-f", "lavfi", "-i", "testsrc=d=12:s=160x120:r=25"} +
                                 long_tone + QStringList{"-c:v", "libtheora"} + speex_codec);
  // FLAC frames in MP4, each with its checksums; one bit flipped in the middle of the samples
  // (the movie box follows them) drops a frame, whose place is kept as silence.
  const std::vector<char> flac_mp4 =
      made_from("flac.mp4", long_tone + QStringList{"-c:a", "flac", "-strict", "-2"});
  const auto bit_flipped = [](std::vector<char> bytes) {
    const char mdat[] = "mdat";
    const auto at = std::search(bytes.begin(), bytes.end(), mdat, mdat + 4);
    if (at == bytes.end() || bytes.size() < 8000) return std::vector<char>();
    bytes[(std::size_t(at - bytes.begin()) + bytes.size() - 4000) / 2] ^= 0x08;
    return bytes;
  };
  // A live download of its 4 s segments that missed the second.
  made_from("segments.m3u8", long_tone + QStringList{"-c:a", "aac", "-f", "hls", "-hls_time", "4",
                                                     "-hls_list_size", "0", "-hls_segment_filename",
                                                     In("segment %d.ts")});
  std::vector<char> segment_missed;
  for (int i = 0; QFileInfo::exists(In(QString("segment %1.ts").arg(i))); ++i) {
    if (i == 1) continue;
    const std::vector<char> segment = ReadFile(In(QString("segment %1.ts").arg(i)));
    segment_missed.insert(segment_missed.end(), segment.begin(), segment.end());
  }
  // ALAC in CAF: the platform decoder reads it as an M4A made of its packet table.
  const std::vector<char> alac_caf = made("song alac.caf", {"-c:a", "alac"});
  const std::vector<char> long_alac_caf =
      made_from("long alac.caf", long_tone + QStringList{"-c:a", "alac"});
  const std::vector<char> joined_alac_caf =
      Tagged(long_alac_caf, std::string(alac_caf.begin(), alac_caf.end()));
  // Cut inside the second file's data, its packet table lost.
  const std::vector<char> joined_alac_caf_cut(
      joined_alac_caf.begin(),
      joined_alac_caf.begin() + std::ptrdiff_t(long_alac_caf.size() + alac_caf.size() / 2));
  struct Case {
    const char* name;
    std::vector<char> bytes;
    int exit_code;
    const char* reason;
    int ms = -1;  // the length read, where it is checked
  };
  const Case cases[] = {
      {"song.wma", wma, 0, nullptr},
      {"song.mka", opus, 0, nullptr},
      {"song flac.mka", flac, 0, nullptr},
      {"song.webm", webm, 0, nullptr},
      {"live.webm", live, 0, nullptr},
      // As a streaming muxer writes it: a cluster ends where an element it cannot hold begins.
      {"streamed webm.webm", ClusterSizesUnknown(live_tone), 0, nullptr},
      {"live webm with an ID3v1 tag.webm", Tagged(live, id3v1), 0, nullptr},
      // A copy's zeros after the tag, to its card's 64 KiB cluster.
      {"live webm with an ID3v1 tag, rounded up to 64 KiB.webm",
       Tagged(Tagged(live, id3v1),
              std::string(testfiles::ZerosToABlock(live.size() + id3v1.size(), 65536), '\0')),
       0, nullptr},
      {"streamed webm with 512 zeros after it.webm",
       Tagged(ClusterSizesUnknown(live_tone), std::string(512, '\0')), 0, nullptr},
      {"mka with 3 s without sound.mka", gap, 0, nullptr},
      {"mkvmerge join of 60 ms opus frames with a pause.mka",
       joined_with_a_pause("60 ms", "opusenc", {"--quiet", "--framesize", "60"}, {}), 0, nullptr},
      {"mkvmerge join of 20 ms opus frames with a pause.mka",
       joined_with_a_pause("20 ms", "opusenc", {"--quiet", "--framesize", "20"}, {}), 0, nullptr},
      {"mkvmerge join of 60 ms opus frames with a pause, unlaced.mka",
       joined_with_a_pause("60 ms unlaced", "opusenc", {"--quiet", "--framesize", "60"},
                           {"--disable-lacing"}),
       0, nullptr},
      {"mkvmerge join of vorbis with a pause.mka",
       joined_with_a_pause("vorbis", "oggenc", {"-Q"}, {}), 0, nullptr},
      {"live webm with 3 s without sound.webm", live_gap, 0, nullptr},
      {"wma cut at half.wma", Cut(wma, 0.5), 1, kEndsEarly},
      {"opus cut at a third.mka", Cut(opus, 0.33), 1, kEndsEarly},
      {"flac cut at half.mka", Cut(flac, 0.5), 1, kEndsEarly},
      {"webm cut at half.webm", Cut(webm, 0.5), 1, kEndsEarly},
      {"live webm cut at half.webm", Cut(live, 0.5), 1, kEndsMidStream},
      {"flac with 3,000 bytes of bits flipped.mka", Flipped(flac, 3000), 1, kDamagedFrom09},
      {"wma with 2,000 bytes of bits flipped.wma", Flipped(wma, 2000), 1, kDamagedFrom10},
      // Written without a Duration: the clusters after the damage tell what is missing.
      {"live webm with 4 KiB missing at half.webm", Missing(live_tone, 4096), 1, kDamagedSomewhere},
      // The run written again is left out: nothing of the music is missing, and it is told.
      {"live webm with 4 KiB at half written twice.webm", WrittenTwice(live_tone, 4096), 1,
       kReadOnceSomewhere},
      {"live webm with 16 KiB of zeros at half.webm", Zeroed(live_tone, 16384), 1,
       kDamagedSomewhere},
      {"song.aac", adts, 0, nullptr},
      {"song.ac3", ac3, 0, nullptr},
      {"song.eac3", eac3, 0, nullptr},
      {"song.mp2", mp2, 0, nullptr},
      {"mp2 with zeros and an ID3v1 tag after it.mp2", tagged(mp2), 0, nullptr},
      {"mono 16 kHz aac.aac", mono_adts, 0, nullptr, 2112},
      {"mono 16 kHz aac with an ID3v2 tag in front.aac", title_in_front(mono_adts), 0, nullptr,
       2112},
      {"stereo 128 kbps aac.aac", stereo_adts, 0, nullptr, 2043},
      {"stereo 128 kbps aac with an ID3v2 tag in front.aac", title_in_front(stereo_adts), 0,
       nullptr, 2043},
      {"aac cut at 37 %.aac", Cut(adts, 0.37), 1, kEndsMidStream},
      {"ac3 cut at 37 %.ac3", Cut(ac3, 0.37), 1, kEndsMidStream},
      {"eac3 cut at 37 %.eac3", Cut(eac3, 0.37), 1, kEndsMidStream},
      {"mp2 cut at 37 %.mp2", Cut(mp2, 0.37), 1, kEndsMidStream},
      {"song.flv", flv, 0, nullptr},
      {"video.flv", flv_video, 0, nullptr},
      {"song.avi", avi, 0, nullptr},
      {"video.avi", avi_video, 0, nullptr},
      {"flv with an ID3v1 tag.flv", Tagged(flv, id3v1), 0, nullptr},
      {"avi with 2,048 zeros after it.avi", Tagged(avi, std::string(2048, '\0')), 0, nullptr},
      {"flv cut at half.flv", Cut(flv, 0.5), 1, kEndsEarly},
      {"video flv cut at half.flv", Cut(flv_video, 0.5), 1, kEndsEarly},
      {"avi cut at half.avi", Cut(avi, 0.5), 1, kEndsEarly},
      {"video avi cut at half.avi", Cut(avi_video, 0.5), 1, kEndsEarly},
      {"video flv with 16 KiB missing at half.flv", Missing(flv_video, 16384), 1, kDamagedSomewhere},
      // Sound alone, of the 12 s tone: the tags or chunks after the damage are read on, and
      // what is missing, or read twice, is told.
      {"flv with 16 KiB missing at half.flv", Missing(long_flv, 16384), 1, kDamagedSomewhere},
      {"flv with 16 KiB at half written twice.flv", WrittenTwice(long_flv, 16384), 1,
       kReadTwiceSomewhere},
      {"avi with 16 KiB missing at half.avi", Missing(long_avi, 16384), 1, kDamagedSomewhere},
      {"avi with 16 KiB at half written twice.avi", WrittenTwice(long_avi, 16384), 1,
       kReadTwiceSomewhere},
      {"avi made at its full size and stopped.avi", stopped(avi), 1, kEndsEarly},
      {"video flv made at its full size and stopped.flv", stopped(flv_video), 1, kEndsEarly},
      {"song.au", au, 0, nullptr},
      {"song.voc", voc, 0, nullptr},
      {"song.w64", w64, 0, nullptr},
      {"voc of many blocks.voc", voc_blocks, 0, nullptr},
      {"au cut at half.au", Cut(au, 0.5), 1, kEndsEarly},
      {"voc cut at half.voc", Cut(voc, 0.5), 1, kEndsEarly},
      {"w64 cut at half.w64", Cut(w64, 0.5), 1, kEndsEarly},
      {"voc of many blocks cut at half.voc", Cut(voc_blocks, 0.5), 1, kEndsMidStream},
      {"voc of many blocks with 16 KiB missing at half.voc", Missing(voc_blocks, 16384), 1,
       kDamagedSomewhere},
      {"memo.amr", amr, 0, nullptr},
      {"amr with an ID3v1 tag.amr", Tagged(amr, id3v1), 0, nullptr},
      {"amr cut at 37 %.amr", Cut(amr, 0.37), 1, kEndsMidStream},
      // The platform decoder stops at the first header it cannot read.
      {"amr with 512 bytes of bits flipped.amr", Flipped(amr, 512), 1, kDamagedSomewhere},
      {"song.latm", latm, 0, nullptr},
      {"latm cut at 46 %.latm", Cut(long_latm, 0.46), 1, kEndsMidStream},
      // A writer's padding, and tags, after the last frame.
      {"aac with 512 zeros after it.aac", Tagged(long_adts, std::string(512, '\0')), 0, nullptr},
      {"ac3 with 2,048 zeros after it.ac3", Tagged(long_ac3, std::string(2048, '\0')), 0, nullptr},
      {"latm with 2,048 zeros and an ID3v1 tag after it.latm",
       Tagged(long_latm, std::string(2048, '\0') + id3v1), 0, nullptr},
      // An unfinished download: zeros from a piece on to the end, or pieces missing between.
      // No raw stream names its length: the zeros' bytes at the stream's rate are an estimate.
      {"aac zeroed from 30 %.aac", PiecesZeroed(long_adts, 0.3, 1), 1, kEndsReckonedOf12},
      {"ac3 zeroed from 70 %.ac3", PiecesZeroed(long_ac3, 0.7, 1), 1, kEndsReckonedOf12},
      {"mp2 zeroed from 30 %.mp2", PiecesZeroed(long_mp2, 0.3, 1), 1, kEndsReckonedOf12},
      // Stopped two bytes into a frame's header: its sync word, then zeros.
      {"eac3 made at its full size and stopped inside a header.eac3",
       StoppedInsideAHeader(long_eac3, 2), 1, kEndsReckonedOf12},
      // A tagger's extended ID3v1 block, padded with spaces, and its ID3v1 tag.
      {"mp2 with an extended ID3v1 block after it.mp2",
       Tagged(long_mp2, "TAG+" + std::string(223, ' ') + id3v1), 0, nullptr},
      {"aac with a piece zeroed at 40 %.aac", PiecesZeroed(long_adts, 0.4, 0), 1,
       kDamagedSomewhere},
      {"ac3 with a piece zeroed at 40 %.ac3", PiecesZeroed(long_ac3, 0.4, 0), 1, kDamagedSomewhere},
      {"mp2 with every third piece zeroed from 20 %.mp2", PiecesZeroed(long_mp2, 0.2, 3, 0.9), 1,
       kDamagedSomewhere},
      {"mp2 with a piece zeroed at 40 %.mp2", PiecesZeroed(long_mp2, 0.4, 0), 1, kDamagedSomewhere},
      // How many frames went with the range nothing says: the frame before it is cut short.
      {"ac3 with 16 KiB gone at half.ac3", RangeGone(long_ac3, 16384, 2), 1, kSomeMissing},
      {"mp2 with 16 KiB gone at half.mp2", RangeGone(long_mp2, 16384, 4), 1, kSomeMissing},
      // The frame before it left whole: the frames' padding shifts by those that went.
      {"mp2 with 16 KiB gone at half after a whole frame.mp2", RangeGone(long_mp2, 16384, 4, 0), 1,
       kSomeMissing},
      // A proxy's page where the rest should be.
      {"aac cut at 31 % with an error page.aac", CutWithErrorPage(long_adts, 0.31), 1,
       kEndsMidStream},
      {"ac3 cut at 52 % with an error page.ac3", CutWithErrorPage(long_ac3, 0.52), 1,
       kEndsMidStream},
      {"latm cut at 77 % with an error page.latm", CutWithErrorPage(long_latm, 0.77), 1,
       kEndsMidStream},
      {"12 s wma with 2,000 bytes of bits flipped.wma", Flipped(long_wma, 2000), 1,
       kDamagedSomewhere},
      {"wma whose data object runs past the end.wma", AsfCutWithFileSizeWritten(long_wma), 1,
       kEndsEarly},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // Its platform decoder aborts there under the helper's memory limit (none in sanitizer
      // builds): what it decoded before is kept.
      {"12 s wma whose payload at half claims 4 GB.wma", HugeMediaObjectAtHalf(long_wma), 1,
       kDamagedSomewhere},
#endif
      {"video.wmv", wmv, 0, nullptr},
      // The packets written again are passed over: nothing of the music is missing.
      {"video with 4 KiB written twice at half.wmv", WrittenTwice(wmv, 4096), 0, nullptr},
      {"video with 16 KiB of zeros at half.wmv", Zeroed(wmv, 16384), 1, kDamagedSomewhere},
      {"wma with a gap in its times.wma", gap_wma, 0, nullptr},
      {"streamable.webm", gst_webm, 0, nullptr},
      {"streamable.mka", gst_mka, 0, nullptr},
      {"live15.webm", live15, 0, nullptr},
      {"streamable webm with 2,048 zeros after it.webm",
       Tagged(gst_webm, std::string(2048, '\0')), 0, nullptr},
      {"streamable webm with a Void element after it.webm", Tagged(gst_webm, void_element), 0,
       nullptr},
      {"streamable mka with an ID3v1 tag after it.mka", Tagged(gst_mka, id3v1), 0, nullptr},
      // Left unfinished by a download: the zeros say how much the file was made to hold.
      {"streamable webm, zeros from 30 %.webm", ZeroedFrom(gst_webm, 0.3), 1, kEndsReckoned},
      {"streamable webm, zeros from 70 %.webm", ZeroedFrom(gst_webm, 0.7), 1, kEndsReckoned},
      {"streamable mka, zeros from 70 %.mka", ZeroedFrom(gst_mka, 0.7), 1, kEndsReckoned},
      {"live webm, zeros from 30 %.webm", ZeroedFrom(live15, 0.3), 1, kEndsReckoned},
      // A proxy's page after the cut: nothing says how much is missing.
      {"streamable webm, a proxy's page after a cut at 31 %.webm", PageAfterCut(gst_webm, 0.31),
       1, kEndsMidStream},
      {"streamable webm, a proxy's page after a cut at 77 %.webm", PageAfterCut(gst_webm, 0.77),
       1, kEndsMidStream},
      {"streamable mka, a proxy's page after a cut at 52 %.mka", PageAfterCut(gst_mka, 0.52), 1,
       kEndsMidStream},
      {"live webm, a proxy's page after a cut at 52 %.webm", PageAfterCut(live15, 0.52), 1,
       kEndsMidStream},
      {"aac.ts", ts, 0, nullptr},
      {"ac3.ts", ac3_ts, 0, nullptr},
      {"mp2.ts", mp2_ts, 0, nullptr},
      {"ac3.m2ts", m2ts, 0, nullptr},
      {"aac.m2ts", aac_m2ts, 0, nullptr},
      {"mp2.m2ts", mp2_m2ts, 0, nullptr},
      {"ts joined with its times 2 s on.ts", jump_ts, 0, nullptr},
      {"ts with zeros and an ID3v1 tag after it.ts", tagged(ac3_ts), 0, nullptr},
      // Half a packet past the half: a stream that ends on a whole packet is a capture stopped
      // there (HostileFilesTsTest.cpp).
      {"aac ts cut at half.ts", CutInsideAPacket(ts, 0.5), 1, kEndsMidStream},
      {"ac3 ts cut at 37 %.ts", Cut(ac3_ts, 0.37), 1, kEndsMidStream},
      {"m2ts cut at half.m2ts", CutInsideAPacket(m2ts, 0.5), 1, kEndsMidStream},
      {"aac m2ts cut at half.m2ts", CutInsideAPacket(aac_m2ts, 0.5), 1, kEndsMidStream},
      {"aac m2ts with 16 KiB missing at half.m2ts", Missing(aac_m2ts, 16384), 1,
       kDamagedFromHalf},
      {"aac ts with 16 KiB missing at half.ts", Missing(ts, 16384), 1, kDamagedFromHalf},
      {"ac3 ts with 16 KiB missing at half.ts", Missing(ac3_ts, 16384), 1, kDamagedFromHalf},
      {"mp2 ts with 16 KiB of zeros at half.ts", Zeroed(mp2_ts, 16384), 1, kDamagedFromHalf},
      {"ts of segments, one missed.ts", segment_missed, 1, kDamagedFrom4},
      {"aac ts with 16 KiB at half written twice.ts", WrittenTwice(ts, 16384), 1,
       kReadTwiceFromHalf},
      {"ac3 ts with 16 KiB at half written twice.ts", WrittenTwice(ac3_ts, 16384), 1,
       kReadTwiceFromHalf},
      {"video ts with 16 KiB at half written twice.ts", WrittenTwice(video_ts, 16384), 1,
       kReadTwiceFromHalf},
      {"video latm ts with 16 KiB at half written twice.ts", WrittenTwice(video_latm_ts, 16384),
       1, kReadTwiceFromHalf},
      {"speex.spx", speex, 0, nullptr},
      {"video.ogv", speex_video, 0, nullptr},
      {"speex with zeros and an ID3v1 tag after it.spx", tagged(speex), 0, nullptr},
      {"speex cut at half.spx", Cut(speex, 0.5), 1, kEndsMidStream},
      {"video ogv cut at half.ogv", Cut(speex_video, 0.5), 1, kEndsMidStream},
      {"speex with 16 KiB missing at half.spx", Missing(speex, 16384), 1, kDamagedSomewhere},
      {"speex with one byte's bits flipped at half.spx", Flipped(speex, 1), 1, kDamagedSomewhere},
      {"video ogv with 16 KiB missing at half.ogv", Missing(speex_video, 16384), 1,
       kDamagedSomewhere},
      {"flac.mp4", flac_mp4, 0, nullptr},
      {"flac mp4 with zeros and an ID3v1 tag after it.mp4", tagged(flac_mp4), 0, nullptr},
      {"flac mp4 with one bit flipped in its samples.mp4", bit_flipped(flac_mp4), 1,
       kDamagedFrom59, 12000},
      // The song's 2 s, as ffmpeg decodes it.
      {"song alac.caf", alac_caf, 0, nullptr, 2000},
      {"alac caf with its packet table ahead.caf", CafTableAhead(alac_caf), 0, nullptr, 2000},
      {"alac caf with its packet table ahead, cut at half.caf", Cut(CafTableAhead(alac_caf), 0.5),
       1, kEndsEarly},
      // The packet table after the data is lost with the cut, or zeros where a download
      // stopped: the packets before it are found by their own bounds.
      {"alac caf cut at half.caf", Cut(alac_caf, 0.5), 1, kEndsMidStream},
      {"alac caf, zeros from 30 %.caf", ZeroedFrom(long_alac_caf, 0.3), 1, kEndsMidStream},
      // The table that ends the file is found past the hole, and the packets after the hole
      // open where it says less the bytes missing: read on past it.
      {"alac caf with 16 KiB missing at half.caf", Missing(long_alac_caf, 16384), 1,
       kDamagedFromHalf},
      {"alac caf with its packet table ahead, 16 KiB missing at half.caf",
       Missing(CafTableAhead(long_alac_caf), 16384), 1, kDamagedFromHalf},
      {"alac caf with 16 KiB of zeros at half.caf", Zeroed(long_alac_caf, 16384), 1,
       kDamagedFromHalf},
      // The platform decoder does not read on to a file joined after it.
      {"alac caf with another joined after it.caf", joined_alac_caf, 1, kStoredApart},
      {"alac caf with another joined after it, cut inside the other.caf", joined_alac_caf_cut, 1,
       kEndsMidStream},
  };
  for (const Case& c : cases) {
    Outcome length;
    ASSERT_NO_FATAL_FAILURE(MeasureCase(c.name, c.bytes, c.exit_code, c.reason, length));
    if (c.ms >= 0) {
      EXPECT_EQ(length.out.filter("AUDIO_LENGTH=").join('\n').toStdString(),
                QString("AUDIO_LENGTH=%1 ms").arg(c.ms).toStdString())
          << c.name;
    }
    if (c.reason == kEndsReckoned || c.reason == kEndsReckonedOf12) {
      // What was read and what is reckoned missing make what the file was made to hold.
      const double whole = c.reason == kEndsReckoned ? 15.0 : 12.0;
      QRegExp numbers("after ([0-9.]+) s, .* about ([0-9.]+) s more");
      const QString told = length.out.filter("reckoned").join('\n');
      EXPECT_NE(numbers.indexIn(told), -1) << c.name;
      EXPECT_NEAR(numbers.cap(1).toDouble() + numbers.cap(2).toDouble(), whole, 1.0) << c.name;
    }
    if (!c.reason) {
      EXPECT_TRUE(length.out.filter("The file").isEmpty()) << c.name << ": " << length.out.join('\n').toStdString();
      continue;
    }
    if (c.reason == kNoneRead) continue;  // nothing was read to transcribe
    // What was read is transcribed.
    QFile::remove(Out("container.xml"));
    const Outcome scored =
        RunProgram({"-a", In(QString("case ") + c.name), "-x", Out("container.xml")});
    ExpectOutcome(scored, 1, c.reason, c.name);
    EXPECT_GT(QFileInfo(Out("container.xml")).size(), 0) << c.name;
  }
  // Past damage in the middle, the packets or clusters after it are read on at their own
  // times: what is read comes near all the file holds (12 s, the live WebM's 8 s), and only the
  // stretch lost is told, not a cut.
  const struct {
    const char* name;
    std::vector<char> bytes;
    double least;  // the seconds read at the least
    bool keeps_time = false;  // what is missing stands as silence: the music after keeps its time
  } read_on[] = {
      {"12 s wma with 16 KiB missing at half.wma", Missing(long_wma, 16384), 10.5},
      {"12 s wma with 16 KiB at half written twice.wma", WrittenTwice(long_wma, 16384), 11.5},
      {"12 s wma with 64 KiB at half written twice.wma", WrittenTwice(long_wma, 65536), 11.5},
      {"video with 16 KiB missing at half.wmv", Missing(wmv, 16384), 10.5},
      {"live webm with 16 KiB missing at half.webm", Missing(live_tone, 16384), 5.5},
      // An FLV's tags carry their times; an AVI's chunks follow one another.
      {"12 s flv with 16 KiB missing at half.flv", Missing(long_flv, 16384), 9.8, true},
      {"12 s flv with 16 KiB at half written twice.flv", WrittenTwice(long_flv, 16384), 11.5},
      {"12 s avi with 16 KiB missing at half.avi", Missing(long_avi, 16384), 11.5},
      {"12 s avi with 16 KiB at half written twice.avi", WrittenTwice(long_avi, 16384), 11.5},
      // What the bytes missing held, reckoned by the sound's share of the bytes, stands as
      // silence.
      {"12 s video avi with 16 KiB missing at half.avi", Missing(long_avi_video, 16384), 11, true},
      {"12 s video avi with 16 KiB at half written twice.avi",
       WrittenTwice(long_avi_video, 16384), 11.5},
  };
  for (const auto& c : read_on) {
    const QString path = In(QString("case ") + c.name);
    ASSERT_TRUE(WriteFile(path, c.bytes));
    const Outcome length = RunProgram({"-a", path, "-l"});
    const QString said = length.out.join('\n');
    EXPECT_TRUE(length.out.filter("The file ends").isEmpty())
        << c.name << ": " << said.toStdString();
    const QStringList lengths = length.out.filter("AUDIO_LENGTH=");
    ASSERT_EQ(lengths.size(), 1) << c.name << ": " << said.toStdString();
    double read = QString(lengths[0]).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
    if (c.keeps_time) {
      EXPECT_NEAR(read, 12, 0.2) << c.name << ": " << said.toStdString();
    }
    QRegExp told("([0-9.]+) s were read, without ([0-9.]+) s");
    if (told.indexIn(said) != -1) {
      read = told.cap(1).toDouble();
      ExpectOutcome(length, 1, kDamagedSomewhere, c.name);
    }
    EXPECT_GE(read, c.least) << c.name << ": " << said.toStdString();
  }
}
