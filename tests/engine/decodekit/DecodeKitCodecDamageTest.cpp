// The known signal's file in every format the decoding kit reads, cut in the middle or damaged
// in every way we know: it falls short of what its header announces, or fails cleanly (what the
// readers tell of damage inside a stream: DecodeKitDamageTest.cpp).
#include "DecodeKitCodecFixture.h"

#include <algorithm>
#include <string>

#include "common/LongHeaders.h"
#include "common/OggPageList.h"
#include "engine/audio/AnnouncedAudio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audiodata/HeldAudio.h"
#include "engine/decodekit/DecoderTable.h"

using namespace decodekit_codec;

// A file cut in the middle decodes as far as it goes, and the record keeps the length its
// header announced, so the cut can be told; an intact file announces no more than it holds.
// Ogg streams carry no length in their headers: only their last page gives it, so a cut one
// is told as cut off, and one cut inside its last page still announces its length. Some
// libraries refuse a cut file whole.
TEST_F(DecodeKitCodec, AFileCutInTheMiddleFallsShortOfWhatItsHeaderAnnounces) {
  decodekit::DecoderTable kit;
  const std::int64_t slack = kRate / 10;
  for (const CodecCase& codec : kCodecs) {
    SCOPED_TRACE(codec.extension);
    const QString path = Encoded(codec);
    if (path.isEmpty()) continue;
    const bool announces = std::string(codec.extension) != "ogg" && std::string(codec.extension) != "opus";
    decodekit::DecodedAudio whole;
    kit.Load(&whole, path.toStdString());
    ASSERT_EQ(whole.channel_count, kChannels);
    const std::int64_t whole_frames = std::int64_t(whole.samples.size()) / kChannels;
    EXPECT_LT(whole.announced_frames, whole_frames + slack);
    EXPECT_FALSE(whole.cut_off);
    if (announces) {
      EXPECT_GT(whole.announced_frames, whole_frames - slack);
    }

    auto bytes = ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    const QString cut = dir_->filePath(QString("cut.") + codec.extension);
    WriteBytes(cut, bytes);
    decodekit::DecodedAudio part;
    kit.Load(&part, cut.toStdString());
    if (part.channel_count == 0 && std::string(codec.extension) != "mpc") {
      // Refused whole (the WavPack library wants to read to the end; half a second of Vorbis
      // cut in its headers): nothing half-read either. A Musepack file is read to the cut,
      // its seek table past it.
      continue;
    }
    ASSERT_EQ(part.channel_count, kChannels);
    const std::int64_t part_frames = std::int64_t(part.samples.size()) / kChannels;
    EXPECT_GT(part_frames, 0);
    EXPECT_LT(part_frames, whole_frames * 3 / 4);
    if (announces) {
      EXPECT_EQ(part.announced_frames, whole.announced_frames);
      EXPECT_LT(part_frames + slack, part.announced_frames);
    } else {
      EXPECT_EQ(part.announced_frames, -1);
      EXPECT_TRUE(part.cut_off);
    }
  }
  // Cut inside the last page (of a longer file, so that pages before it hold audio): its
  // granule still gives the whole length.
  const QString long_wav = dir_->filePath("six seconds.wav");
  WriteBytes(long_wav, Wav16Bytes(kRate, kChannels, TestSignal(kRate, kChannels, 6 * kRate)));
  for (const char* extension : {"ogg", "opus"}) {
    SCOPED_TRACE(extension);
    const CodecCase* codec = std::find_if(std::begin(kCodecs), std::end(kCodecs),
                                          [&](const CodecCase& c) { return std::string(c.extension) == extension; });
    const QString path = dir_->filePath(QString("six seconds.") + extension);
    if (!HaveProgram(codec->program)) continue;
    ASSERT_TRUE(RunEncoder(codec->program, codec->arguments(long_wav, path)));
    const auto bytes = ReadBytes(path);
    const QString cut_path = dir_->filePath(QString("end cut.") + extension);
    WriteBytes(cut_path, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 200));
    decodekit::DecodedAudio part;
    kit.Load(&part, cut_path.toStdString());
    ASSERT_EQ(part.channel_count, kChannels);
    EXPECT_TRUE(part.cut_off);
    EXPECT_EQ(part.announced_frames, 6 * kRate);
    EXPECT_LT(std::int64_t(part.samples.size()) / kChannels, 6 * kRate);
    // A tag after the last page is no cut.
    std::vector<std::uint8_t> tagged = bytes;
    const std::string tag = "TAG" + std::string(125, ' ');
    tagged.insert(tagged.end(), tag.begin(), tag.end());
    const QString tagged_path = dir_->filePath(QString("tagged.") + extension);
    WriteBytes(tagged_path, tagged);
    decodekit::DecodedAudio whole;
    kit.Load(&whole, tagged_path.toStdString());
    EXPECT_FALSE(whole.cut_off);
    EXPECT_EQ(std::int64_t(whole.samples.size()) / kChannels, 6 * kRate);
    // Nor is a last page without its end-of-stream flag, and it announces the length the
    // decode finds.
    std::vector<char> unflagged(bytes.begin(), bytes.end());
    const std::size_t last_page = std::string(unflagged.begin(), unflagged.end()).rfind("OggS");
    unflagged[last_page + 5] = char(unflagged[last_page + 5] & ~4);
    longheaders::SetOggChecksum(unflagged, last_page);
    const QString unflagged_path = dir_->filePath(QString("unflagged.") + extension);
    WriteBytes(unflagged_path, std::vector<std::uint8_t>(unflagged.begin(), unflagged.end()));
    decodekit::DecodedAudio unflagged_decode;
    kit.Load(&unflagged_decode, unflagged_path.toStdString());
    EXPECT_FALSE(unflagged_decode.cut_off);
    EXPECT_GE(std::int64_t(unflagged_decode.samples.size()) / kChannels, 6 * kRate);
    EXPECT_DOUBLE_EQ(AnnouncedSeconds(ReadAnnouncedAudio(unflagged_path)), 6.0);
    // What the pages say the file holds is set against what was decoded. A bit flipped inside
    // a page fails its checksum and the page is lost; a loss the granule positions measure is
    // passed over by its seconds (what was kept and what was left out make the whole), one
    // they cannot (a page lost at a link's end, pages out of their order) as pages missing.
    // A page written twice is passed over and loses nothing. Two links of one stream number
    // their pages afresh; a link of the other codec is a second stream, refused.
    using Bytes = std::vector<std::uint8_t>;
    const std::vector<testfiles::OggPageSpan> pages = testfiles::OggPageList(bytes);
    ASSERT_GE(pages.size(), 6u) << "headers, audio, end page";
    const testfiles::OggPageSpan& end_page = pages.back();
    const std::size_t middle = pages.size() / 2;
    const auto page = [&](std::size_t i) {
      return Bytes(bytes.begin() + std::ptrdiff_t(pages[i].at),
                   bytes.begin() + std::ptrdiff_t(pages[i].at + pages[i].length));
    };
    const auto joined = [](std::initializer_list<Bytes> parts) {
      Bytes all;
      for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
      return all;
    };
    const auto flipped_at = [](Bytes b, std::size_t at) {
      b[at] ^= 0x10;
      return b;
    };
    // The same song as a stream of another serial, as a second file of its own would be.
    const auto reserialled = [&](const Bytes& b) {
      std::vector<char> copy(b.begin(), b.end());
      for (const testfiles::OggPageSpan& span : testfiles::OggPageList(copy)) {
        copy[span.at + 14] = char(copy[span.at + 14] ^ 0x5A);
        longheaders::SetOggChecksum(copy, span.at);
      }
      return Bytes(copy.begin(), copy.end());
    };
    const Bytes other_serial = reserialled(bytes);
    // Of the song, or of the same song in another serial (its pages lie where the song's do).
    const auto flip_page = [&](std::size_t i, const Bytes& b) {
      return flipped_at(b, pages[i].at + pages[i].length / 2);
    };
    const auto without_page = [&](std::size_t i, Bytes b) {
      b.erase(b.begin() + std::ptrdiff_t(pages[i].at), b.begin() + std::ptrdiff_t(pages[i].at + pages[i].length));
      return b;
    };
    // Bytes removed from the middle of a page's body, more than the end page holds, so that
    // the page runs past the file's end and the end page lies within it.
    const auto holed_page = [&](std::size_t i) {
      const std::size_t removed = end_page.length + 8;
      const std::size_t header = 27 + std::size_t(bytes[pages[i].at + 26]);
      const std::size_t body = pages[i].length - header;
      EXPECT_GT(body, removed) << "a page that holds the hole";
      Bytes b = bytes;
      const auto from = b.begin() + std::ptrdiff_t(pages[i].at + header + (body - removed) / 2);
      b.erase(from, from + std::ptrdiff_t(std::min(removed, body)));
      return b;
    };
    const auto twice = [&](std::size_t i) {
      Bytes b = bytes;
      const Bytes again = page(i);
      b.insert(b.begin() + std::ptrdiff_t(pages[i].at + pages[i].length), again.begin(), again.end());
      return b;
    };
    // Pages of two links swapped across the links' boundary: the first's end page after the
    // second's opening page, where the decoders have moved on to the second link.
    const auto swapped_across = [&](const Bytes& first, const Bytes& second) {
      const std::vector<testfiles::OggPageSpan> firsts = testfiles::OggPageList(first);
      const std::vector<testfiles::OggPageSpan> seconds = testfiles::OggPageList(second);
      const auto end = first.begin() + std::ptrdiff_t(firsts.back().at);
      const auto opening = second.begin() + std::ptrdiff_t(seconds[0].length);
      return joined({Bytes(first.begin(), end), Bytes(second.begin(), opening), Bytes(end, first.end()),
                     Bytes(opening, second.end())});
    };
    // Its end page without its end-of-stream flag.
    const auto without_end_flag = [](const Bytes& b) {
      std::vector<char> copy(b.begin(), b.end());
      const std::size_t end = testfiles::OggPageList(copy).back().at;
      copy[end + 5] = char(copy[end + 5] & ~4);
      longheaders::SetOggChecksum(copy, end);
      return Bytes(copy.begin(), copy.end());
    };
    // Its end-of-stream flag set on a middle page, the stream going on after it.
    Bytes early_flag = bytes;
    {
      std::vector<char> copy(bytes.begin(), bytes.end());
      copy[pages[middle].at + 5] = char(copy[pages[middle].at + 5] | 4);
      longheaders::SetOggChecksum(copy, pages[middle].at);
      early_flag.assign(copy.begin(), copy.end());
    }
    // A page written again after the stream's end page.
    const auto again_after_end = [&](std::size_t i) { return joined({bytes, page(i)}); };
    Bytes swapped = bytes;
    {
      const Bytes first = page(middle), second = page(middle + 1);
      std::copy(second.begin(), second.end(), swapped.begin() + std::ptrdiff_t(pages[middle].at));
      std::copy(first.begin(), first.end(), swapped.begin() + std::ptrdiff_t(pages[middle].at + second.size()));
    }
    // The other codec's six seconds, for a chain of the two.
    const char* other_extension = std::string(extension) == "ogg" ? "opus" : "ogg";
    const CodecCase* other = std::find_if(std::begin(kCodecs), std::end(kCodecs), [&](const CodecCase& c) {
      return std::string(c.extension) == other_extension;
    });
    const QString other_path = dir_->filePath(QString("six seconds.") + other_extension);
    if (!QFile::exists(other_path) && HaveProgram(other->program)) {
      ASSERT_TRUE(RunEncoder(other->program, other->arguments(long_wav, other_path)));
    }
    const Bytes other_bytes = QFile::exists(other_path) ? ReadBytes(other_path) : Bytes();
    // Links of other audio codecs: Ogg FLAC as its encoder writes it, and a Speex
    // stream's opening and end pages.
    const QString flac_path = dir_->filePath("six seconds.oga");
    if (!QFile::exists(flac_path) && HaveProgram("flac")) {
      ASSERT_TRUE(RunEncoder("flac", {"-s", "-f", "--ogg", "-o", flac_path, long_wav}));
    }
    const Bytes ogg_flac = QFile::exists(flac_path) ? ReadBytes(flac_path) : Bytes();
    const auto stream_of = [](const std::string& header, std::uint64_t granule) {
      std::vector<char> packet(header.begin(), header.end()), b;
      packet.resize(80, '\0');
      longheaders::OggPage(b, 2, 0, 0, packet);
      longheaders::OggPage(b, 4, granule, 1, {});
      return Bytes(b.begin(), b.end());
    };
    const Bytes speex = stream_of("Speex   1.2.1", std::uint64_t(6 * kRate));
    // A stream of the other codec beside the song in one link, page by page in turn, as a
    // muxer writes two audio tracks.
    Bytes other_beside;
    if (!other_bytes.empty()) {
      const std::vector<testfiles::OggPageSpan> others = testfiles::OggPageList(other_bytes);
      const auto other_page = [&](std::size_t i) {
        return Bytes(other_bytes.begin() + std::ptrdiff_t(others[i].at),
                     other_bytes.begin() + std::ptrdiff_t(others[i].at + others[i].length));
      };
      for (std::size_t i = 0; i < std::max(pages.size(), others.size()); ++i) {
        if (i < pages.size()) other_beside = joined({other_beside, page(i)});
        if (i < others.size()) other_beside = joined({other_beside, other_page(i)});
      }
    }
    // A song of many pages, one of its first written again after its end page.
    const QString long_song_wav = dir_->filePath("twenty seconds.wav");
    WriteBytes(long_song_wav, Wav16Bytes(kRate, kChannels, TestSignal(kRate, kChannels, 20 * kRate)));
    const QString long_song_path = dir_->filePath(QString("twenty seconds.") + extension);
    ASSERT_TRUE(RunEncoder(codec->program, codec->arguments(long_song_wav, long_song_path)));
    const Bytes long_song = ReadBytes(long_song_path);
    const std::vector<testfiles::OggPageSpan> long_pages = testfiles::OggPageList(long_song);
    ASSERT_GT(long_pages.size(), 20u);
    const Bytes third(long_song.begin() + std::ptrdiff_t(long_pages[2].at),
                      long_song.begin() + std::ptrdiff_t(long_pages[2].at + long_pages[2].length));
    const Bytes long_again = joined({long_song, third});
    // The same page written again seventeen pages on, in the middle of the stream.
    const auto twentieth = long_song.begin() + std::ptrdiff_t(long_pages[20].at);
    const Bytes long_late = joined({Bytes(long_song.begin(), twentieth), third, Bytes(twentieth, long_song.end())});
    // A link of a song shorter than a page or two, whose end page holds much of its music.
    const QString short_wav = dir_->filePath("short.wav");
    WriteBytes(short_wav, Wav16Bytes(kRate, kChannels, TestSignal(kRate, kChannels, kRate * 3 / 2)));
    const QString short_path = dir_->filePath(QString("short.") + extension);
    ASSERT_TRUE(RunEncoder(codec->program, codec->arguments(short_wav, short_path)));
    const Bytes short_song = ReadBytes(short_path);
    const std::vector<testfiles::OggPageSpan> short_pages = testfiles::OggPageList(short_song);
    const double short_end_page_seconds =
        double(short_pages.back().granule - short_pages[short_pages.size() - 2].granule) / kRate;
    ASSERT_GT(short_end_page_seconds, decodekit::kUntoldLossSeconds) << "a short song's end page holds music";
    // A stream that holds no audio beside the song's, in its link: opened with it, ended
    // after its headers.
    const auto beside = [&](const std::string& header) {
      const Bytes other = stream_of(header, 0);
      const std::size_t opening = testfiles::OggPageList(other)[0].length;
      return joined({Bytes(other.begin(), other.begin() + std::ptrdiff_t(opening)), page(0),
                     Bytes(other.begin() + std::ptrdiff_t(opening), other.end()),
                     Bytes(bytes.begin() + std::ptrdiff_t(pages[1].at), bytes.end())});
    };
    const std::string ours = std::string(extension) == "ogg" ? "Vorbis" : "Opus";
    // The end page's music: lost with it, and told where it passes a tenth of a second.
    const double end_page_seconds = double(end_page.granule - pages[pages.size() - 2].granule) / kRate;
    const bool end_page_told = end_page_seconds > decodekit::kUntoldLossSeconds;
    enum Told { kNothing, kPassedOver, kPagesMissing, kCut, kRefused };
    struct Loss {
      const char* name;
      Bytes bytes;
      double whole_seconds;  // what the file holds
      Told told;
      std::string refusal = {};  // the codecs a refusal names
      // What the decode may hold past the whole: a link's end page without its end-of-stream
      // flag is not trimmed to its granule position (the encoder's padding, under a block).
      double untrimmed = 0;
    };
    const double six = 6;
    const Loss losses[] = {
        {"whole", bytes, six, kNothing},
        {"a tag after it", tagged, six, kNothing},
        {"a bit flipped in a middle page", flip_page(middle, bytes), six, kPassedOver},
        {"a bit flipped in its end page", flip_page(pages.size() - 1, bytes), six, kCut},
        {"bytes lost from its last page but one", holed_page(pages.size() - 2), six, kPassedOver},
        {"its end page's capture pattern damaged", flipped_at(bytes, end_page.at + 1), six,
         end_page_told ? kPassedOver : kNothing},
        {"its comment page written twice", twice(1), six, kNothing},
        {"a middle page written twice", twice(middle), six, kNothing},
        {"its end page written twice", twice(pages.size() - 1), six, kNothing},
        {"two middle pages swapped", swapped, six, kPagesMissing},
        {"two links of one serial", joined({bytes, bytes}), 2 * six, kNothing},
        {"two links", joined({bytes, other_serial}), 2 * six, kNothing},
        {"two links, a bit flipped in the second's middle page", joined({bytes, flip_page(middle, other_serial)}), 2 * six,
         kPassedOver},
        {"two links, a bit flipped in the second's opening page", joined({bytes, flip_page(0, other_serial)}), 2 * six,
         kPassedOver},
        {"two links, the second's opening page lost", joined({bytes, without_page(0, other_serial)}), 2 * six, kPassedOver},
        {"two links, a bit flipped in the first's end page", joined({flip_page(pages.size() - 1, bytes), other_serial}),
         2 * six, end_page_told ? kPassedOver : kNothing},
        {"two links, the first's end page lost", joined({without_page(pages.size() - 1, bytes), other_serial}), 2 * six,
         kPagesMissing},
        // A link's decode runs past the granule position of an end page that lost its flag,
        // which tells it from a link whose end page was lost. The short song's end page cuts
        // its last packet short; six seconds of the signal in Vorbis end on a whole packet,
        // and tell nothing.
        {"two links, the first's end page without its end flag", joined({without_end_flag(short_song), bytes}),
         1.5 + six, kNothing, {}, 0.03},
        {"two links, both end pages without their end flags",
         joined({without_end_flag(short_song), without_end_flag(bytes)}), 1.5 + six, kNothing, {}, 0.06},
        {"three links, the middle one's end page without its end flag",
         joined({bytes, without_end_flag(short_song), other_serial}), six + 1.5 + six, kNothing, {}, 0.03},
        {"two links, the first's end page lost and the second's flag", joined({without_page(pages.size() - 1, bytes),
         without_end_flag(other_serial)}), 2 * six, kPagesMissing},
        {"two links, a short one's end page lost",
         joined({Bytes(short_song.begin(), short_song.begin() + std::ptrdiff_t(short_pages.back().at)), bytes}),
         1.5 + six, kPagesMissing},
        {"two links, the first's end page after the second's opening page", swapped_across(bytes, other_serial),
         2 * six, end_page_told ? kPassedOver : kNothing},
        {"two links, a short one's end page after the song's opening page", swapped_across(short_song, bytes),
         six + 1.5, kPassedOver},
        {"two links, the song's end page after a short one's opening page", swapped_across(bytes, short_song),
         six + 1.5, end_page_told ? kPassedOver : kNothing},
        {"its end flag on a middle page", early_flag, six, kNothing},
        {"a middle page written again after its end page", again_after_end(middle), six, kNothing},
        {"its last page but one written again after its end page", again_after_end(pages.size() - 2), six, kNothing},
        {"its first page of music written again after its end page", again_after_end(2), six, kNothing},
        {"a twenty-second song's first page of music written again after its end page", long_again, 20, kNothing},
        {"a twenty-second song's first page of music written again seventeen pages on", long_late, 20, kNothing},
        {"a link of the other codec after it", joined({bytes, other_bytes}), 2 * six, kRefused, "between Vorbis and Opus"},
        {"a link of the other codec before it", joined({other_bytes, bytes}), 2 * six, kRefused, "between Vorbis and Opus"},
        {"a stream of the other codec beside it", other_beside, 2 * six, kRefused,
         "Vorbis and Opus streams side by side"},
        {"a link of Ogg FLAC after it", joined({bytes, ogg_flac}), 2 * six, kRefused, "between " + ours + " and FLAC"},
        {"a link of Ogg FLAC before it", joined({ogg_flac, bytes}), 2 * six, kRefused, "between " + ours + " and FLAC"},
        {"a link of Speex after it", joined({bytes, speex}), 2 * six, kRefused, "between " + ours + " and Speex"},
        {"a video stream beside it", beside("\x80theora"), six, kNothing},
        {"a Skeleton stream beside it", beside(std::string("fishead\0", 8)), six, kNothing},
    };
    for (const Loss& loss : losses) {
      SCOPED_TRACE(loss.name);
      if (loss.told == kRefused && loss.bytes.size() <= bytes.size()) continue;  // its encoder is missing
      const QString loss_path = dir_->filePath(QString("loss.") + extension);
      WriteBytes(loss_path, loss.bytes);
      decodekit::DecodedAudio decoded;
      kit.Load(&decoded, loss_path.toStdString());
      if (loss.told == kRefused) {
        EXPECT_TRUE(decoded.rejected);
        EXPECT_NE(decoded.rejection.find(loss.refusal), std::string::npos) << decoded.rejection;
        continue;
      }
      ASSERT_EQ(decoded.channel_count, kChannels);
      const double kept = double(decoded.samples.size() / kChannels) / kRate;
      EXPECT_EQ(decoded.cut_off, loss.told == kCut);
      EXPECT_EQ(decoded.pages_missing, loss.told == kPagesMissing);
      EXPECT_EQ(decoded.passed_over_seconds > 0, loss.told == kPassedOver) << decoded.passed_over_seconds;
      if (loss.told == kNothing) {
        EXPECT_NEAR(kept, loss.whole_seconds + loss.untrimmed / 2, 0.01 + loss.untrimmed / 2);
      }
      if (loss.told == kPassedOver) {
        EXPECT_NEAR(kept + decoded.passed_over_seconds, loss.whole_seconds, 0.01);
      }
      if (loss.told == kPassedOver || loss.told == kCut) {
        EXPECT_LT(kept, loss.whole_seconds - 0.001);
      }
    }
  }
}

