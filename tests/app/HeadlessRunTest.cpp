// The real program run headless, as a script runs it: each case gets its own home, data,
// config, cache and temporary folders, no runtime folder, no display and no platform named,
// and is judged by its exit code, exactly the lines it prints on standard output, the
// outputs it leaves and the temporary folder it must leave empty.
#include "HeadlessRunFixture.h"

using namespace headlessrun;

namespace {

struct Case {
  const char* name;
  QStringList args;
  int exit_code;
  QStringList out;
  QStringList written;  // the files that must be in {out} afterwards, and no others
  Setting setting = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const QString kExample =
    "No source file given. Example: partivox -a song.wav -x score.xml (partivox --help lists every option)";

std::vector<Case> Cases() {
  const QString wav_decoder = "Using internal audio decoder";
  const QString os_decoder = "Using OS audio libs";
  return {
      // Inputs that cannot be transcribed: the reason, exit 1 and nothing written.
      {"text file", {"-a", "{in}/notes.txt", "-x", "{out}/o.xml"}, 1, {os_decoder, kUnsupported}, {}},
      {"folder", {"-a", "{in}/some_folder", "-x", "{out}/o.xml"}, 1,
       {"This is a folder, not a file: {in}/some_folder"}, {}},
      // A score is known by its content, whatever its name, and is not transcribed.
      {"MusicXML score", {"-a", "{in}/score.xml", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"MusicXML score of another ending", {"-a", "{in}/score.musicxml", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"MusicXML score under an audio name", {"-a", "{in}/score.mp3", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"MusicXML score without a name", {"-a", "{in}/score", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      {"compressed MusicXML score", {"-a", "{in}/score.mxl", "-x", "{out}/o.xml"}, 1, {kScore}, {}},
      // Our WAV reader's verdict is final: the platform decoder is not tried on such a header.
      {"sample rate 0", {"-a", "{in}/rate0.wav", "-x", "{out}/o.xml"}, 1, {kBadRate}, {}},
      {"missing file", {"-a", "{in}/missing.wav", "-x", "{out}/o.xml"}, 1,
       {"Warning: could not find input file {in}/missing.wav", kMissing}, {}},
      {"MIDI without header", {"-a", "{in}/noheader.mid", "-x", "{out}/o.xml"}, 1,
       {"The file could not be read. {in}/noheader.mid: no Standard MIDI File header"}, {}},
      {"MIDI cut off", {"-a", "{in}/cut.mid", "-x", "{out}/o.xml"}, 1,
       {"The file could not be read. {in}/cut.mid: track 1 is cut off"}, {}},
      {"MIDI missing", {"-a", "{in}/missing.mid", "-x", "{out}/o.xml"}, 1,
       {"Warning: could not find input file {in}/missing.mid",
        "The file could not be read. cannot open {in}/missing.mid"},
       {}},
      {"garbage project", {"-a", "{in}/garbage.pvxd", "-x", "{out}/o.xml"}, 1, {kDamagedProject}, {}},
      {"empty project", {"-a", "{in}/empty.pvxd", "-x", "{out}/o.xml"}, 1, {kDamagedProject}, {}},
      // The audio length, and the reason before -1 when there is none.
      {"length", {"-a", "{in}/song.wav", "-l"}, 0, {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {}},
      {"length of an RF64 WAV", {"-a", "{in}/long form.wav", "-l"}, 0,
       {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {}},
      {"length of a text file", {"-a", "{in}/notes.txt", "-l"}, 1,
       {os_decoder, kUnsupported, "AUDIO_LENGTH=-1 ms"}, {}},
      {"length of a missing file", {"-a", "{in}/missing.wav", "-l"}, 1,
       {"Warning: could not find input file {in}/missing.wav", kMissing, "AUDIO_LENGTH=-1 ms"}, {}},
      // The length takes no song's memory: under a limit that would refuse a transcription.
      {"length under a tight address-space limit", {"-a", "{in}/song.wav", "-l"}, 0,
       {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {}, {{}, {}, {}, 480 * 1024 * 1024}},
      // MIDI input takes its own road and prints nothing.
      {"MIDI", {"-a", "{in}/tune.mid", "-x", "{out}/o.xml"}, 0, {}, {"o.xml"}},
      // Refused command lines: the reason and exit 2, before any work.
      {"lowest key 0", {"-a", "{in}/song.wav", "-j", "0", "-x", "{out}/o.xml"}, 2, {kRangeError}, {}},
      {"highest key 89", {"-a", "{in}/song.wav", "-k", "89", "-x", "{out}/o.xml"}, 2, {kRangeError}, {}},
      {"lowest key not a number", {"-a", "{in}/song.wav", "-j", "abc", "-x", "{out}/o.xml"}, 2,
       {kRangeError}, {}},
      {"range under an octave", {"-a", "{in}/song.wav", "-j", "1", "-k", "11", "-x", "{out}/o.xml"}, 2,
       {"Error: the lowest and highest notes cannot be less than an octave apart."}, {}},
      {"threads not a number", {"-a", "{in}/song.wav", "-z", "abc", "-x", "{out}/o.xml"}, 2,
       {"Error: the number of threads (-z) must be a whole number of 1 or more, not \"abc\"."}, {}},
      {"threads 0", {"-a", "{in}/song.wav", "-z", "0", "-x", "{out}/o.xml"}, 2,
       {"Error: the number of threads (-z) must be a whole number of 1 or more, not \"0\"."}, {}},
      {"headless without source", {"-a"}, 2, {kExample}, {}},
      {"unknown option", {"--bogus"}, 2,
       {"Error: Unknown option 'bogus'. (partivox --help lists every option)"}, {}},
      {"value missing", {"-a", "{in}/song.wav", "-x"}, 2,
       {"Error: Missing value after '-x'. (partivox --help lists every option)"}, {}},
      {"no arguments", {}, 0, {kExample}, {}},
      {"version", {"--version"}, 0, {"Partivox 4.16.0"}, {}},
      // A display that is not there never matters.
      {"stale display, length", {"-a", "{in}/song.wav", "-l"}, 0, {wav_decoder, "AUDIO_LENGTH=2000 ms"}, {},
       {":97", {}}},
      {"stale display, refused", {"-a", "{in}/song.wav", "-k", "89"}, 2, {kRangeError}, {}, {":97", {}}},
      // Times that do not fit: one line says what was done instead.
      {"start past the end", {"-a", "{in}/song.wav", "-s", "10000", "-x", "{out}/o.xml"}, 0,
       {wav_decoder,
        "Note: the requested range 10000 ms to the end does not fit the audio (2000 ms long); 0 ms to "
        "2000 ms was processed instead."},
       {"o.xml"}},
      {"end past the end", {"-a", "{in}/song.wav", "-s", "500", "-e", "9000", "-x", "{out}/o.xml"}, 0,
       {wav_decoder,
        "Note: the requested range 500 ms to 9000 ms does not fit the audio (2000 ms long); 500 ms to "
        "2000 ms was processed instead."},
       {"o.xml"}},
      {"start before the start", {"-a", "{in}/song.wav", "-s", "-1000", "-e", "1500", "-x", "{out}/o.xml"}, 0,
       {wav_decoder,
        "Note: the requested range -1000 ms to 1500 ms does not fit the audio (2000 ms long); 0 ms to "
        "1500 ms was processed instead."},
       {"o.xml"}},
      {"range inside", {"-a", "{in}/song.wav", "-s", "500", "-e", "1500", "-x", "{out}/o.xml"}, 0,
       {wav_decoder}, {"o.xml"}},
      // More threads than the machine has cores: as many as it has.
      {"threads beyond the cores", {"-a", "{in}/song.wav", "-z", "2147483647", "-x", "{out}/o.xml"}, 0,
       {wav_decoder}, {"o.xml"}},
      // Without usable language files every text is still English; a broken file is named once.
      {"no language files", {"-a", "{in}/notes.txt", "-x", "{out}/o.xml"}, 1,
       {"Could not find language English in {bin}/languages", os_decoder, kUnsupported}, {}, {{}, "missing"}},
      // The platform decoder's crash ends its helper, not the program.
      {"platform decoder crashes", {"-a", "{in}/crash.m4a", "-x", "{out}/o.xml"}, 1,
       {"Could not find language English in {bin}/languages", os_decoder, kUnsupported}, {},
       {{}, {}, "decode_stand_in"}},
      {"broken language file", {"-a", "{in}/garbage.pvxd", "-x", "{out}/o.xml"}, 1,
       {"Error loading language file \"English\": [json.exception.parse_error*", kDamagedProject}, {},
       {{}, "broken"}},
      // A matrix library without its buffer pool's functions: the products then take no turns.
      {"matrix library without its pool", {"-a", "{in}/song.wav", "-x", "{out}/o.xml"}, 0, {wav_decoder},
       {"o.xml"}, {{}, {}, {}, 0, 0, "blas_stand_in"}},
      {"matrix library without its pool, data limit", {"-a", "{in}/song.wav", "-z", "2", "-x", "{out}/o.xml"},
       0, {wav_decoder}, {"o.xml"}, {{}, {}, {}, 0, rlim_t(1) << 31, "blas_stand_in"}},
  };
}

class HeadlessCase : public HeadlessRun, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(HeadlessCase, ExitCodeLinesAndOutputs) {
  const Case& c = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (c.setting.address_space != 0 || c.setting.data_segment != 0)
    GTEST_SKIP() << "a sanitizer's shadow memory is a mapping far larger than any such limit";
#endif
  const Result r = RunProgram(c.args, c.setting);
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err.toStdString();
  QStringList expected;
  for (const QString& line : c.out) expected << Expand(line);
  ExpectLines(r.out, expected);
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), c.written);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HeadlessCase, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The audio length asked for without -a ends the same way whether a window could show or
// not: a file that gives no length is a failure either way.
TEST_F(HeadlessRun, TheAudioLengthEndsAlikeWithOrWithoutADisplay) {
  struct Row {
    const char* input;
    int exit_code;
    const char* length;
  };
  // The window's start-up chores stay away from the network.
  QSettings ini(TestHome::PreferencesFileOf(root_.path() + "/home"), QSettings::IniFormat);
  ini.setValue("check_for_updates_on_open", false);
  ini.setValue("send_usage_information", false);
  ini.sync();
  const Row rows[] = {{"{in}/song.wav", 0, "AUDIO_LENGTH=2000 ms"},
                      {"{in}/notes.txt", 1, "AUDIO_LENGTH=-1 ms"},
                      {"{in}/missing.wav", 1, "AUDIO_LENGTH=-1 ms"}};
  for (const Row& row : rows) {
    for (const char* platform : {"", "offscreen"}) {
      SCOPED_TRACE(std::string(row.input) + (*platform ? " with a window's platform" : " without a display"));
      Setting setting;
      setting.platform = platform;
      const Result r = RunProgram({row.input, "-l"}, setting);
      ExpectCleanRun(r);
      EXPECT_EQ(r.exit_code, row.exit_code) << r.out.join('\n').toStdString();
      EXPECT_TRUE(r.out.contains(row.length)) << r.out.join('\n').toStdString();
    }
  }
}

TEST_F(HeadlessRun, EmptyNameFailsAtOnce) {
  // The platform decoder would wait ten seconds for a file that is not there: the empty name
  // ends about as soon as a missing file's name does (both pay the program's start-up, which
  // a slow build or a busy machine makes long).
  const Result missing = RunProgram({"-a", "{in}/missing.wav", "-x", "{out}/o.xml"});
  const Result r = RunProgram({"-a", "", "-x", "{out}/o.xml"});
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, 1);
  ExpectLines(r.out, {"Warning: could not find input file ", kMissing});
  EXPECT_LT(r.elapsed_ms, missing.elapsed_ms + 6000) << "a missing file's name took " << missing.elapsed_ms << " ms";
}

TEST_F(HeadlessRun, RecordingGivesEveryOutputAndItsProjectTheSameScore) {
  const Result r = RunProgram({"-a", "{in}/song.wav", "-x", "{out}/o.xml", "-m", "{out}/o.mid", "-d",
                               "{out}/o.pvxd", "-c", "{out}/o.csv"});
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  ExpectLines(r.out, {"Using internal audio decoder"});
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), (QStringList{"o.csv", "o.mid", "o.pvxd", "o.xml"}));
  const testxml::SchemaCheck check = testxml::ValidateMusicXmlFile(Out() + "/o.xml");
  EXPECT_TRUE(check.valid) << check.messages.toStdString();
  EXPECT_TRUE(ReadFile(Out() + "/o.mid").size() > 14u);
  EXPECT_TRUE(ReadFile(Out() + "/o.csv").size() > 0u);

  const Result reopened = RunProgram({"-a", "{out}/o.pvxd", "-x", "{out}/again.xml"});
  ExpectCleanRun(reopened);
  EXPECT_EQ(reopened.exit_code, 0);
  ExpectLines(reopened.out, {});
  const std::vector<char> first = ReadFile(Out() + "/o.xml");
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == ReadFile(Out() + "/again.xml")) << "the reopened project wrote another score";
}

// The PDF is laid out by the sheet-music page without a display and lands as a real A4 score;
// a folder that cannot take it is reported. Both leave the temporary folder empty.
TEST_F(HeadlessRun, PdfOutputIsAnA4ScoreAndAnUnwritablePathIsReported) {
  const Result r = RunProgram({"-a", "{in}/song.wav", "-p", "{out}/song.pdf"});
  ExpectCleanRun(r);
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  ExpectLines(r.out, {"Using internal audio decoder"});
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), QStringList{"song.pdf"});
  const std::vector<char> pdf = ReadFile(Out() + "/song.pdf");
  ASSERT_GT(pdf.size(), 1000u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
  QProcess info;
  info.start("pdfinfo", {Out() + "/song.pdf"});
  ASSERT_TRUE(info.waitForStarted()) << "pdfinfo is missing (package poppler-utils)";
  info.waitForFinished(testtime::Ms(30000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("(A4)"));

  QFile blocker(Out() + "/not_a_folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const Result refused = RunProgram({"-a", "{in}/song.wav", "-p", "{out}/not_a_folder/song.pdf"});
  ExpectCleanRun(refused);
  // Told before the run: no folder can be made where a file stands.
  EXPECT_EQ(refused.exit_code, 2);
  ExpectLines(refused.out, {"Error: the output " + Out() + "/not_a_folder/song.pdf cannot be made: " + Out() +
                            "/not_a_folder is a file, not a folder."});
}

TEST_F(HeadlessRun, ProjectsOfTheLastVersionOpenWithANoticeAndIgnoreTimes) {
  MakeProjects();
  const Result old = RunProgram({"-a", "{in}/old.pvxd", "-x", "{out}/old.xml"});
  ExpectCleanRun(old);
  EXPECT_EQ(old.exit_code, 0);  // a notice is not a failure
  ExpectLines(old.out, {kOlderProject});

  const Result timed = RunProgram({"-a", "{in}/song.pvxd", "-s", "500", "-e", "1000", "-x", "{out}/timed.xml"});
  ExpectCleanRun(timed);
  EXPECT_EQ(timed.exit_code, 0);
  ExpectLines(timed.out,
              {"Note: start and end times apply to recordings only; the whole project was processed."});
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files), (QStringList{"old.xml", "timed.xml"}));
}

TEST_F(HeadlessRun, AiffM4aAndWmaFromOtherToolsAreTranscribed) {
  using Format = std::pair<QString, QStringList>;
  for (const auto& [name, codec] : {Format{"piece.aiff", {}}, Format{"song.m4a", {"-c:a", "aac"}},
                                    Format{"song.wma", {"-c:a", "wmav2"}}}) {
    SCOPED_TRACE(name.toStdString());
    Converted(name, codec);
    const QString score = "{out}/" + name + ".xml";
    const Result r = RunProgram({"-a", "{in}/" + name, "-x", score});
    ExpectCleanRun(r);
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    ExpectLines(r.out, {"Using OS audio libs"});
    const testxml::SchemaCheck check = testxml::ValidateMusicXmlFile(Expand(score));
    EXPECT_TRUE(check.valid) << check.messages.toStdString();
  }
}

// A video with sound, the form of a downloaded performance: its sound is read whole, with
// nothing said, whatever its picture's codec, and so is sound with a picture track. The
// platform decoder's pipeline would decode the picture too and try the system's video outputs
// for it, which crashed, or would open a window: here it is given a display server's socket
// that answers nothing, to which nothing may connect, and no process may stay behind.
TEST_F(HeadlessRun, TheSoundOfAVideoIsReadWholeAndNoVideoOutputIsMade) {
  Setting setting;
  setting.platform = "offscreen";
  setting.wayland = "wayland-video";
  const QString socket_path = root_.path() + "/runtime/" + setting.wayland;
  struct Socket {
    int fd;
    ~Socket() {
      if (fd >= 0) ::close(fd);
    }
  } const display{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
  ASSERT_GE(display.fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(socket_path);
  ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
  std::copy(name.begin(), name.end(), address.sun_path);
  ASSERT_EQ(::bind(display.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(display.fd, 8), 0);
  const auto connections = [&display] {
    int count = 0;
    for (int peer; (peer = ::accept(display.fd, nullptr, nullptr)) >= 0; ++count) ::close(peer);
    return count;
  };

  struct Row {
    const char* name;
    QStringList codecs;
  };
  const QStringList h264_aac{"-c:v", "libx264", "-c:a", "aac"};
  const Row rows[] = {
      {"h264 aac.mp4", h264_aac},
      {"h264 aac, faststart.mp4", h264_aac + QStringList{"-movflags", "+faststart"}},
      {"h264 aac.mov", h264_aac},
      {"h264 aac.mkv", h264_aac},
      {"vp8 vorbis.webm", {"-c:v", "libvpx", "-c:a", "libvorbis"}},
      {"vp9 opus.webm", {"-c:v", "libvpx-vp9", "-c:a", "libopus"}},
      // Sound with a cover picture, which ffmpeg writes into Matroska as a track of one frame.
      {"opus, cover picture.mka",
       {"-map", "1:a", "-map", "0:v", "-frames:v", "1", "-c:v", "mjpeg", "-disposition:v",
        "attached_pic", "-c:a", "libopus"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = In() + "/" + row.name;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", QStringList{"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi",
                                       "-i", "sine=frequency=440:sample_rate=44100:duration=3"} +
                               row.codecs + QStringList{path});
    ASSERT_TRUE(ffmpeg.waitForStarted()) << "ffmpeg could not be started (package ffmpeg)";
    ASSERT_TRUE(ffmpeg.waitForFinished(testtime::Ms(60000)));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();

    const Result r = RunProgram({"-a", path, "-l"}, setting);
    ExpectCleanRun(r);
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    ExpectLines(r.out, {"Using OS audio libs", "AUDIO_LENGTH=*"});
    const QString length = r.out.value(1).section('=', 1).section(' ', 0, 0);
    EXPECT_NEAR(length.toInt(), 3000, 100) << r.out.join('\n').toStdString();
    EXPECT_EQ(connections(), 0) << "a video output connected to the display";
    // Whatever the run started has gone with it.
    const QStringList left = ProcessesNaming(path);
    EXPECT_TRUE(left.isEmpty()) << "still running: " << left.join(' ').toStdString();
  }
}

// Ctrl+C or SIGTERM ends a run at once, as the signal would, and the folders the run made
// in the temporary folder go with it.
TEST_F(HeadlessRun, ARunEndedByASignalLeavesNothingInTheTemporaryFolder) {
  // Two minutes of the arpeggio: still being transcribed when the signal comes.
  std::vector<std::int16_t> song;
  const std::vector<std::int16_t> arpeggio = Arpeggio();
  while (song.size() < std::size_t(120 * kRate)) song.insert(song.end(), arpeggio.begin(), arpeggio.end());
  ASSERT_TRUE(WriteFile(In() + "/long.wav", Wav(kRate, song)));
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment({}));
    process.start(Program({}), {"-a", In() + "/long.wav", "-x", Out() + "/o.xml"});
    ASSERT_TRUE(process.waitForStarted());
    // Its folders are made before the audio is decoded.
    QByteArray printed;
    while (!printed.contains("Using internal audio decoder") && process.waitForReadyRead(testtime::Ms(30000))) {
      printed += process.readAllStandardOutput();
    }
    ASSERT_TRUE(printed.contains("Using internal audio decoder")) << printed.toStdString();
    ASSERT_EQ(::kill(pid_t(process.processId()), signal_number), 0);
    ASSERT_TRUE(process.waitForFinished(testtime::Ms(30000)));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "ended by itself before the signal";
    const QStringList left = LeftInTemp();
    EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(Out() + "/o.xml"));
  }
}


TEST_F(HeadlessRun, HelpNeedsNoDisplay) {
  for (const QString& display : {QString(), QString(":97")}) {
    SCOPED_TRACE(display.toStdString());
    const Result help = RunProgram({"--help"}, {display, {}});
    ExpectCleanRun(help);
    EXPECT_EQ(help.exit_code, 0) << help.err.toStdString();
    const QString text = help.out.join('\n');
    EXPECT_TRUE(text.startsWith("Usage: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Partivox command line"));
    EXPECT_TRUE(text.contains("Save a Partivox data file")) << text.toStdString();
    EXPECT_LT(text.indexOf("--musicxml <musicXML full filename>"),
              text.indexOf("--threads <Number of threads to use>"));
  }
}

// Our decoder's reason for failing on a file it leaves to the platform decoder reaches standard
// error where that one refuses the file too, and only there: a file the platform reads whole
// is no failure of the user's.
TEST_F(HeadlessRun, OurDecodersFailureIsWrittenWhereTheFileIsRefused) {
  std::vector<char> noise(64 * 1024);
  std::uint32_t x = 1987;
  for (char& b : noise) b = char((x = x * 1664525u + 1013904223u) >> 24);
  ASSERT_TRUE(WriteFile(In() + "/noise.mp3", noise));
  const QString m4a = In() + "/an m4a named.mp3";
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac", "-f", "mp4", m4a});
  ASSERT_TRUE(ffmpeg.waitForStarted()) << "ffmpeg could not be started (package ffmpeg)";
  ASSERT_TRUE(ffmpeg.waitForFinished(testtime::Ms(60000)));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
  struct Row {
    QString path;
    int exit_code;
    bool told;
  };
  for (const Row& row : {Row{In() + "/noise.mp3", 1, true}, Row{m4a, 0, false}}) {
    SCOPED_TRACE(row.path.toStdString());
    const Result r = RunProgram({"-a", row.path, "-l"});
    ExpectCleanRun(r);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err.toStdString();
    EXPECT_EQ(r.err.contains("Cannot decode " + row.path + ": MP3: "), row.told) << r.err.toStdString();
  }
}
