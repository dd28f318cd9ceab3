// The real program under the system's limits: threads refused, too few open files, writes
// cut short by the file-size limit or a full disk.
#include "HostileFilesFixture.h"
#include "app/outputs/PageEngineFileLimit.h"

using namespace hostilefiles;

namespace {

// The test song as a 44100 Hz AIFF, which only the platform decoder reads.
std::vector<char> SongAiff() {
  const std::vector<char> wav = SongWav();
  const uint32_t frames = uint32_t(wav.size() - 44) / 2;
  std::vector<char> aiff = MonoAiffHeader(frames, 0x400E, 0xAC44000000000000ull);
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) aiff.insert(aiff.end(), {wav[i + 1], wav[i]});
  return aiff;
}

}  // namespace

// A limit on the user's processes counts every thread of the user's (so the program runs as a
// user of its own, which the limit binds, as it binds no root). Under a limit of 1 no thread at
// all can be made; under the others the program makes as many as it is let: each run ends, with
// a score or with the message, never waiting for a thread that was not made. The platform
// decoder's helper is a process of the same user's: refused, or its own threads refused, it is
// the same message, not a missing decoder or a file it cannot read.
TEST_F(HostileFiles, AThreadTheSystemRefusesEndsTheRunWithItsMessage) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the race checker's runtime starts a thread of its own, which the limit refuses";
#endif
  const char kNoThread[] = "Partivox could not start a thread it needs: *";
  ASSERT_TRUE(WriteFile(In("song.aif"), SongAiff()));
  if (geteuid() == 0) RunAsNobody();
  const std::pair<const char*, const char*> roads[] = {{"1", "song.wav"}, {"4", "song.wav"}, {"1", "song.aif"}};
  for (const auto& [threads, input] : roads) {
    for (rlim_t processes = 1; processes <= 8; ++processes) {
      const std::string name = std::string(input) + ", -z " + threads + ", " + std::to_string(processes) + " processes";
      SCOPED_TRACE(name);
      child_limits_ = {{RLIMIT_NPROC, processes}};
      QFile::remove(Out("t.xml"));
      const Outcome r = RunProgram({"-a", In(input), "-x", Out("t.xml"), "-z", threads});
      ASSERT_TRUE(r.finished) << "the program hangs: " << r.hang.toStdString();
      if (processes == 1 || r.exit_code != 0) {
        ExpectOutcome(r, 1, kNoThread, name.c_str());
        EXPECT_FALSE(QFile::exists(Out("t.xml")));
      } else {
        ExpectOutcome(r, 0, QString(), name.c_str());
        EXPECT_TRUE(QFile::exists(Out("t.xml")));
      }
    }
  }
}

