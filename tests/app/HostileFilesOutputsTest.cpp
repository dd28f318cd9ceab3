// Outputs the real program must refuse or write into: over its input or each other, into
// nodes that are not regular files, or where no file can be written.
#include "HostileFilesFixture.h"

using namespace hostilefiles;

TEST_F(HostileFiles, OutputsOverTheInputOrOverEachOtherAreRefused) {
  const std::vector<char> song = ReadFile(In("song.wav"));
  Outcome r = RunProgram({"-a", In("song.wav"), "-x", In("song.wav")});
  ExpectOutcome(r, 2, "Error: the output file * is the input file; choose another name.", "x over input");
  r = RunProgram({"-a", In("song.wav"), "-m", root_.path() + "/in/../in/song.wav"});
  ExpectOutcome(r, 2, "Error: the output file * is the input file; choose another name.", "m over input");
  EXPECT_EQ(ReadFile(In("song.wav")), song);

  r = RunProgram({"-a", In("song.wav"), "-x", Out("h.xml"), "-m", Out("h.xml")});
  ExpectOutcome(r, 2, "Error: two outputs would be written to *; give each its own file.", "two on one");
  EXPECT_FALSE(QFile::exists(Out("h.xml")));
}

// Outputs of every writer sent into nodes made in the test's own folder. Renaming a finished
// file over a node would leave a regular file in its place (as root, over the system's
// /dev/null): each node must still be that node afterwards, with nothing left beside it.
class NodeOutputs : public HostileFiles {
 protected:
  struct Row {
    const char* option;
    const char* node;
    QByteArray head;  // how the bytes begin; empty for the spectrogram, checked by its first line
  };
  static std::vector<Row> Rows() {
    return {{"-x", "score", "<?xml"},
            {"-m", "midi", "MThd"},
            {"-d", "project", QByteArray("\0\1\0\0\0\4\0\0\0\x09", 10)},  // the version field
            {"-c", "spectrogram", {}},
            {"-p", "pdf", "%PDF-"}};
  }
  static mode_t TypeOf(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
  }
  QStringList OutFolder() const {
    return QDir(root_.path() + "/out").entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

TEST_F(NodeOutputs, APipeGetsTheWholeOutputAndStaysAPipe) {
  std::vector<std::unique_ptr<PipeReader>> readers;
  const std::vector<Row> rows = Rows();
  QStringList args{"-a", In("song.wav")};
  for (const Row& row : rows) {
    ASSERT_EQ(mkfifo(QFile::encodeName(Out(row.node)).constData(), 0600), 0);
    readers.push_back(std::make_unique<PipeReader>(Out(row.node)));
    ASSERT_TRUE(readers.back()->IsOpen());
    args << row.option << Out(row.node);
  }
  ExpectOutcome(RunProgram(args), 0, {}, "all outputs into pipes");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.option);
    const QByteArray got = readers[i]->Stop();
    EXPECT_EQ(TypeOf(Out(row.node)), mode_t(S_IFIFO));
    if (row.head.isEmpty()) {
      const QByteArray first_line = got.left(got.indexOf('\n'));
      EXPECT_TRUE(!first_line.isEmpty() && std::isdigit(static_cast<unsigned char>(got[0])) && first_line.contains(','))
          << got.left(40).toStdString();
    } else {
      EXPECT_TRUE(got.startsWith(row.head)) << "the pipe got " << got.size() << " bytes: " << got.left(16).toHex().toStdString();
    }
  }
  EXPECT_EQ(OutFolder(), (QStringList{"midi", "pdf", "project", "score", "spectrogram"}));

  // A pipe that no program reads would hold the writer for ever: that write fails instead.
  ASSERT_EQ(mkfifo(QFile::encodeName(Out("unread")).constData(), 0600), 0);
  ExpectOutcome(RunProgram({"-a", In("song.wav"), "-m", Out("unread")}), 1, kNotWritten, "nobody reads");
  EXPECT_EQ(TypeOf(Out("unread")), mode_t(S_IFIFO));
}

