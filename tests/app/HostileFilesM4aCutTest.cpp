// M4A files cut short or damaged inside their media data through the real program, in every
// layout their writers make: the file itself says where it ends, and its tables what it held.
#include <algorithm>
#include <map>

#include "HostileFilesFixture.h"
#include "common/UnfinishedDownloads.h"

using namespace hostilefiles;

namespace {
// The encoders that make the fixtures: a hang's bound, far past their time on a busy machine.
const int kToolBoundMs = testtime::Ms(120000);
}  // namespace

// An MP4 file (M4A) goes to the platform decoder, which reads a cut file as far as it goes and
// says nothing: in every layout its writers make, the file itself says it is cut (a box runs
// past its end), and its tables say how much it held. Cut inside its media data, or missing
// bytes in it, what was read is transcribed and the cut told; cut before the platform can
// read any of it, the file is refused as cut, not as a format unsupported. Undamaged, each
// form reads as before with nothing said.
TEST_F(HostileFiles, AnM4aCutShortIsToldInEveryLayout) {
  // Eight seconds of the song, so that a hole of 20 KB lies inside the media data.
  QProcess loop;
  loop.start("ffmpeg", {"-v", "error", "-y", "-stream_loop", "3", "-i", In("song.wav"), "-c", "copy", In("eight.wav")});
  ASSERT_TRUE(loop.waitForFinished(kToolBoundMs) && loop.exitCode() == 0) << "ffmpeg (scripts/install-deps.sh)";
  const QStringList aac = {"-c:a", "aac"};
  const QStringList faststart = {"-movflags", "+faststart"};
  const QStringList fragments = {"-frag_duration", "1000000", "-movflags"};
  struct Form {
    const char* name;
    QStringList options;
  };
  const Form forms[] = {
      {"AAC, movie first.m4a", aac + faststart},
      {"ALAC, movie first.m4a", QStringList{"-c:a", "alac"} + faststart},
      {"AAC, movie first.mp4", aac + faststart},
      {"AAC, movie first.mov", aac + faststart},
      {"AAC, movie last.m4a", aac},
      {"AAC, fragmented.m4a", aac + fragments + QStringList{"frag_keyframe+empty_moov"}},
      {"AAC, DASH, one index.m4a", aac + fragments + QStringList{"dash+global_sidx+frag_keyframe+empty_moov"}},
      {"AAC, DASH, an index a fragment.mp4", aac + fragments + QStringList{"dash+frag_keyframe+empty_moov"}},
      {"AAC, a fragment a frame.m4a", aac + QStringList{"-movflags", "frag_every_frame+empty_moov"}},
      {"AAC, separate fragments.m4a", aac + QStringList{"-movflags", "frag_keyframe+empty_moov+separate_moof"}},
  };
  std::map<QString, std::vector<char>> made;
  for (const Form& form : forms) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-i", In("eight.wav")} + form.options + QStringList{In(form.name)});
    ASSERT_TRUE(ffmpeg.waitForFinished(kToolBoundMs) && ffmpeg.exitCode() == 0) << form.name;
    made[form.name] = ReadFile(In(form.name));
    const Outcome whole = RunProgram({"-a", In(form.name), "-l"});
    ExpectOutcome(whole, 0, QString(), form.name);
    EXPECT_TRUE(whole.out.filter("The file").isEmpty()) << form.name << ": " << whole.out.join('\n').toStdString();
  }
  // GStreamer's fragments of a second, whose movie's extends box names the whole length.
  const char gst_form[] = "AAC, GStreamer's fragments.m4a";
  {
    QProcess gst;
    gst.start("gst-launch-1.0",
              {"-q", "filesrc", "location=" + In("eight.wav"), "!", "wavparse", "!", "audioconvert",
               "!", "voaacenc", "!", "mp4mux", "fragment-duration=1000", "!", "filesink",
               "location=" + In(gst_form)});
    ASSERT_TRUE(gst.waitForFinished(kToolBoundMs) && gst.exitCode() == 0)
        << "gst-launch-1.0 (scripts/install-deps.sh)";
    made[gst_form] = ReadFile(In(gst_form));
    const Outcome whole = RunProgram({"-a", In(gst_form), "-l"});
    ExpectOutcome(whole, 0, QString(), gst_form);
    EXPECT_TRUE(whole.out.filter("The file").isEmpty())
        << gst_form << ": " << whole.out.join('\n').toStdString();
  }
  const char fef_form[] = "AAC, a fragment a frame.m4a";
  using Bytes = std::vector<char>;
  // A tagger's ID3v1 or APEv2 tag (its header, an item, its footer) after the last box is no cut.
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  const auto le = [](std::uint32_t v) { return Bytes{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const Bytes id3v1 = cat({text("TAGA song"), Bytes(125 - 6, ' ')});
  const Bytes item = cat({le(6), le(0), text("Title"), Bytes(1, 0), text("A song")});
  const auto ape_part = [&](std::uint32_t flags) {
    return cat({text("APETAGEX"), le(2000), le(std::uint32_t(item.size()) + 32), le(1), le(flags), Bytes(8, 0)});
  };
  const Bytes ape = cat({ape_part(0xA0000000u), item, ape_part(0x80000000u)});
  const struct {
    const char* name;
    const char* form;
    Bytes tail;
  } tagged[] = {
      {"AAC, fragmented, ID3v1.m4a", "AAC, fragmented.m4a", id3v1},
      {"AAC, DASH, one index, APEv2.m4a", "AAC, DASH, one index.m4a", ape},
      {"AAC, DASH, an index a fragment, ID3v1.mp4", "AAC, DASH, an index a fragment.mp4", id3v1},
      {"AAC, a fragment a frame, APEv2 and ID3v1.m4a", "AAC, a fragment a frame.m4a", cat({ape, id3v1})},
      {"AAC, separate fragments, ID3v1.m4a", "AAC, separate fragments.m4a", id3v1},
      {"AAC, movie first, APEv2 and ID3v1.m4a", "AAC, movie first.m4a", cat({ape, id3v1})},
      // A writer's padding: zeros, or a free box.
      {"AAC, GStreamer's fragments, 2,048 zeros.m4a", gst_form, Bytes(2048, 0)},
      {"AAC, a fragment a frame, 512 zeros.m4a", fef_form, Bytes(512, 0)},
      {"AAC, DASH, one index, a free box.m4a", "AAC, DASH, one index.m4a",
       cat({Bytes{0, 0, 4, 0}, text("free"), Bytes(1016, 0)})},
  };
  for (const auto& t : tagged) {
    ASSERT_TRUE(WriteFile(In(t.name), cat({made[t.form], t.tail})));
    const Outcome whole = RunProgram({"-a", In(t.name), "-l"});
    ExpectOutcome(whole, 0, QString(), t.name);
    EXPECT_TRUE(whole.out.filter("The file").isEmpty()) << t.name << ": " << whole.out.join('\n').toStdString();
  }
  const auto cut = [&made](const char* form, int percent) {
    const Bytes& b = made[form];
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(b.size() * std::size_t(percent) / 100));
  };
  const auto holed = [&made](const char* form) {
    Bytes b = made[form];
    const auto at = b.begin() + std::ptrdiff_t(b.size() * 4 / 10);
    b.erase(at, at + 20000);
    return b;
  };
  // Cut inside the box the platform reads first: the movie's sample sizes, or the first fragment.
  const auto cut_inside = [&made](const char* form, const char* box) {
    const Bytes& b = made[form];
    const std::size_t at = std::string(b.begin(), b.end()).find(box);
    EXPECT_NE(at, std::string::npos) << form << " " << box;
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(at + 40));
  };
  // A fragment's header lost at half (written twice, as a resumed download does): the fragments
  // after it are found, and what the decode lacks of them is told.
  const auto twice_at_half = [&made](const char* form) {
    const Bytes& b = made[form];
    Bytes twice(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 2 + 4000));
    twice.insert(twice.end(), b.begin() + std::ptrdiff_t(b.size() / 2), b.end());
    return twice;
  };
  // Cut where a fragment begins, after percent of the bytes: every box before it is whole.
  const auto at_moof = [&made](const char* form, int percent) {
    const Bytes& b = made[form];
    const std::size_t from = b.size() * std::size_t(percent) / 100;
    const std::size_t at = std::string(b.begin(), b.end()).find("moof", from) - 4;
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(at));
  };
  // The place named is where the decoder gave up, or went on at a later time.
  const char kDamagedMiddle[] =
      "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its music that could not be "
      "decoded, beginning at *.* s.";
  // One media data box for all the fragments' samples: the range written twice is found
  // after itself, and read once.
  const char kTwicePassedOver[] =
      "The file is damaged in the middle of its stream: 8.0 s were read, and *.* s of its music written twice, "
      "beginning at *.* s, were read once.";
  const char kAnnounced[] = "The file ends after *.* s of the 8.0 s it announces.";
  const char kMidStream[] = "The file ends after *.* s, in the middle of its stream: the rest is missing.";
  const char kNoneRead[] = "The file ends before any of its audio can be read: the rest is missing.";
  const char kReckoned[] =
      "The file ends after *.* s, in the middle of its stream: about *.* s more are missing, "
      "reckoned from its size.";
  using testfiles::PageAfterCut;
  using testfiles::ZeroedFrom;
  struct Damage {
    const char* name;
    Bytes bytes;
    const char* reason;
    bool transcribed;  // what was read is written as a score too
  };
  const Damage damages[] = {
      {"AAC, movie first, cut at 30 %.m4a", cut("AAC, movie first.m4a", 30), kAnnounced, false},
      {"AAC, movie first, cut at 50 %.m4a", cut("AAC, movie first.m4a", 50), kAnnounced, true},
      {"AAC, movie first, cut at 90 %.m4a", cut("AAC, movie first.m4a", 90), kAnnounced, false},
      {"AAC, movie first, a hole of 20 KB.m4a", holed("AAC, movie first.m4a"), kAnnounced, false},
      {"AAC, movie first, cut inside its movie box.m4a", cut_inside("AAC, movie first.m4a", "stsz"), kNoneRead, false},
      {"ALAC, movie first, cut at 50 %.m4a", cut("ALAC, movie first.m4a", 50),
       "The file ends after *.* s of the *.* s it announces.", true},
      {"AAC, movie first, cut at 50 %.mp4", cut("AAC, movie first.mp4", 50), kAnnounced, false},
      {"AAC, movie first, cut at 50 %.mov", cut("AAC, movie first.mov", 50), kAnnounced, false},
      {"AAC, movie last, cut at 50 %.m4a", cut("AAC, movie last.m4a", 50), kNoneRead, false},
      {"AAC, fragmented, cut at 30 %.m4a", cut("AAC, fragmented.m4a", 30), kMidStream, false},
      {"AAC, fragmented, cut at 50 %.m4a", cut("AAC, fragmented.m4a", 50), kMidStream, true},
      {"AAC, fragmented, cut inside its first fragment.m4a", cut_inside("AAC, fragmented.m4a", "trun"), kNoneRead, false},
      {"AAC, DASH, one index, cut at 50 %.m4a", cut("AAC, DASH, one index.m4a", 50), kAnnounced, false},
      // The fragments after the hole are found: the file is damaged in the middle, not cut.
      {"AAC, DASH, one index, a hole of 20 KB.m4a", holed("AAC, DASH, one index.m4a"), kDamagedMiddle, false},
      {"AAC, DASH, an index a fragment, cut at 50 %.mp4", cut("AAC, DASH, an index a fragment.mp4", 50), kMidStream,
       false},
      {"AAC, a fragment a frame, written twice at half.m4a", twice_at_half("AAC, a fragment a frame.m4a"),
       kDamagedMiddle, false},
      {"AAC, separate fragments, written twice at half.m4a", twice_at_half("AAC, separate fragments.m4a"),
       kTwicePassedOver, false},
      // Left unfinished by a download: zeros from a piece to the end, told against the length the
      // file names, or reckoned from the zeros where it names none; or a proxy's page after a cut.
      {"AAC, GStreamer's fragments, zeros from 50 %.m4a", ZeroedFrom(made[gst_form], 0.5),
       kAnnounced, false},
      {"AAC, GStreamer's fragments, zeros from 80 %.m4a", ZeroedFrom(made[gst_form], 0.8),
       kAnnounced, true},
      {"AAC, DASH, one index, zeros from 50 %.m4a",
       ZeroedFrom(made["AAC, DASH, one index.m4a"], 0.5), kAnnounced, false},
      {"AAC, a fragment a frame, zeros from 30 %.m4a", ZeroedFrom(made[fef_form], 0.3),
       kReckoned, false},
      {"AAC, a fragment a frame, zeros from 70 %.m4a", ZeroedFrom(made[fef_form], 0.7),
       kReckoned, true},
      {"AAC, a fragment a frame, a proxy's page after a cut at 52 %.m4a",
       PageAfterCut(made[fef_form], 0.52), kMidStream, false},
      {"AAC, GStreamer's fragments, cut between two fragments.m4a", at_moof(gst_form, 70),
       kAnnounced, false},
      {"AAC, DASH, one index, cut between two fragments.m4a",
       at_moof("AAC, DASH, one index.m4a", 70), kAnnounced, false},
      {"AAC, GStreamer's fragments, a proxy's page after a cut at 31 %.m4a",
       PageAfterCut(made[gst_form], 0.31), kAnnounced, false},
  };
  for (const Damage& damage : damages) {
    ASSERT_TRUE(WriteFile(In(damage.name), damage.bytes));
    const Outcome length = RunProgram({"-a", In(damage.name), "-l"});
    ExpectOutcome(length, 1, damage.reason, damage.name);
    if (damage.reason == kReckoned) {
      // What was read and what is reckoned missing make the song's eight seconds.
      QRegExp numbers("after ([0-9.]+) s, .* about ([0-9.]+) s more");
      const QString told = length.out.filter("reckoned").join('\n');
      EXPECT_NE(numbers.indexIn(told), -1) << damage.name;
      EXPECT_NEAR(numbers.cap(1).toDouble() + numbers.cap(2).toDouble(), 8.0, 0.6) << damage.name;
    }
    if (damage.reason == kDamagedMiddle) {
      // What was read and what is missing make the song's eight seconds.
      const QStringList told = length.out.filter("were read");
      QRegExp numbers("([0-9.]+) s were read, without ([0-9.]+) s");
      if (!told.isEmpty() && numbers.indexIn(told.first()) != -1) {
        EXPECT_NEAR(numbers.cap(1).toDouble() + numbers.cap(2).toDouble(), 8.0, 0.15) << damage.name;
      }
    }
    if (!damage.transcribed) continue;
    QFile::remove(Out("cut.xml"));
    const Outcome scored = RunProgram({"-a", In(damage.name), "-x", Out("cut.xml")});
    ExpectOutcome(scored, 1, damage.reason, damage.name);
    EXPECT_GT(QFileInfo(Out("cut.xml")).size(), 0) << damage.name;
  }
}