// Too few open files for the run (GLib would end the process when a thread's event loop found
// no descriptor for its wake-up): said before the run starts, or before the platform decoder's
// helper starts, from what the run needs (one descriptor more for each worker thread, beside
// those it was started with); a limit that suffices gives the score. Whichever check refuses
// first, the figure it names lets the run through.
TEST_F(HostileFiles, AnOpenFileLimitTooLowForTheRunIsSaid) {
  ASSERT_TRUE(WriteFile(In("song.aif"), SongAiff()));
  struct Case {
    rlim_t files;
    const char* threads;
    const char* input;
    int left_open;  // descriptors beyond the standard three the program is started with
    bool refused;
    bool pdf = false;  // a PDF as well, which the page engine writes
  };
  const Case cases[] = {
      {8, "1", "song.wav", 0, true},  // before the start opens anything
      // Named there for the threads and the PDF of the command line, before any run check.
      {8, "15", "song.wav", 0, true},
      {8, "1", "song.wav", 0, true, true},
      {13, "1", "song.wav", 0, false},  // our own decoder: no room for the platform's
      {20, "1", "song.wav", 0, false},
      {20, "15", "song.wav", 0, true},  // the start passes, the run's own check refuses
      {26, "15", "song.wav", 0, true},
      {17, "1", "song.wav", 5, true},  // what the program was started with counts too
      {18, "1", "song.wav", 5, false},
      {20, "1", "song.aif", 0, true},  // refused only once the platform decoder is needed
      {32, "1", "song.wav", 0, false},
      {48, "15", "song.wav", 0, false},
  };
  const QRegExp too_low(
      "Partivox needs to hold (\\d+) files open at once for this, and the system "
      "allows it (\\d+)\\. Raise the limit on open files \\(ulimit -n\\) to \\1 or more\\.");
  auto run = [&](const Case& c, rlim_t files) {
    child_limits_ = {{RLIMIT_NOFILE, files}};
    child_open_files_ = c.left_open;
    QFile::remove(Out("f.xml"));
    QFile::remove(Out("f.pdf"));
    QStringList args{"-a", In(c.input), "-x", Out("f.xml"), "-z", c.threads};
    if (c.pdf) args << "-p" << Out("f.pdf");
    return RunProgram(args);
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.files) + " files, -z " + c.threads + ", " + c.input +
                             ", " + std::to_string(c.left_open) + " left open" + (c.pdf ? ", -p" : "");
    SCOPED_TRACE(name);
    const Outcome r = run(c, c.files);
    ExpectOutcome(r, c.refused ? 1 : 0,
                  c.refused ? "Partivox needs to hold * files open at once*" : "", name.c_str());
    EXPECT_EQ(QFile::exists(Out("f.xml")), !c.refused);
    if (!c.refused) continue;
    int named = 0;
    for (const QString& line : r.out) {
      if (too_low.exactMatch(line) && too_low.cap(2).toULong() == c.files)
        named = too_low.cap(1).toInt();
    }
    ASSERT_GT(named, int(c.files)) << r.out.join('\n').toStdString();
    const Outcome again = run(c, rlim_t(named));
    ExpectOutcome(again, 0, "",
                  (name + ", then at the " + std::to_string(named) + " files named").c_str());
    EXPECT_TRUE(QFile::exists(Out("f.xml")));
    EXPECT_EQ(QFile::exists(Out("f.pdf")), c.pdf);
  }
}

TEST_F(HostileFiles, AFailedWriteKeepsTheOldOutputs) {
  const std::vector<char> old_xml(3000, 'x'), old_mid(3000, 'm');
  ASSERT_TRUE(WriteFile(Out("g.xml"), old_xml));
  ASSERT_TRUE(WriteFile(Out("g.mid"), old_mid));
  // Under a 40-byte file-size limit every write is cut short, as on a full disk.
  const Outcome r = RunProgram({"-a", In("song.wav"), "-x", Out("g.xml"), "-m", Out("g.mid")}, 40);
  ExpectOutcome(r, 1, kNotWritten, "file-size limit");
  EXPECT_EQ(ReadFile(Out("g.xml")), old_xml);
  EXPECT_EQ(ReadFile(Out("g.mid")), old_mid);
}

// A PDF export to a full disk (a 64 KB file system of its own, in a mount namespace of the
// run's own, filled to 40 KB) fails with its message and leaves no partial download behind.
TEST_F(HostileFiles, APdfExportToAFullDiskLeavesNoPartialFile) {
  const QString disk = Out("full");
  ASSERT_TRUE(QDir().mkpath(disk));
  const std::vector<std::string> on_full_disk = {
      "/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
      "disk=$1; shift; mount -t tmpfs -o size=64k tmpfs \"$disk\" && "
      "head -c 40960 /dev/zero > \"$disk/fill\" || exit 90; "
      "\"$@\"; code=$?; ls -A \"$disk\"; exit $code",
      "sh", disk.toStdString()};
  const Outcome r = RunProgram({"-a", In("song.wav"), "-p", disk + "/g.pdf"}, 0, kHangSeconds, on_full_disk);
  if (r.exit_code == 90 || r.out.isEmpty())
    GTEST_SKIP() << "no file system of its own can be mounted here";
  ExpectOutcome(r, 1, kNotWritten, "PDF to a full disk");
  EXPECT_TRUE(r.out.contains("fill")) << r.out.join('\n').toStdString();
  EXPECT_FALSE(r.out.contains("g.pdf.download")) << r.out.join('\n').toStdString();
  EXPECT_FALSE(r.out.contains("g.pdf"));
}

