/*
 * Builds small audio and project files byte by byte, runs the program on them in a child process,
 * and judges how that run ended. A run gathers exit code, signal, output lines, time and peak
 * memory into an Outcome, which ExpectOutcome checks against what the case expects. MeasureCase
 * joins these steps: bytes to a file, a run on that file, then the check. RunAsNobody changes the
 * state that later runs read, so it has to come before the runs it is meant for.
 */
#include "HostileFilesFixture.h"

#include "HostileFilesEncoders.h"

namespace hostilefiles {

// Writes v in place, low byte first, so b must already reach at + bytes; bytes is at most 4, the
// width of v. Put(b, 4, 0x1234, 2) stores 0x34 at 4 and 0x12 at 5.
void Put(std::vector<char>& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Returns the header alone, with sizes that already count frames 16-bit samples; the caller
// supplies the samples. The rate is given as the two parts of an 80-bit float: 44100 Hz is
// exponent 0x400E with mantissa 0xAC44000000000000.
std::vector<char> MonoAiffHeader(uint32_t frames, uint16_t exponent, uint64_t mantissa) {
  std::vector<char> aiff;
  longheaders::PutText(aiff, "FORM");
  // After the size field come 4 bytes of form type, 26 of COMM (8 + 18), 16 of SSND before its
  // samples, then the samples.
  longheaders::PutBe(aiff, 4 + 26 + 16 + frames * 2, 4);
  longheaders::PutText(aiff, "AIFFCOMM");
  longheaders::PutBe(aiff, 18, 4);
  longheaders::PutBe(aiff, 1, 2);
  longheaders::PutBe(aiff, frames, 4);
  longheaders::PutBe(aiff, 16, 2);
  longheaders::PutBe(aiff, exponent, 2);
  longheaders::PutBe(aiff, mantissa, 8);
  longheaders::PutText(aiff, "SSND");
  longheaders::PutBe(aiff, 8 + frames * 2, 4);
  longheaders::PutBe(aiff, 0, 8);
  return aiff;
}

std::vector<char> SongWav() {
  const int frames = 2 * kRate;
  std::vector<char> out(44 + size_t(frames) * 2);
  std::memcpy(out.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  Put(out, 4, uint32_t(out.size() - 8), 4);
  Put(out, 16, 16, 4);
  Put(out, 20, 1, 2);
  Put(out, 22, 1, 2);
  Put(out, 24, kRate, 4);
  Put(out, 28, kRate * 2, 4);
  Put(out, 32, 2, 2);
  Put(out, 34, 16, 2);
  std::memcpy(out.data() + 36, "data", 4);
  Put(out, 40, uint32_t(frames * 2), 4);
  const double keys[] = {60, 64, 67, 72};
  // Four notes of half a second each, with t starting again at 0 for each, so every note has its
  // own attack and decay. kRate must be even, or the last frames would index past the four keys.
  for (int i = 0; i < frames; ++i) {
    const double t = double(i % (kRate / 2)) / kRate;
    const double hz = 440.0 * std::pow(2.0, (keys[i / (kRate / 2)] - 69) / 12.0);
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += std::sin(2 * M_PI * hz * h * t) / h;
    // The four harmonics add up to at most 1 + 1/2 + 1/3 + 1/4, about 2.08, so the peak stays
    // under 18,750 and fits 16 bits. A louder factor has to keep below 32,767.
    Put(out, 44 + size_t(i) * 2, uint32_t(int16_t(9000 * v * std::exp(-6 * t))) & 0xFFFF, 2);
  }
  return out;
}

std::vector<char> OneNoteMidi(uint32_t ticks, int ticks_per_quarter) {
  std::string delta;
  // The delta time takes four bytes whatever its value, which leaves 28 bits for ticks. 480
  // becomes 80 80 83 60 in hex: 3 * 128 + 96, with the top bit set on all but the last byte.
  for (int shift = 21; shift > 0; shift -= 7) delta += char(0x80 | ((ticks >> shift) & 0x7F));
  delta += char(ticks & 0x7F);
  // The explicit lengths keep the zero bytes, at which a plain literal would be cut short.
  const std::string track = std::string("\x00\x90\x3C\x50", 4) + delta +
                            std::string("\x80\x3C\x00", 3) + std::string("\x00\xFF\x2F\x00", 4);
  std::string file("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x78MTrk", 18);
  // This is the low byte of the division field and the high byte stays 0, so ticks_per_quarter
  // must fit in one byte.
  file[13] = char(ticks_per_quarter);
  for (int shift : {24, 16, 8, 0}) file += char((track.size() >> shift) & 0xFF);
  file += track;
  return std::vector<char>(file.begin(), file.end());
}

// Forks, execs and polls until the program ends or the watch calls it hung. If no pipe can be
// made, or on a hang, the Outcome comes back with finished unset. A wrapper goes in front of the
// program and becomes argv[0]; execve does not search PATH, so it needs a path.
Outcome HostileFiles::RunProgramWithBytes(const std::vector<std::string>& args, long file_limit,
                                          int hang_s, const std::vector<std::string>& wrapper) {
  const std::string program =
      (run_as_nobody_ ? root_.path() : testpaths::BinaryDir()).toStdString() + "/bin/partivox";
  std::vector<std::string> argv_s = wrapper;
  argv_s.push_back(program);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  const std::string home = (root_.path() + "/home").toStdString();
  const std::string fonts =
      QFile::encodeName(TestHome::FontConfigFileOf(root_.path() + "/home")).toStdString();
  std::vector<std::string> env_s{"HOME=" + home,
                                 "XDG_DATA_HOME=" + home + "/data",
                                 "XDG_CONFIG_HOME=" + home + "/config",
                                 "XDG_CACHE_HOME=" + home + "/cache",
                                 "FONTCONFIG_FILE=" + fonts,
                                 "TMPDIR=" + (root_.path() + "/tmp").toStdString(),
                                 "PATH=/usr/bin:/bin",
                                 "LANG=C.UTF-8"};
  // A sanitizer build's options, with their suppressions, reach the program too.
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* v = std::getenv(keep)) env_s.push_back(std::string(keep) + "=" + v);
  }
  // These arrays point into argv_s and env_s, which must not change from here until the exec.
  std::vector<char*> argv, envp;
  for (std::string& s : argv_s) argv.push_back(s.data());
  for (std::string& s : env_s) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  // Standard output through a pipe: a file would fall under the file-size limit too.
  int pipe_fds[2];
  Outcome r;
  if (pipe(pipe_fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    // The program is started with the standard three alone: descriptors this process holds
    // without close-on-exec (what earlier tests or Qt's threads left open at the fork) would
    // take the room that a case under a limit on open files gives the program. A case may
    // leave some open on purpose.
    close_range(3, ~0U, 0);
    // Each takes the lowest free descriptor, from 3 up, and stays open across the exec. The
    // child's own failures have separate exit codes: 124 here, 126 for the change of user, 125 for
    // a limit, 127 for the exec.
    for (int i = 0; i < child_open_files_; ++i) {
      if (open("/dev/null", O_RDONLY) < 0) _exit(124);
    }
    // No way back to root: a failure here ends the child before the program runs.
    if (run_as_nobody_ &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0)) {
      // The groups are changed before the user, because after setresuid the process no longer has
      // the right to change them.
      _exit(126);
    }
    // Lowered as the program's own user: a process limit set before the change of user would
    // refuse the exec itself while that user runs other processes.
    for (const auto& [resource, value] : child_limits_) {
      const rlimit limit{value, value};
      if (setrlimit(resource, &limit) != 0) _exit(125);
    }
    if (file_limit > 0) {
      const rlimit limit{rlim_t(file_limit), rlim_t(file_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // A test ended from outside (ctest's limit) takes the program with it; set after the
    // change of user, which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  QElapsedTimer clock;
  clock.start();
  hangwatch::HangWatch watch(pid, hang_s, kIdleSeconds);
  close(pipe_fds[1]);
  // Non-blocking, so that drain returns once the pipe is empty and the loop goes on to check for
  // an exit or a hang.
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  QByteArray printed;
  auto drain = [&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) printed.append(buffer, int(n));
  };
  int status = 0;
  rusage usage{};
  for (;;) {
    // Emptied on each pass: a program that fills the pipe would block in its write and look hung.
    drain();
    // wait4 also gives the resource usage of this one child, which the time and memory figures
    // come from.
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (watch.Hung()) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie is left behind.
      wait4(pid, &status, 0, &usage);
      close(pipe_fds[0]);
      r.hang = watch.Why();
      return r;
    }
    usleep(20000);
  }
  r.finished = true;
  r.elapsed_ms = clock.elapsed();
  r.peak_kb = usage.ru_maxrss;
  // User and system time together: 1.7 s and 0.6 s give 1 * 1000 + 1,300,000 / 1000 = 2300 ms.
  r.cpu_ms = (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  // Picks up what the program wrote between the last drain and its exit.
  drain();
  close(pipe_fds[0]);
  QString text = QString::fromUtf8(printed);
  // Without this the final newline would add an empty last line; "a\nb\n" gives two entries.
  if (text.endsWith('\n')) text.chop(1);
  if (!text.isEmpty()) r.out = text.split('\n');
  return r;
}

// Hands the files present now to the unprivileged user, so it needs the right to chown and belongs
// after the test's files are made. It can run once per root: a second call would find the
// program's files already in place, and both link and copy would fail.
void HostileFiles::RunAsNobody() {
  const QByteArray top = QFile::encodeName(root_.path());
  ASSERT_EQ(lchown(top.constData(), kNobody, kNobody), 0) << std::strerror(errno);
  QDirIterator it(root_.path(),
                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QByteArray path = QFile::encodeName(it.next());
    ASSERT_EQ(lchown(path.constData(), kNobody, kNobody), 0)
        << path.constData() << ": " << std::strerror(errno);
  }
  // The program is put in place after the ownership walk. A hard link shares its inode with the
  // build's file, so the walk would otherwise change the owner of the build's own binaries.
  const QString from = testpaths::BinaryDir() + "/bin";
  const QString to = root_.path() + "/bin";
  ASSERT_TRUE(QDir().mkpath(to + "/languages"));
  QStringList names{"partivox", "partivox-decode"};  // the platform decoder's helper beside it
  for (const QString& name : QDir(from + "/languages").entryList(QDir::Files))
    names << "languages/" + name;
  for (const QString& name : names) {
    const QByteArray source = QFile::encodeName(from + "/" + name),
                     target = QFile::encodeName(to + "/" + name);
    // A link fails across file systems, for one, and then a copy serves.
    if (link(source.constData(), target.constData()) != 0) {
      ASSERT_TRUE(QFile::copy(from + "/" + name, to + "/" + name)) << name.toStdString();
    }
  }
  // Set last, since a failed assertion above returns early and leaves runs on the build's program.
  run_as_nobody_ = true;
}

// Needs song.wav in place already. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value, so a record comes back even after a failure.
PvxdRecord HostileFiles::ValidProject() {
  const Outcome r = RunProgram({"-a", In("song.wav"), "-d", In("song.pvxd")});
  EXPECT_EQ(r.exit_code, 0) << r.out.join('\n').toStdString();
  const std::vector<char> bytes = ReadFile(In("song.pvxd"));
  PvxdRecord record;
  EXPECT_TRUE(ParsePvxdRecord(record, TaggedBytes(bytes.begin(), bytes.end())));
  return record;
}

// The output name goes last on the command line, and -y lets a repeated name overwrite. After a
// failed run the test goes on with whatever ReadFile returns; MeasureCase refuses empty bytes.
std::vector<char> HostileFiles::MadeByFfmpeg(const QString& name,
                                             const QStringList& arguments) const {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments + QStringList{In(name)});
  EXPECT_TRUE(ffmpeg.waitForStarted(hostilefiles_encoders::kToolBoundMs))
      << "ffmpeg is not installed (scripts/install-deps.sh)";
  EXPECT_TRUE(ffmpeg.waitForFinished(hostilefiles_encoders::kToolBoundMs) && ffmpeg.exitCode() == 0)
      << name.toStdString();
  return ReadFile(In(name));
}

// The name becomes part of the file name, so it must be valid there. A null reason leaves the
// message unchecked. The result goes out through length because ASSERT needs a void function.
void HostileFiles::MeasureCase(const char* name, const std::vector<char>& bytes, int exit_code,
                               const char* reason, Outcome& length) {
  ASSERT_FALSE(bytes.empty()) << name;
  const QString path = In(QString("case ") + name);
  ASSERT_TRUE(WriteFile(path, bytes));
  length = RunProgram({"-a", path, "-l"});
  ExpectOutcome(length, exit_code, reason ? QString(reason) : QString(), name);
}

void HostileFiles::WriteProject(const QString& path, const PvxdRecord& record) {
  const TaggedBytes bytes = WritePvxdRecord(record);
  ASSERT_TRUE(WriteFile(path, std::vector<char>(bytes.begin(), bytes.end())));
}

// An unfinished run stops here, as its other fields hold no result. A failure returns from this
// function alone; the caller goes on.
void ExpectOutcome(const Outcome& r, int exit_code, const QString& reason, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(r.finished) << "the program hangs: " << r.hang.toStdString();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, exit_code) << r.out.join('\n').toStdString();
  if (!reason.isEmpty()) {
    // "*" in a reason stands for any text (a path, a decoder's detail).
    const QRegExp pattern(reason, Qt::CaseSensitive, QRegExp::Wildcard);
    // The pattern must match a whole line, and one matching line is enough: "bad file *" accepts
    // "bad file a.wav" but not "error: bad file a.wav".
    bool found = false;
    for (const QString& got : r.out) found = found || pattern.exactMatch(got);
    EXPECT_TRUE(found) << "expected \"" << reason.toStdString() << "\" in:\n"
                       << r.out.join('\n').toStdString();
  }
  EXPECT_LT(r.peak_kb, kThreeGbKb);
}

}  // namespace hostilefiles