// Past damage in the middle of a fragmented M4A, the fragments after it are read at their own
// times, the same at every run, and only the stretch lost is told: a fragment whose size is
// zeroed is damage (only the media data is left open to the end of the file), and so are
// zeros over the fragments of GStreamer's muxer.
TEST_F(HostileFiles, AFragmentedM4aIsReadOnPastDamageInItsMiddle) {
  const auto run = [](const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(kToolBoundMs) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
  };
  ASSERT_TRUE(run("ffmpeg", {"-v", "error", "-y", "-stream_loop", "3", "-i", In("song.wav"), "-ac",
                             "2", In("eight.wav")}))
      << "ffmpeg (scripts/install-deps.sh)";
  ASSERT_TRUE(run("ffmpeg", {"-v", "error", "-y", "-i", In("eight.wav"), "-c:a", "aac", "-movflags",
                             "frag_every_frame+empty_moov", In("a frame.m4a")}));
  ASSERT_TRUE(run("gst-launch-1.0",
                  {"-q", "filesrc", "location=" + In("eight.wav"), "!", "wavparse", "!",
                   "audioconvert", "!", "avenc_aac", "!", "mp4mux", "fragment-duration=500", "!", "filesink",
                   "location=" + In("muxed.m4a")}))
      << "gst-launch-1.0 (scripts/install-deps.sh)";
  using Bytes = std::vector<char>;
  const Bytes a_frame = ReadFile(In("a frame.m4a"));
  const Bytes muxed = ReadFile(In("muxed.m4a"));
  // The size, or the whole header (size, type and the sequence box's head), of the fragment
  // at half zeroed.
  const auto zeroed_at_half = [](Bytes b, std::size_t count) {
    const std::size_t at = std::string(b.begin(), b.end()).find("moof", b.size() / 2) - 4;
    std::fill_n(b.begin() + std::ptrdiff_t(at), count, 0);
    return b;
  };
  // 16 KiB zeroed at half, or every third 16 KiB from the second on.
  const auto zeroed = [](Bytes b, std::size_t from, std::size_t every) {
    for (std::size_t at = from; at < b.size(); at += every)
      std::fill_n(b.begin() + std::ptrdiff_t(at), std::min<std::size_t>(16384, b.size() - at), 0);
    return b;
  };
  const char kDamagedMiddle[] =
      "The file is damaged in the middle of its stream: *.* s were read, without *.* s of its "
      "music that could not be decoded, beginning at *.* s.";
  const struct {
    const char* name;
    Bytes bytes;
    const char* reason;  // none: a frame lost is too little to tell
    double least;        // the seconds read at the least, of the eight
  } cases[] = {
      {"a fragment a frame, a size zeroed at half.m4a", zeroed_at_half(a_frame, 4), nullptr, 7.9},
      {"a fragment a frame, a header zeroed at half.m4a", zeroed_at_half(a_frame, 16), nullptr, 7.9},
      {"GStreamer's fragments, 16 KiB zeroed at half.m4a",
       zeroed(muxed, muxed.size() / 2, muxed.size()), kDamagedMiddle, 6.3},
      {"GStreamer's fragments, every third 16 KiB zeroed.m4a", zeroed(muxed, 16384, 3 * 16384),
       kDamagedMiddle, 3.2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFile(In(c.name), c.bytes));
    QStringList lengths;
    for (int i = 0; i < 2; ++i) {
      const Outcome length = RunProgram({"-a", In(c.name), "-l"});
      ExpectOutcome(length, c.reason ? 1 : 0, c.reason ? QString(c.reason) : QString(), c.name);
      lengths << length.out.filter("AUDIO_LENGTH=");
      double read = QString(lengths.last()).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
      QRegExp told("([0-9.]+) s were read, without ([0-9.]+) s");
      if (c.reason && told.indexIn(length.out.join('\n')) != -1) read = told.cap(1).toDouble();
      EXPECT_GE(read, c.least) << c.name << ": " << length.out.join('\n').toStdString();
    }
    EXPECT_EQ(lengths.size(), 2) << c.name;
    EXPECT_EQ(lengths.first(), lengths.last()) << c.name;
  }
}