// Damaged files never crash and never half-load a clip: either the clip takes a clean
// prefix of the audio or LoadFile fails and the clip keeps its earlier contents.
TEST_F(DecodeKitCodec, DamagedFilesFailCleanlyOrKeepAPrefix) {
  enum Outcome { kFails, kPrefixOrFails };
  struct Damage {
    const char* name;
    std::vector<std::uint8_t> (*apply)(std::vector<std::uint8_t>);
    Outcome outcome;
  };
  const Damage damages[] = {
      {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>(); }, kFails},
      {"63 bytes",
       [](std::vector<std::uint8_t> b) {
         b.resize(63);
         return b;
       },
       kFails},
      {"cut at 64 bytes",
       [](std::vector<std::uint8_t> b) {
         b.resize(64);
         return b;
       },
       kPrefixOrFails},
      {"text",
       [](std::vector<std::uint8_t>) {
         std::string text;
         while (text.size() < 5000) text += "This is not audio at all, only words. ";
         return std::vector<std::uint8_t>(text.begin(), text.end());
       },
       kFails},
      {"noise",
       [](std::vector<std::uint8_t> b) {
         std::uint32_t x = 12345;
         for (auto& v : b) v = std::uint8_t((x = x * 1664525u + 1013904223u) >> 24);
         return b;
       },
       kPrefixOrFails},
      {"cut in the middle",
       [](std::vector<std::uint8_t> b) {
         b.resize(b.size() / 2);
         return b;
       },
       kPrefixOrFails},
      {"middle overwritten",
       [](std::vector<std::uint8_t> b) {
         for (std::size_t i = b.size() / 3; i < b.size() / 2; ++i) b[i] = std::uint8_t(i * 7);
         return b;
       },
       kPrefixOrFails},
  };
  for (const CodecCase& codec : kCodecs) {
    const QString path = Encoded(codec);
    if (path.isEmpty()) continue;
    const auto good = ReadBytes(path);
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(codec.extension) + ": " + damage.name);
      const QString damaged = dir_->filePath(QString("damaged.") + codec.extension);
      WriteBytes(damaged, damage.apply(good));
      AudioClip clip;
      clip.sample_rate = 1234;  // a marker the failed load must leave alone
      const bool loaded = clip.LoadFile(damaged.toStdString());
      if (damage.outcome == kFails) {
        EXPECT_FALSE(loaded);
      }
      if (!loaded) {
        EXPECT_FALSE(clip.loaded);
        EXPECT_EQ(clip.sample_rate, 1234);
        EXPECT_TRUE(clip.samples.empty());
      } else {
        EXPECT_EQ(clip.channel_count, kChannels);
        EXPECT_GT(clip.frame_count, 0);
        EXPECT_LE(clip.frame_count, kFrames * 2);  // no runaway output
      }
    }
  }
}