// Under a file-size limit a write past it fails as on a full disk: said with its path, exit 1,
// and the outputs that fit are written all the same, though the spectrogram is written first:
// the limit's signal is ignored, so that write fails like any other instead of ending the
// program with nothing said.
TEST_F(HostileFiles, WritesPastTheFileSizeLimitFailAndTheOthersAreWritten) {
  const long limit = 100 * 1024;  // above the score and the MIDI file, a fifth of the CSV
  const Outcome r =
      RunProgram({"-a", In("song.wav"), "-c", Out("s.csv"), "-x", Out("s.xml"), "-m", Out("s.mid")}, limit);
  ExpectOutcome(r, 1, kNotWritten, "ulimit -f 100");
  EXPECT_TRUE(r.out.contains("The file could not be written: " + Out("s.csv"))) << r.out.join('\n').toStdString();
  for (const char* written : {"s.xml", "s.mid"}) {
    EXPECT_GT(QFileInfo(Out(written)).size(), 0) << written;
    EXPECT_LE(QFileInfo(Out(written)).size(), limit) << written;
  }
  EXPECT_EQ(QDir(Out("")).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"s.mid", "s.xml"}));
}

// A PDF under a file-size limit too low for it ends at once with the PDF's own name, never an
// internal file's: below what the page engine's shared memory takes, the page waited for the
// render's time limit, and below the score's size its temporary copy was named. A limit that
// leaves room gives the PDF. A run that waits for the page's time limit (60 s) lasts at least
// that long, while the refusal below what the page engine takes comes before any render: that
// is how "at once" is told, and the run's own bound is only a hang's.
TEST_F(HostileFiles, APdfPastTheFileSizeLimitIsSaidAtOnceWithItsName) {
  constexpr qint64 kPageTimeLimitMs = 60000;
  // 3000 sixteenth notes: a score of over a megabyte.
  std::string track;
  for (int i = 0; i < 3000; ++i) {
    const char key = char(48 + (i * 7) % 36);
    track += std::string("\x00\x90", 2) + key + "\x50" + std::string("\x3C\x80", 2) + key + '\0';
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string midi("MThd\0\0\0\x06\0\0\0\x01\0\xF0MTrk", 18);
  for (int shift : {24, 16, 8, 0}) midi += char((track.size() >> shift) & 0xFF);
  midi += track;
  ASSERT_TRUE(WriteFile(In("many.mid"), std::vector<char>(midi.begin(), midi.end())));
  struct Case {
    long limit;
    const char* input;
    bool written;
  };
  const Case cases[] = {{1024, "song.wav", false},      {4096, "song.wav", false},
                        {8192, "song.wav", false},      {32 * 1024, "song.wav", false},
                        {64 * 1024, "song.wav", false}, {256 * 1024, "song.wav", false},
                        {600 * 1024, "many.mid", false}, {4L << 20, "song.wav", true}};
  const QString not_written = "The file could not be written: ";
  for (const Case& c : cases) {
    const std::string name = std::string(c.input) + ", ulimit -f of " + std::to_string(c.limit) + " bytes";
    SCOPED_TRACE(name);
    QFile::remove(Out("p.pdf"));
    const Outcome r = RunProgram({"-a", In(c.input), "-z", "2", "-p", Out("p.pdf")}, c.limit);
    ExpectOutcome(r, c.written ? 0 : 1, c.written ? QString() : not_written + Out("p.pdf"), name.c_str());
    EXPECT_EQ(r.out.filter(not_written).size(), c.written ? 0 : 1) << r.out.join('\n').toStdString();
    EXPECT_EQ(QFile::exists(Out("p.pdf")), c.written);
    if (c.limit < long(kPageEngineFileBytes)) {
      EXPECT_LT(r.elapsed_ms, kPageTimeLimitMs) << "waited for the page's time limit";
    }
  }
}