// A range inside the one media data box written twice (a resumed download) or missing: every
// box and sample after it stands that many bytes from where the sizes and tables put it. The
// file is told damaged in the middle, not refused as a format unsupported or read on through
// shifted samples, and reads at about its whole length: the media data is put back in place.
TEST_F(HostileFiles, ARangeWrittenTwiceOrMissingInAnMp4sMediaDataIsPutBackInPlace) {
  const auto run = [](const QStringList& arguments) {
    QProcess tool;
    tool.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return tool.waitForFinished(kToolBoundMs) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
  };
  ASSERT_TRUE(run({"-stream_loop", "3", "-i", In("song.wav"), "-ac", "2", In("eight.wav")}))
      << "ffmpeg (scripts/install-deps.sh)";
  ASSERT_TRUE(run({"-stream_loop", "9", "-i", In("song.wav"), "-ac", "2", In("twenty.wav")}));
  const struct {
    const char* name;
    QStringList options;
  } forms[] = {
      // The movie box last, ffmpeg's default: the media data's size ends where it does not.
      {"AAC, movie last.m4a", {"-i", In("eight.wav"), "-c:a", "aac"}},
      // A voice memo's rate: 4 KiB is a second of it, and its frames open in more ways.
      {"AAC memo, movie last.m4a", {"-i", In("eight.wav"), "-c:a", "aac", "-b:a", "32k"}},
      {"ALAC, movie last.m4a", {"-i", In("eight.wav"), "-c:a", "alac"}},
      {"PCM 24-bit, movie last.mov", {"-i", In("eight.wav"), "-c:a", "pcm_s24le"}},
      // One fragment for all of its packets: its runs' offsets shift as a table's do.
      {"Opus, fragmented.mp4",
       {"-i", In("twenty.wav"), "-c:a", "libopus", "-movflags", "frag_keyframe+empty_moov"}},
  };
  using Bytes = std::vector<char>;
  std::map<QString, Bytes> made;
  std::map<QString, double> whole_seconds;
  for (const auto& form : forms) {
    ASSERT_TRUE(run(form.options + QStringList{In(form.name)})) << form.name;
    made[form.name] = ReadFile(In(form.name));
    const Outcome whole = RunProgram({"-a", In(form.name), "-l"});
    ExpectOutcome(whole, 0, QString(), form.name);
    const QStringList length = whole.out.filter("AUDIO_LENGTH=");
    ASSERT_FALSE(length.isEmpty()) << form.name;
    whole_seconds[form.name] = QString(length.first()).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
  }
  // count bytes before the middle written again after themselves, or count from it missing.
  const auto twice = [&made](const char* form, std::size_t count) {
    Bytes b = made[form];
    const auto half = std::ptrdiff_t(b.size() / 2);
    const Bytes range(b.begin() + half - std::ptrdiff_t(count), b.begin() + half);
    b.insert(b.begin() + half, range.begin(), range.end());
    return b;
  };
  const auto missing = [&made](const char* form, std::size_t count) {
    Bytes b = made[form];
    const auto half = b.begin() + std::ptrdiff_t(b.size() / 2);
    b.erase(half, half + std::ptrdiff_t(count));
    return b;
  };
  const char kDamagedMiddle[] = "The file is damaged in the middle of its stream: *";
  // A range written twice is read once, the file's whole; one missing costs the samples it
  // touched, and those the decoder makes nothing of around them.
  constexpr double kWhole = 0.05;
  constexpr double kTouched = 1.5;
  const struct {
    const char* name;
    const char* form;
    Bytes bytes;
    double within;  // seconds of the undamaged file's length
  } cases[] = {
      {"AAC, movie last, 4 KiB written twice.m4a", "AAC, movie last.m4a", twice("AAC, movie last.m4a", 4096), kWhole},
      {"AAC, movie last, 4 KiB missing.m4a", "AAC, movie last.m4a", missing("AAC, movie last.m4a", 4096), kTouched},
      {"AAC memo, movie last, 4 KiB missing.m4a", "AAC memo, movie last.m4a",
       missing("AAC memo, movie last.m4a", 4096), kTouched},
      {"ALAC, movie last, 4 KiB written twice.m4a", "ALAC, movie last.m4a", twice("ALAC, movie last.m4a", 4096),
       kWhole},
      {"ALAC, movie last, 4 KiB missing.m4a", "ALAC, movie last.m4a", missing("ALAC, movie last.m4a", 4096),
       kTouched},
      {"PCM 24-bit, movie last, 4 KiB written twice.mov", "PCM 24-bit, movie last.mov",
       twice("PCM 24-bit, movie last.mov", 4096), kWhole},
      {"Opus, fragmented, 64 KiB written twice.mp4", "Opus, fragmented.mp4", twice("Opus, fragmented.mp4", 65536),
       kWhole},
      {"Opus, fragmented, 16 KiB missing.mp4", "Opus, fragmented.mp4", missing("Opus, fragmented.mp4", 16384),
       kTouched},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFile(In(c.name), c.bytes));
    const Outcome length = RunProgram({"-a", In(c.name), "-l"});
    ExpectOutcome(length, 1, kDamagedMiddle, c.name);
    const QStringList told = length.out.filter("AUDIO_LENGTH=");
    if (told.isEmpty()) {
      ADD_FAILURE() << c.name << ": no length";
      continue;
    }
    const double read = QString(told.first()).remove("AUDIO_LENGTH=").remove(" ms").toDouble() / 1000;
    EXPECT_NEAR(read, whole_seconds[c.form], c.within) << c.name << ": " << length.out.join('\n').toStdString();
    // The damage is placed where the range lies, at about its share of the file's bytes.
    const std::size_t size = made[c.form].size();
    const std::size_t range_at = c.bytes.size() > size ? size / 2 - (c.bytes.size() - size) : size / 2;
    QRegExp from("beginning at ([0-9.]+) s");
    if (from.indexIn(length.out.join('\n')) == -1) {
      ADD_FAILURE() << c.name << ": no place told";
      continue;
    }
    EXPECT_NEAR(from.cap(1).toDouble(), whole_seconds[c.form] * double(range_at) / double(size), 1.5)
        << c.name << ": " << length.out.join('\n').toStdString();
  }
}