TEST_F(NodeOutputs, ANullDeviceTakesEveryOutputAndStaysADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "a device node can be made only by root";
  // One node for all: writing into a device replaces nothing, so the outputs may share it.
  ASSERT_EQ(mknod(QFile::encodeName(Out("null")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  QStringList args{"-a", In("song.wav")};
  for (const Row& row : Rows()) args << row.option << Out("null");
  ExpectOutcome(RunProgram(args), 0, {}, "all outputs into a null device");
  EXPECT_EQ(TypeOf(Out("null")), mode_t(S_IFCHR));
  EXPECT_EQ(OutFolder(), QStringList{"null"});
}

TEST_F(HostileFiles, OutputsThatNoFileCanBeWrittenToAreRefusedBeforeTheRun) {
  ASSERT_TRUE(QDir().mkpath(Out("folder.xml")));
  ASSERT_TRUE(QDir().mkpath(Out("folder.csv")));
  ASSERT_TRUE(WriteFile(Out("plain.txt"), {'x'}));
  // A link that points nowhere, at another output's name: writing through it makes that file.
  ASSERT_EQ(symlink("o3.xml", QFile::encodeName(Out("o3link.mid")).constData()), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socket_path = QFile::encodeName(Out("socket.mid"));
  ASSERT_LT(size_t(socket_path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.constData(), size_t(socket_path.size()));
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  // Links that lead nowhere: one in place of a folder, one at a file in a folder that is not there.
  ASSERT_EQ(symlink(QFile::encodeName(root_.path() + "/missing/folder").constData(),
                    QFile::encodeName(Out("gone")).constData()), 0);
  ASSERT_EQ(symlink("missing/o.mid", QFile::encodeName(Out("gone.mid")).constData()), 0);
  // The name a byte that is not UTF-8 would be read as: that file must stay as it is.
  const std::string bad = Out("bad").toStdString();
  const QString replaced = QString::fromUtf8((bad + "\xEF\xBF\xBD.xml").c_str());
  ASSERT_TRUE(WriteFile(replaced, {'o', 'l', 'd'}));
  auto bytes = [](const QString& path) { return QFile::encodeName(path).toStdString(); };
  struct Case {
    std::vector<std::string> outputs;
    QString reason;
  };
  const QString two = "Error: two outputs would be written to *; give each its own file.";
  const QString folder = "Error: the output * is a folder; give a file name.";
  const QString inside_file = "Error: the output * cannot be made: " + Out("plain.txt") + " is a file, not a folder.";
  const QString names_folder = "Error: the output * names a folder, not a file; give a file name.";
  const QString too_long = "Error: the output * has a name longer than its file system allows; choose a shorter name.";
  const QString link_nowhere = "Error: the output * cannot be made: " + Out("gone") + " is a link to a folder that is not there.";
  const QString long_name(256, 'n');
  const Case cases[] = {
      {{"-x", bytes(Out("o3.xml")), "-m", bytes(Out("o3link.mid"))}, two},
      {{"-m", bytes(Out("o3link.mid")), "-x", bytes(Out("o3.xml"))}, two},
      {{"-x", bytes(Out("folder.xml"))}, folder},
      {{"-c", bytes(Out("folder"))}, folder},
      {{"-m", bytes(Out("plain.txt/o.mid"))}, inside_file},
      {{"-d", bytes(Out("plain.txt/sub/o.pvxd"))}, inside_file},
      {{"-m", bytes(Out("socket.mid"))}, "Error: the output * is neither a file nor a device or pipe that can be written into; "
                                  "choose another name."},
      // A trailing slash: the writer would make the folder, then find no file name in it.
      {{"-m", bytes(Out("newdir/"))}, names_folder},
      {{"-c", bytes(Out("newdir/"))}, names_folder},
      {{"-x", bytes(Out("newdir/."))}, names_folder},
      {{"-x", bytes(Out(long_name + ".xml"))}, too_long},
      {{"-d", bytes(Out("sub/" + long_name + "/o.pvxd"))}, too_long},
      // The page writes "<name>.download" first: 250 bytes fit the file system, not that name.
      {{"-p", bytes(Out(QString(250, 'p')))}, too_long},
      {{"-x", bytes(Out("gone/o.xml"))}, link_nowhere},
      {{"-m", bytes(Out("gone.mid"))}, "Error: the output * cannot be made: it is a link into a folder that is not there."},
      {{"-x", bad + "\xFA.xml"}, "Error: the output name * is not UTF-8 text; give the name in UTF-8."},
      {{"-m", bad + "\xFF\xFE.mid"}, "Error: the output name * is not UTF-8 text; give the name in UTF-8."},
  };
  const QStringList before = QDir(Out("")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  for (const Case& c : cases) {
    std::vector<std::string> args{"-a", bytes(In("song.wav"))};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const Outcome r = RunProgramWithBytes(args);
    std::string name;
    for (const std::string& output : c.outputs) name += output.substr(0, 100) + " ";
    ExpectOutcome(r, 2, c.reason, name.c_str());
    EXPECT_EQ(r.out.size(), 1) << "refused before the run:\n" << r.out.join('\n').toStdString();
  }
  close(listener);
  EXPECT_EQ(QDir(Out("")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
  EXPECT_EQ(ReadFile(replaced), (std::vector<char>{'o', 'l', 'd'}));
}
