// Files cut short, damaged or joined, through the real program: where each ends, what is read.
#include "HostileFilesEncoders.h"

using namespace hostilefiles_encoders;

// Ogg streams say their length only on their last page: cut in the middle, nothing says how
// much is missing, and the program says where the file ends. A page lost in the middle is
// told as well.
TEST_F(HostileFiles, ACutOffFileIsTranscribedAsFarAsItGoesAndReported) {
  std::vector<char> song = SongWav();
  song.resize(44 + (song.size() - 44) / 3);
  ASSERT_TRUE(WriteFile(In("cut.wav"), song));
  const Outcome r = RunProgram({"-a", In("cut.wav"), "-x", Out("cut.xml")});
  ExpectOutcome(r, 1, "The file ends after 0.7 s of the 2.0 s it announces.", "cut to a third");
  EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << "what was read is written";

  // A second and a half, so that the last page holds a good part of the audio.
  std::vector<char> shorter = SongWav();
  shorter.resize(44 + std::size_t(kRate) * 3);
  Put(shorter, 4, uint32_t(shorter.size() - 8), 4);
  Put(shorter, 40, uint32_t(kRate) * 3, 4);
  ASSERT_TRUE(WriteFile(In("shorter.wav"), shorter));
  struct Encoder {
    const char* extension;
    const char* program;
    QStringList arguments;
  };
  const Encoder encoders[] = {
      {"ogg", "oggenc", {"-Q", "-o", In("song.ogg"), In("shorter.wav")}},
      {"opus", "opusenc", {"--quiet", In("shorter.wav"), In("song.opus")}},
  };
  std::vector<const Encoder*> encoded;
  // The song as Ogg FLAC, another codec that Ogg carries.
  QProcess flac;
  flac.start("flac", {"-s", "-f", "--ogg", "-o", In("song.oga"), In("shorter.wav")});
  const std::vector<char> ogg_flac_song =
      flac.waitForFinished(kToolBoundMs) && flac.exitCode() == 0 ? ReadFile(In("song.oga")) : std::vector<char>();
  for (const Encoder& encoder : encoders) {
    QProcess process;
    process.start(encoder.program, encoder.arguments);
    if (process.waitForFinished(kToolBoundMs) && process.exitCode() == 0) {
      encoded.push_back(&encoder);
    } else {
      std::printf("%s is not installed (scripts/install-deps.sh): %s not checked\n", encoder.program,
                  encoder.extension);
    }
  }
  for (const Encoder* each : encoded) {
    const Encoder& encoder = *each;
    const std::vector<char> whole = ReadFile(In(QString("song.") + encoder.extension));
    const std::size_t last_page = std::string(whole.begin(), whole.end()).rfind("OggS");
    ASSERT_NE(last_page, std::string::npos);
    const auto cut_at = [&whole](std::size_t size) {
      return std::vector<char>(whole.begin(), whole.begin() + std::ptrdiff_t(size));
    };
    // A bit flipped inside the middle page fails its checksum: the decoder drops the page, and
    // the music after it moves earlier.
    std::vector<std::size_t> pages;
    for (std::size_t at = 0; at + 27 <= whole.size();) {
      pages.push_back(at);
      const std::size_t segments = std::uint8_t(whole[at + 26]);
      std::size_t length = 27 + segments;
      for (std::size_t i = 0; i < segments && at + 27 + i < whole.size(); ++i)
        length += std::uint8_t(whole[at + 27 + i]);
      at += length;
    }
    ASSERT_GE(pages.size(), 4u) << "headers, audio, last page";
    std::vector<char> flipped = whole;
    const std::size_t middle = pages.size() / 2;
    flipped[(pages[middle] + pages[middle + 1]) / 2] ^= 0x10;
    // Damaged or lost where a link opens or ends: in a chain of two songs, the second one a
    // stream of its own serial, or at the file's end, whose end page's capture pattern is damaged
    // so that the file ends as a whole one does.
    using Bytes = std::vector<char>;
    const std::vector<testfiles::OggPageSpan> spans = testfiles::OggPageList(whole);
    const auto joined = [](const Bytes& first, const Bytes& second) {
      Bytes all = first;
      all.insert(all.end(), second.begin(), second.end());
      return all;
    };
    Bytes second_song = whole;
    for (const testfiles::OggPageSpan& span : spans) {
      second_song[span.at + 14] = char(second_song[span.at + 14] ^ 0x5A);
      longheaders::SetOggChecksum(second_song, span.at);
    }
    const auto flip_page = [&spans](Bytes b, std::size_t i) {
      b[spans[i].at + spans[i].length / 2] ^= 0x10;
      return b;
    };
    const auto without_page = [&spans](Bytes b, std::size_t i) {
      b.erase(b.begin() + std::ptrdiff_t(spans[i].at), b.begin() + std::ptrdiff_t(spans[i].at + spans[i].length));
      return b;
    };
    // The first's end page after the second's opening page (two songs of the song's pages).
    const auto swapped_across = [&spans, &joined](const Bytes& first, const Bytes& second) {
      const auto end = first.begin() + std::ptrdiff_t(spans.back().at);
      const auto opening = second.begin() + std::ptrdiff_t(spans[0].length);
      return joined(joined(Bytes(first.begin(), end), Bytes(second.begin(), opening)),
                    joined(Bytes(end, first.end()), Bytes(opening, second.end())));
    };
    Bytes capture_damaged = whole;
    capture_damaged[last_page + 1] = 'x';
    const char kPassedOver[] =
        "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its music "
        "that could not be decoded.";
    struct Cut {
      const char* name;
      std::vector<char> bytes;
      const char* reason;
    };
    const Cut cuts[] = {
        // Cut exactly before it, a file is one whose last page lacks its end-of-stream flag.
        {"cut in its last page's header", cut_at(last_page + 20),
         "The file ends after *.* s, in the middle of its stream: the rest is missing."},
        {"cut inside its last page", cut_at(last_page + (whole.size() - last_page) / 2),
         "The file ends after *.* s of the 1.5 s it announces."},
        {"a bit flipped in a middle page", flipped, kPassedOver},
        {"its end page's capture pattern damaged", capture_damaged, kPassedOver},
        {"two songs, the second's opening page damaged", joined(whole, flip_page(second_song, 0)),
         "The file is damaged in the middle of its stream: 1.5 s were read, without 1.5 s of its music "
         "that could not be decoded."},
        {"two songs, the second's opening page lost", joined(whole, without_page(second_song, 0)),
         "The file is damaged in the middle of its stream: 1.5 s were read, without 1.5 s of its music "
         "that could not be decoded."},
        {"two songs, the first's end page damaged", joined(flip_page(whole, spans.size() - 1), second_song),
         kPassedOver},
        {"two songs, the first's end page lost", joined(without_page(whole, spans.size() - 1), second_song),
         "The file is damaged in the middle of its stream: *.* s were read, without the music of "
         "its damaged pages."},
        // Past the second's opening page the decoders read the second song: the music of the
        // first's end page is left out.
        {"two songs, the first's end page after the second's opening page", swapped_across(whole, second_song),
         kPassedOver},
    };
    for (const Cut& cut : cuts) {
      const QString name = QString("%1.%2").arg(cut.name, encoder.extension);
      ASSERT_TRUE(WriteFile(In(name), cut.bytes));
      QFile::remove(Out("cut.xml"));
      const Outcome cut_run = RunProgram({"-a", In(name), "-x", Out("cut.xml")});
      ExpectOutcome(cut_run, 1, cut.reason, name.toUtf8().constData());
      EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << name.toStdString();
    }
    // Whole, and whole but for the end-of-stream flag of its last page: every sample is there.
    std::vector<char> unflagged = whole;
    unflagged[last_page + 5] = char(unflagged[last_page + 5] & ~4);
    longheaders::SetOggChecksum(unflagged, last_page);
    ASSERT_TRUE(WriteFile(In(QString("unflagged.") + encoder.extension), unflagged));
    // A page written twice loses nothing: the copy is passed over.
    const auto twice = [&spans](Bytes b, std::size_t i) {
      const Bytes again(b.begin() + std::ptrdiff_t(spans[i].at),
                        b.begin() + std::ptrdiff_t(spans[i].at + spans[i].length));
      b.insert(b.begin() + std::ptrdiff_t(spans[i].at + spans[i].length), again.begin(), again.end());
      return b;
    };
    ASSERT_TRUE(WriteFile(In(QString("comment page twice.") + encoder.extension), twice(whole, 1)));
    ASSERT_TRUE(WriteFile(In(QString("middle page twice.") + encoder.extension), twice(whole, middle)));
    ASSERT_TRUE(WriteFile(In(QString("end page twice.") + encoder.extension), twice(whole, spans.size() - 1)));
    // Written again after the end page, or marked as the end in the middle: every page is there.
    const Bytes page_before_end(whole.begin() + std::ptrdiff_t(spans[spans.size() - 2].at),
                                whole.begin() + std::ptrdiff_t(last_page));
    ASSERT_TRUE(WriteFile(In(QString("a page again after the end page.") + encoder.extension),
                          joined(whole, page_before_end)));
    Bytes early_end = whole;
    early_end[spans[middle].at + 5] = char(early_end[spans[middle].at + 5] | 4);
    longheaders::SetOggChecksum(early_end, spans[middle].at);
    ASSERT_TRUE(WriteFile(In(QString("end flag on a middle page.") + encoder.extension), early_end));
    // Two songs, the first one's end page without its flag: the second's opening page ends it.
    ASSERT_TRUE(WriteFile(In(QString("two songs, the first unflagged.") + encoder.extension),
                          joined(unflagged, second_song)));
    QStringList whole_length;
    for (const QString& name : {QString("song."), QString("unflagged."), QString("comment page twice."),
                                QString("middle page twice."), QString("end page twice."),
                                QString("a page again after the end page."), QString("end flag on a middle page."),
                                QString("two songs, the first unflagged.")}) {
      const Outcome whole_run = RunProgram({"-a", In(name + encoder.extension), "-x", Out("cut.xml")});
      ExpectOutcome(whole_run, 0, QString(), (name + encoder.extension).toUtf8().constData());
      EXPECT_TRUE(whole_run.out.filter("The file ends").isEmpty())
        << whole_run.out.join('\n').toStdString();
      // As long as the song (one whose end page is unflagged is not trimmed to its length).
      if (name == "unflagged." || name == "two songs, the first unflagged.") continue;
      const Outcome length_run = RunProgram({"-a", In(name + encoder.extension), "-l"});
      ExpectOutcome(length_run, 0, QString(), (name + encoder.extension).toUtf8().constData());
      const QStringList length = length_run.out.filter("AUDIO_LENGTH=");
      if (whole_length.isEmpty()) whole_length = length;
      EXPECT_EQ(length, whole_length) << name.toStdString();
    }
    // A song of the other codec after it, or before it, is a second stream: refused, as two
    // rates are, rather than transcribed without it. So is one of a codec we do not decode.
    std::vector<std::pair<Bytes, QString>> others;
    for (const Encoder* other : encoded) {
      if (other != each) others.push_back({ReadFile(In(QString("song.") + other->extension)), "Vorbis and Opus"});
    }
    if (ogg_flac_song.empty()) {
      std::printf("flac is not installed (scripts/install-deps.sh): a link of Ogg FLAC not checked\n");
    } else {
      others.push_back({ogg_flac_song, QString(encoder.extension == QString("ogg") ? "Vorbis" : "Opus") + " and FLAC"});
    }
    for (const auto& [other_song, codecs] : others) {
      for (const auto& [name, bytes] : {std::pair<const char*, Bytes>{"other codec after", joined(whole, other_song)},
                                        std::pair<const char*, Bytes>{"other codec before", joined(other_song, whole)}}) {
        const QString path = In(QString("%1.%2").arg(name, encoder.extension));
        ASSERT_TRUE(WriteFile(path, bytes));
        const Outcome refused = RunProgram({"-a", path, "-l"});
        ExpectOutcome(refused, 1, QString(kUnsupported) + "between " + codecs + " links*",
                      (codecs + ", " + name).toUtf8().constData());
      }
      // Side by side in one link, page by page in turn, as a muxer writes two audio tracks:
      // there are no links to speak of.
      const std::vector<testfiles::OggPageSpan> other_spans = testfiles::OggPageList(other_song);
      Bytes beside;
      for (std::size_t i = 0; i < std::max(spans.size(), other_spans.size()); ++i) {
        if (i < spans.size())
          beside.insert(beside.end(), whole.begin() + std::ptrdiff_t(spans[i].at),
                        whole.begin() + std::ptrdiff_t(spans[i].at + spans[i].length));
        if (i < other_spans.size())
          beside.insert(beside.end(), other_song.begin() + std::ptrdiff_t(other_spans[i].at),
                        other_song.begin() + std::ptrdiff_t(other_spans[i].at + other_spans[i].length));
      }
      const QString beside_path = In(QString("other codec beside.%1").arg(encoder.extension));
      ASSERT_TRUE(WriteFile(beside_path, beside));
      const Outcome refused = RunProgram({"-a", beside_path, "-l"});
      ExpectOutcome(refused, 1, QString(kUnsupported) + codecs + " streams side by side*",
                    (codecs + ", side by side").toUtf8().constData());
    }
  }
  // The platform decoder's road: an AIFF whose header gives its frames, cut to a third.
  const std::vector<char> wav = SongWav();
  const uint32_t frames = uint32_t(wav.size() - 44) / 2;
  std::vector<char> aiff = MonoAiffHeader(frames, 0x400E, 0xAC44000000000000ull);  // 44100 Hz
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) aiff.insert(aiff.end(), {wav[i + 1], wav[i]});
  aiff.resize(aiff.size() - frames * 2 * 2 / 3);
  ASSERT_TRUE(WriteFile(In("cut.aif"), aiff));
  const Outcome aiff_run = RunProgram({"-a", In("cut.aif"), "-x", Out("cut.xml")});
  ExpectOutcome(aiff_run, 1, "The file ends after 0.7 s of the 2.0 s it announces.", "cut AIFF");
  EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << "what was read is written";

  // FLAC frames lost to damage come out of the library as silence: they are left out and told
  // by their seconds, and what was read is transcribed.
  QProcess flac_encoder;
  flac_encoder.start("flac", {"-s", "-f", "-o", In("song.flac"), In("song.wav")});
  ASSERT_TRUE(flac_encoder.waitForFinished(30000) && flac_encoder.exitCode() == 0) << "flac (scripts/install-deps.sh)";
  const std::vector<char> song_flac = ReadFile(In("song.flac"));
  std::vector<char> flac_flipped = song_flac;
  flac_flipped[flac_flipped.size() / 2] ^= 0x10;
  std::vector<char> flac_holed(song_flac.begin(), song_flac.begin() + std::ptrdiff_t(song_flac.size() / 3));
  flac_holed.insert(flac_holed.end(), song_flac.begin() + std::ptrdiff_t(song_flac.size() / 3 + song_flac.size() / 4),
                    song_flac.end());
  // Where the first frame lost begins is named: the decaying notes' frames shrink, so the
  // middle of the bytes lies before the middle of the song.
  const std::tuple<const char*, const std::vector<char>*, const char*> flac_damages[] = {
      {"a bit flipped.flac", &flac_flipped, "0.7"},
      {"a hole of a quarter of it.flac", &flac_holed, "0.4"}};
  for (const auto& [name, bytes, from] : flac_damages) {
    ASSERT_TRUE(WriteFile(In(name), *bytes));
    QFile::remove(Out("damaged.xml"));
    const Outcome damaged = RunProgram({"-a", In(name), "-x", Out("damaged.xml")});
    const QString told = QString(
        "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
        "music that could not be decoded, beginning at %1 s.");
    ExpectOutcome(damaged, 1, told.arg(from), name);
    EXPECT_TRUE(damaged.out.filter("The file ends").isEmpty()) << damaged.out.join('\n').toStdString();
    EXPECT_GT(QFileInfo(Out("damaged.xml")).size(), 0) << name;
  }

  // A stream copy cut from the front keeps the source's total, its frames their numbers: what
  // it lacks at its end is told against what it holds from its first frame on, 1.3 s.
  const testfiles::FlacBytes song_frames(song_flac.begin(), song_flac.end());
  const testfiles::FlacBytes front_cut = testfiles::FlacFromFrame(song_frames, 8);
  ASSERT_TRUE(WriteFile(In("cut from the front and the end.flac"),
                        std::vector<char>(front_cut.begin(), front_cut.begin() + std::ptrdiff_t(front_cut.size() / 2))));
  const Outcome front_and_end = RunProgram({"-a", In("cut from the front and the end.flac"), "-x", Out("cut.xml")});
  ExpectOutcome(front_and_end, 1, "The file ends after 0.* s of the 1.3 s it announces.", "cut at both ends");

  // Sizes their writers could not know are no cut: the song runs to the end of the file.
  struct Whole {
    const char* name;
    std::vector<char> bytes;
    int ms = -1;  // its length, where it is checked
  };
  std::vector<Whole> wholes;
  std::vector<char> unsized = SongWav();  // a recorder that stopped before it wrote its sizes
  Put(unsized, 4, 36, 4);
  Put(unsized, 40, 0, 4);
  wholes.push_back({"data size 0.wav", unsized});
  std::vector<char> empty_first = SongWav();  // a data chunk of 0 bytes, written so, before it
  const char empty_data[] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
  empty_first.insert(empty_first.begin() + 36, std::begin(empty_data), std::end(empty_data));
  Put(empty_first, 4, uint32_t(empty_first.size() - 8), 4);
  wholes.push_back({"an empty data chunk before the song's.wav", empty_first});
  QProcess sox;  // an AIFF writer to a pipe, which cannot go back to write its sizes
  sox.start("sox", {In("song.wav"), "-t", "aiff", "-"});
  if (sox.waitForFinished(kToolBoundMs) && sox.exitCode() == 0) {
    const QByteArray piped = sox.readAllStandardOutput();
    wholes.push_back({"written to a pipe.aif", std::vector<char>(piped.begin(), piped.end())});
  } else {
    std::printf("sox is not installed (scripts/install-deps.sh): a piped AIFF not checked\n");
  }
  // Two songs joined with cat, and a recorder that died after it wrote sizes of its first second.
  std::vector<char> joined = SongWav();
  const std::vector<char> second_song = SongWav();
  joined.insert(joined.end(), second_song.begin(), second_song.end());
  wholes.push_back({"two songs joined.wav", joined, 4000});
  std::vector<char> died = SongWav();
  Put(died, 4, 36 + kRate * 2, 4);
  Put(died, 40, kRate * 2, 4);
  wholes.push_back({"sizes of its first second.wav", died, 2000});
  // Mono u-law and A-law of an odd number of samples, their data chunk padded, as sox and
  // ffmpeg write them.
  const std::pair<const char*, QStringList> companders[] = {
      {"sox u-law, odd.wav", {"sox", In("song.wav"), "-r", "8000", "-c", "1", "-e", "u-law", In("sox u-law, odd.wav"), "trim", "0", "1.500125"}},
      {"sox A-law, odd.wav", {"sox", In("song.wav"), "-r", "8000", "-c", "1", "-e", "a-law", In("sox A-law, odd.wav"), "trim", "0", "1.500125"}},
      {"ffmpeg A-law, odd.wav", {"ffmpeg", "-v", "error", "-y", "-i", In("song.wav"), "-t", "1.500125", "-ar", "8000", "-ac", "1", "-c:a", "pcm_alaw", In("ffmpeg A-law, odd.wav")}},
      {"ffmpeg u-law, odd.wav", {"ffmpeg", "-v", "error", "-y", "-i", In("song.wav"), "-t", "1.500125", "-ar", "8000", "-ac", "1", "-c:a", "pcm_mulaw", In("ffmpeg u-law, odd.wav")}},
  };
  for (const auto& [name, command] : companders) {
    QProcess writer;
    writer.start(command[0], command.mid(1));
    ASSERT_TRUE(writer.waitForFinished(kToolBoundMs) && writer.exitCode() == 0) << command[0].toStdString() << " (scripts/install-deps.sh)";
    wholes.push_back({name, ReadFile(In(name)), 1500});
  }
  // Two songs of `flac --ogg`, which takes its serial from the clock, made in one second: a
  // chain of one serial, read whole as chains of Vorbis and Opus are.
  std::vector<char> ogg_flac[2];
  for (int i = 0; i < 2; ++i) {
    QProcess encoder;
    encoder.start("flac", {"-s", "-f", "--ogg", "-o", In("link.oga"), In(i == 0 ? "shorter.wav" : "song.wav")});
    ASSERT_TRUE(encoder.waitForFinished(30000) && encoder.exitCode() == 0) << "flac (scripts/install-deps.sh)";
    ogg_flac[i] = ReadFile(In("link.oga"));
  }
  for (const testfiles::OggPageSpan& span : testfiles::OggPageList(ogg_flac[1])) {
    std::copy(ogg_flac[0].begin() + 14, ogg_flac[0].begin() + 18, ogg_flac[1].begin() + std::ptrdiff_t(span.at + 14));
    longheaders::SetOggChecksum(ogg_flac[1], span.at);
  }
  const auto chained = [](const std::vector<char>& first, const std::vector<char>& second) {
    std::vector<char> all = first;
    all.insert(all.end(), second.begin(), second.end());
    return all;
  };
  wholes.push_back({"two Ogg FLAC songs of one serial.oga", chained(ogg_flac[0], ogg_flac[1]), 3500});
  wholes.push_back({"two Ogg FLAC songs of one serial, the longer first.oga", chained(ogg_flac[1], ogg_flac[0]), 3500});
  // Odd chunks whose writer left their pad byte out, before or after the data, and a file cut
  // inside a chunk after the data of a name the reader does not know: all the song, no more.
  {
    const std::vector<char> odd_list = {'L', 'I', 'S', 'T', 5, 0, 0, 0, 'I', 'N', 'F', 'O', 'x'};
    std::vector<char> list_before = SongWav();
    list_before.insert(list_before.begin() + 36, odd_list.begin(), odd_list.end());
    Put(list_before, 4, uint32_t(list_before.size() - 8), 4);
    wholes.push_back({"an odd LIST chunk without its pad byte before the data.wav", list_before, 2000});
    std::vector<char> ixml_after = ReadFile(In("sox u-law, odd.wav"));
    ixml_after.pop_back();  // the pad byte
    const std::string ixml = std::string("iXML\x00\x0c\x00\x00", 8) + std::string(3072, 'x');
    ixml_after.insert(ixml_after.end(), ixml.begin(), ixml.end());
    Put(ixml_after, 4, uint32_t(ixml_after.size() - 8), 4);
    wholes.push_back({"sox u-law, odd, without its pad byte, then iXML.wav", ixml_after, 1500});
    std::vector<char> cut_in_chunk = SongWav();
    const std::string chunk = std::string("elm1\x60\xea\x00\x00", 8) + std::string(60000, 'x');
    cut_in_chunk.insert(cut_in_chunk.end(), chunk.begin(), chunk.end());
    Put(cut_in_chunk, 4, uint32_t(cut_in_chunk.size() - 8), 4);
    cut_in_chunk.resize(cut_in_chunk.size() - 40000);
    wholes.push_back({"cut inside a chunk after the data.wav", cut_in_chunk, 2000});
  }
  // Stream copies cut from the front, 8 frames of 4096 samples off, their frames numbered as
  // a stream of fixed blocks numbers them and as one of varying blocks does, by sample.
  const testfiles::FlacBytes by_sample = testfiles::FlacSampleNumbered(song_frames, 4096);
  const std::pair<const char*, const testfiles::FlacBytes*> front_cuts[] = {
      {"a stream copy from its ninth frame.flac", &song_frames},
      {"a stream copy from its ninth frame, numbered by sample.flac", &by_sample}};
  for (const auto& [name, source] : front_cuts) {
    const testfiles::FlacBytes copy = testfiles::FlacFromFrame(*source, 8);
    wholes.push_back({name, std::vector<char>(copy.begin(), copy.end()), 1257});
  }
  for (const Whole& whole : wholes) {
    ASSERT_TRUE(WriteFile(In(whole.name), whole.bytes));
    if (whole.ms >= 0) {
      const Outcome length_run = RunProgram({"-a", In(whole.name), "-l"});
      ExpectOutcome(length_run, 0, QString(), whole.name);
      EXPECT_EQ(length_run.out.filter("AUDIO_LENGTH="), QStringList{QString("AUDIO_LENGTH=%1 ms").arg(whole.ms)}) << whole.name;
    }
    QFile::remove(Out("whole.xml"));
    const Outcome whole_run = RunProgram({"-a", In(whole.name), "-x", Out("whole.xml")});
    ExpectOutcome(whole_run, 0, QString(), whole.name);
    EXPECT_TRUE(whole_run.out.filter("The file ends").isEmpty())
        << whole_run.out.join('\n').toStdString();
    EXPECT_GT(QFileInfo(Out("whole.xml")).size(), 0) << whole.name;
  }
  // Music stored where the reader does not read it: a second data chunk, a song of another
  // rate joined after it, samples after a chunk that follows the audio. Said, and what was
  // read transcribed.
  struct Apart {
    const char* name;
    std::vector<char> bytes;
    bool other_format = false;  // told as audio of another format after the song
  };
  std::vector<Apart> aparts;
  std::vector<char> twice = SongWav();
  twice.insert(twice.end(), twice.begin() + 36, twice.end());
  Put(twice, 4, uint32_t(twice.size() - 8), 4);
  aparts.push_back({"two data chunks.wav", twice});
  std::vector<char> ulaw_twice = ReadFile(In("sox u-law, odd.wav"));
  ulaw_twice.resize(ulaw_twice.size() - 1);  // without its pad byte: 12001 samples
  const std::size_t ulaw_data = std::string(ulaw_twice.begin(), ulaw_twice.end()).find("data");
  ASSERT_NE(ulaw_data, std::string::npos);
  Put(ulaw_twice, ulaw_data + 4, 12000, 4);
  ulaw_twice.resize(ulaw_data + 8 + 12000);
  ulaw_twice.insert(ulaw_twice.end(), ulaw_twice.begin() + std::ptrdiff_t(ulaw_data), ulaw_twice.end());
  Put(ulaw_twice, 4, uint32_t(ulaw_twice.size() - 8), 4);
  aparts.push_back({"u-law, two data chunks.wav", ulaw_twice});
  std::vector<char> other_rate = SongWav();
  Put(other_rate, 24, kRate / 2, 4);
  Put(other_rate, 28, kRate, 4);
  std::vector<char> joined_other = SongWav();
  joined_other.insert(joined_other.end(), other_rate.begin(), other_rate.end());
  aparts.push_back({"a song of another rate joined.wav", joined_other, true});
  for (const Apart& apart : aparts) {
    ASSERT_TRUE(WriteFile(In(apart.name), apart.bytes));
    QFile::remove(Out("apart.xml"));
    const Outcome apart_run = RunProgram({"-a", In(apart.name), "-x", Out("apart.xml")});
    ExpectOutcome(apart_run, 1,
                  apart.other_format
                      ? "The file holds audio of another format after its song: 2.0 s of its song were read, and "
                        "*.* s of the other format passed over."
                      : "The file holds its music in more than one place: *.* s were read, without *.* s of "
                        "its music stored elsewhere in the file.",
                  apart.name);
    EXPECT_GT(QFileInfo(Out("apart.xml")).size(), 0) << apart.name;
  }
  // WavPack, AIFF and FLAC in Ogg songs joined with cat, read where they are of one format
  // and said where not, songs joined and cut, and WavPack blocks lost to damage, which its
  // library turns to silence: each lost second is said. A WavPack stream copy reads whole.
  {
    const auto wavpack = [this](const QString& wav, const std::vector<char>& bytes) {
      EXPECT_TRUE(WriteFile(In(wav + ".wav"), bytes));
      QProcess encoder;
      encoder.start("wavpack", {"-q", "-y", In(wav + ".wav"), "-o", In(wav + ".wv")});
      EXPECT_TRUE(encoder.waitForFinished(30000) && encoder.exitCode() == 0)
          << "wavpack (scripts/install-deps.sh)";
      return ReadFile(In(wav + ".wv"));
    };
    const std::vector<char> song_wv = wavpack("song", SongWav());
    const std::vector<char> other_rate_wv = wavpack("other rate", other_rate);
    // Ten seconds of the song, for a hole of many blocks in its middle.
    std::vector<char> ten_wav = SongWav();
    const std::vector<char> song_samples(ten_wav.begin() + 44, ten_wav.end());
    for (int i = 0; i < 4; ++i)
      ten_wav.insert(ten_wav.end(), song_samples.begin(), song_samples.end());
    Put(ten_wav, 4, uint32_t(ten_wav.size() - 8), 4);
    Put(ten_wav, 40, uint32_t(ten_wav.size() - 44), 4);
    std::vector<char> holed = wavpack("ten seconds", ten_wav);
    ASSERT_GT(holed.size(), 100000u);
    holed.erase(holed.begin() + std::ptrdiff_t(holed.size() / 3),
                holed.begin() + std::ptrdiff_t(holed.size() / 3 + 20000));
    const auto ffmpeg = [](const QStringList& arguments) {
      QProcess writer;
      writer.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
      EXPECT_TRUE(writer.waitForFinished(kToolBoundMs) && writer.exitCode() == 0)
          << "ffmpeg (scripts/install-deps.sh)";
      return ReadFile(arguments.last());
    };
    // ffmpeg writes the copy's first header anew, which the wavpack tool's check sum covers.
    const std::vector<char> copy =
        ffmpeg({"-ss", "2", "-i", In("ten seconds.wv"), "-c", "copy", In("copy.wv")});
    // ffmpeg's own blocks carry no check sum: the library silences one from where it fails.
    std::vector<char> flipped =
        ffmpeg({"-i", In("ten seconds.wav"), "-c:a", "wavpack", In("ffmpeg.wv")});
    ASSERT_GT(flipped.size(), 100000u);
    flipped[flipped.size() / 3] ^= 0x08;
    const auto aiff_of = [&wav, frames](uint16_t exponent) {
      std::vector<char> bytes = MonoAiffHeader(frames, exponent, 0xAC44000000000000ull);
      for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        bytes.insert(bytes.end(), {wav[i + 1], wav[i]});
      return bytes;
    };
    const std::vector<char> song_aiff = aiff_of(0x400E);  // 44100 Hz
    const auto both = [](std::vector<char> first, const std::vector<char>& second) {
      first.insert(first.end(), second.begin(), second.end());
      return first;
    };
    const char kAnotherFormatAfter[] =
        "The file holds audio of another format after its song: 2.0 s of its song were read, "
        "and %1 s of the other format passed over.";
    // Joined, then cut inside the second file: told against what both announce, as a cut of
    // the second alone is told against what it announces. The MP3s have a frame count.
    const auto cut_inside_second = [](std::vector<char> first, const std::vector<char>& second, std::size_t at) {
      first.insert(first.end(), second.begin(), second.begin() + std::ptrdiff_t(at));
      return first;
    };
    const auto encode = [this](const QString& program, const QStringList& arguments, const QString& out) {
      QProcess encoder;
      encoder.start(program, arguments);
      EXPECT_TRUE(encoder.waitForFinished(kToolBoundMs) && encoder.exitCode() == 0)
          << program.toStdString() << " (scripts/install-deps.sh)";
      return ReadFile(In(out));
    };
    const std::vector<char> counted_mp3 =
        encode("lame", {"--quiet", "-b", "128", In("song.wav"), In("counted.mp3")}, "counted.mp3");
    // At 8 kHz a frame plays 72 ms: the frame that holds a later song's count decodes as audio.
    const std::vector<char> low_rate_mp3 = encode(
        "lame", {"--quiet", "-b", "32", "--resample", "8", In("song.wav"), In("8 kHz.mp3")}, "8 kHz.mp3");
    const auto cut_at_percent = [](const std::vector<char>& bytes, std::size_t percent) {
      return std::vector<char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() * percent / 100));
    };
    // The song again, its first frame's Info count moved into a VBRI header in that frame.
    std::vector<char> vbri_mp3 = counted_mp3;
    const std::vector<std::size_t> counted_starts = testfiles::Mp3FrameStarts(counted_mp3, 128);
    ASSERT_GT(counted_starts.size(), 2u);
    ASSERT_EQ(std::string(vbri_mp3.begin() + 21, vbri_mp3.begin() + 25), "Info") << "lame's mono frame";
    const std::vector<char> count(vbri_mp3.begin() + 29, vbri_mp3.begin() + 33);
    std::fill(vbri_mp3.begin() + 4, vbri_mp3.begin() + std::ptrdiff_t(counted_starts[1]), '\0');
    const std::string vbri_head("VBRI\0\1\0\0\0\0\0\0\0\0", 14);
    std::copy(vbri_head.begin(), vbri_head.end(), vbri_mp3.begin() + 36);
    std::copy(count.begin(), count.end(), vbri_mp3.begin() + 50);
    // The song as a writer to a pipe leaves it, its sizes never written.
    QProcess piping;
    piping.start("ffmpeg", {"-v", "error", "-i", In("song.wav"), "-f", "wav", "-"});
    ASSERT_TRUE(piping.waitForFinished(kToolBoundMs) && piping.exitCode() == 0) << "ffmpeg (scripts/install-deps.sh)";
    const QByteArray piped_bytes = piping.readAllStandardOutput();
    const std::vector<char> piped_wav(piped_bytes.begin(), piped_bytes.end());
    // FLAC in Ogg of another rate, cut inside its first page of audio: no frame of it decodes.
    const std::vector<char> other_rate_oga =
        encode("flac", {"-s", "-f", "--ogg", "-o", In("other rate.oga"), In("other rate.wav")}, "other rate.oga");
    const std::vector<testfiles::OggPageSpan> other_pages = testfiles::OggPageList(other_rate_oga);
    const auto first_audio = std::find_if(other_pages.begin(), other_pages.end(),
                                          [](const testfiles::OggPageSpan& page) { return page.granule > 0; });
    ASSERT_NE(first_audio, other_pages.end());
    const std::size_t in_first_audio_page = first_audio->at + first_audio->length / 2;
    const testfiles::OggPageSpan end_page = testfiles::OggPageList(ogg_flac[1]).back();
    const std::size_t in_end_page = end_page.at + end_page.length / 2;
    const char kEndsEarly[] = "The file ends after *.* s of the %1 s it announces.";
    const int unchecked = -1;
    struct Joined {
      const char* name;
      std::vector<char> bytes;
      int exit_code;
      QString reason;
      int ms;  // or unchecked
    };
    const Joined cases[] = {
        {"two songs joined.wv", both(song_wv, song_wv), 0, "", 4000},
        {"a song of another rate joined.wv", both(song_wv, other_rate_wv), 1,
         QString(kAnotherFormatAfter).arg("4.0"), 2000},
        {"a hole of 20,000 bytes.wv", holed, 1,
         "The file is damaged in the middle of its stream: 10.0 s were read, without *.* s of its "
         "music that could not be decoded.",
         10000},
        {"a stream copy from 2 s.wv", copy, 0, "", 8000},
        {"a bit flipped in a block ffmpeg wrote.wv", flipped, 1,
         "The file is damaged in the middle of its stream: 10.0 s were read, without *.* s of its "
         "music that could not be decoded.",
         10000},
        {"two songs joined.aif", both(song_aiff, song_aiff), 0, "", 4000},
        {"a song of another rate joined.aif", both(song_aiff, aiff_of(0x400D)), 1,
         QString(kAnotherFormatAfter).arg("4.0"), 2000},
        {"the song, one of another rate and the song again joined.aif",
         both(both(song_aiff, aiff_of(0x400D)), song_aiff), 1,
         "The file holds audio of another format between parts of its song: 4.0 s of its song "
         "were read, and 4.0 s of the other format passed over.",
         4000},
        {"two songs joined, cut inside the second.wav", cut_inside_second(SongWav(), SongWav(), 44 + kRate * 2),
         1, "The file ends after 3.0 s of the 4.0 s it announces.", 3000},
        {"the song and the song written to a pipe joined.wav", both(SongWav(), piped_wav), 0, "", 4000},
        {"two songs joined, cut inside the second.flac", cut_inside_second(song_flac, song_flac, song_flac.size() / 2),
         1, QString(kEndsEarly).arg("4.0"), unchecked},
        {"two Ogg FLAC songs of one serial joined, cut inside the second.oga",
         cut_inside_second(ogg_flac[0], ogg_flac[1], ogg_flac[1].size() / 2), 1, QString(kEndsEarly).arg("3.5"),
         unchecked},
        // The end page's granule counts the second song's samples alone.
        {"two Ogg FLAC songs of one serial joined, cut inside the second's end page.oga",
         cut_inside_second(ogg_flac[0], ogg_flac[1], in_end_page), 1,
         QString(kEndsEarly).arg("3.5"), unchecked},
        {"two songs with frame counts joined, cut inside the second.mp3",
         cut_inside_second(counted_mp3, counted_mp3, counted_mp3.size() / 2), 1, QString(kEndsEarly).arg("4.1"),
         unchecked},
        {"a song with a frame count and one with a VBRI count joined, cut inside the second.mp3",
         cut_inside_second(counted_mp3, vbri_mp3, vbri_mp3.size() / 2), 1, QString(kEndsEarly).arg("4.1"),
         unchecked},
        {"two songs of 8 kHz with frame counts joined.mp3", both(low_rate_mp3, low_rate_mp3), 0, "", unchecked},
        {"two songs of 8 kHz with frame counts joined, cut at 97 %.mp3",
         cut_at_percent(both(low_rate_mp3, low_rate_mp3), 97), 1, QString(kEndsEarly).arg("4.2"), unchecked},
        {"an Ogg FLAC song of another rate joined.oga", both(ogg_flac[1], other_rate_oga), 1,
         QString(kAnotherFormatAfter).arg("4.0"), 2000},
        {"an Ogg FLAC song of another rate joined, cut inside its first page of audio.oga",
         cut_inside_second(ogg_flac[1], other_rate_oga, in_first_audio_page), 1,
         QString(kAnotherFormatAfter).arg("4.0"), 2000},
    };
    for (const Joined& c : cases) {
      ASSERT_TRUE(WriteFile(In(c.name), c.bytes));
      const Outcome length_run = RunProgram({"-a", In(c.name), "-l"});
      ExpectOutcome(length_run, c.exit_code, c.reason, c.name);
      if (c.ms != unchecked) {
        EXPECT_EQ(length_run.out.filter("AUDIO_LENGTH="), QStringList{QString("AUDIO_LENGTH=%1 ms").arg(c.ms)})
            << c.name;
      }
      QFile::remove(Out("joined.xml"));
      const Outcome scored = RunProgram({"-a", In(c.name), "-x", Out("joined.xml")});
      ExpectOutcome(scored, c.exit_code, c.reason, c.name);
      EXPECT_GT(QFileInfo(Out("joined.xml")).size(), 0) << c.name;
    }
  }
}
