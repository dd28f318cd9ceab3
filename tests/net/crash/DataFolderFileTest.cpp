// The data folder's files of the crash reports: saved, emptied, removed and moved into only
// as what they seem, a regular file with one link or a folder; a link, a hard link or a pipe
// of the name is left as it was, and so is what it points at.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/FileBytes.h"
#include "net/crash/DataFolderFile.h"

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

using testfiles::ReadAll;
using testfiles::TypeOf;

enum class Name { kMissing, kFile, kSymLink, kHardLink, kPipe, kFolder };

// Makes `path` of the kind asked; `outside` is what links point at.
void Make(Name kind, const QString& path, const QString& outside) {
  switch (kind) {
    case Name::kMissing:
      return;
    case Name::kFile:
      return WriteFile(path, "old");
    case Name::kSymLink:
      ASSERT_TRUE(QFile::link(outside, path));
      return;
    case Name::kHardLink:
      ASSERT_EQ(::link(Native(outside).constData(), Native(path).constData()), 0);
      return;
    case Name::kPipe:
      ASSERT_EQ(::mkfifo(Native(path).constData(), 0600), 0);
      return;
    case Name::kFolder:
      ASSERT_TRUE(QDir().mkdir(path));
      return;
  }
}

const struct NameCase {
  const char* name;
  Name kind;
  bool plain;  // usable: missing (where that makes sense) or a regular file with one link
} kNames[] = {
    {"missing", Name::kMissing, true},   {"a file", Name::kFile, true},
    {"a link", Name::kSymLink, false},   {"a hard link", Name::kHardLink, false},
    {"a named pipe", Name::kPipe, false}, {"a folder", Name::kFolder, false},
};

class DataFolderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = QDir(dir.path());
    outside = folder.filePath(QStringLiteral("outside.txt"));
    WriteFile(outside, "OUTSIDE");
  }
  QTemporaryDir dir;
  QDir folder;
  QString outside;
};

TEST_F(DataFolderFileTest, OnlyAPlainFileIsSavedEmptiedOrRemoved) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath(QStringLiteral("n.tries"));
    Make(c.kind, path, outside);
    const mode_t before = TypeOf(path);

    EXPECT_EQ(SavePlainFile(path, "3"), c.plain);
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE"));
    if (c.plain) {
      EXPECT_EQ(ReadAll(path), QByteArray("3"));
      EXPECT_EQ(TypeOf(path), mode_t(S_IFREG));
    } else {
      EXPECT_EQ(TypeOf(path), before);
    }

    const int fd = OpenPlainFileToWrite(path);
    EXPECT_EQ(fd >= 0, c.plain);
    if (fd >= 0) {
      struct stat info {};
      ASSERT_EQ(::fstat(fd, &info), 0);
      EXPECT_EQ(info.st_size, 0);
      EXPECT_EQ(info.st_mode & 0777, mode_t(0600));
      // Blocking again once checked.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      ::close(fd);
    }
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE"));

    QByteArray bytes("untouched");
    EXPECT_EQ(ReadPlainFile(path, bytes), c.plain);
    EXPECT_EQ(bytes, c.plain ? QByteArray() : QByteArray("untouched"));

    EXPECT_EQ(RemovePlainFile(path), c.plain);
    EXPECT_EQ(TypeOf(path), c.plain ? mode_t(0) : before);
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE"));
    if (TypeOf(path) == S_IFDIR) {
      QDir().rmdir(path);
    } else {
      ::unlink(Native(path).constData());
    }
  }
  // No temporary file of a refused save is left behind.
  EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{QStringLiteral("outside.txt")});
}

TEST_F(DataFolderFileTest, AFolderIsMovedIntoOnlyWhenItIsAFolderAndNothingIsReplaced) {
  const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(folder.mkdir(QStringLiteral("elsewhere")));
  const QString kept = folder.filePath(QStringLiteral("Crash reports"));
  const QString dump = folder.filePath(QStringLiteral("1-2-3.dmp"));
  const struct {
    const char* name;
    bool link;  // a link to `elsewhere` in the folder's place; else missing, made
  } cases[] = {{"made", false}, {"a link", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link) {
      ASSERT_TRUE(QFile::link(elsewhere, kept));
    }
    WriteFile(dump, "dump");
    PlainFolder into(kept, true);
    EXPECT_EQ(into.IsOpen(), !c.link);
    EXPECT_EQ(into.MoveIn(dump), !c.link);
    EXPECT_EQ(QFile::exists(dump), c.link);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    if (!c.link) {
      EXPECT_EQ(ReadAll(QDir(kept).filePath(QStringLiteral("1-2-3.dmp"))), QByteArray("dump"));
      // A second dump of that name never replaces the first.
      WriteFile(dump, "second");
      EXPECT_FALSE(into.MoveIn(dump));
      EXPECT_EQ(ReadAll(QDir(kept).filePath(QStringLiteral("1-2-3.dmp"))), QByteArray("dump"));
      EXPECT_FALSE(MoveWithoutReplacing(dump, QDir(kept).filePath(QStringLiteral("1-2-3.dmp"))));
      QDir(kept).removeRecursively();
    }
    QFile::remove(dump);
  }
}

// A folder beside the data folder (the system's dump folder) is read and moved out of only as
// a folder of its own: a link in its place names what is not ours, and nothing of it is
// listed or moved. Only its plain files are listed.
TEST_F(DataFolderFileTest, AFolderIsListedAndMovedOutOfOnlyWhenItIsAFolder) {
  const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(folder.mkdir(QStringLiteral("elsewhere")));
  const QString dumps = folder.filePath(QStringLiteral("CrashDumps"));
  const QString moved = folder.filePath(QStringLiteral("P.exe.1.dmp"));
  const struct {
    const char* name;
    Name kind;  // of `dumps`; a link points at `elsewhere`
  } cases[] = {{"a folder", Name::kFolder}, {"a link to a folder", Name::kSymLink}, {"missing", Name::kMissing}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.kind, dumps, elsewhere);
    const bool own = c.kind == Name::kFolder;
    const QDir inside(own ? dumps : elsewhere);
    WriteFile(inside.filePath(QStringLiteral("P.exe.1.dmp")), "dump");
    WriteFile(inside.filePath(QStringLiteral("Other.exe.2.dmp")), "other");
    ASSERT_TRUE(QFile::link(outside, inside.filePath(QStringLiteral("P.exe.3.dmp"))));

    PlainFolder from(dumps, false);
    EXPECT_EQ(from.IsOpen(), own);
    EXPECT_EQ(from.PlainFileNames({QStringLiteral("P.exe.*.dmp")}),
              own ? QStringList{QStringLiteral("P.exe.1.dmp")} : QStringList{});
    EXPECT_EQ(from.MoveOut(QStringLiteral("P.exe.1.dmp"), moved), own);
    EXPECT_FALSE(from.MoveOut(QStringLiteral("P.exe.3.dmp"), moved + ".link"));
    EXPECT_EQ(ReadAll(moved), own ? QByteArray("dump") : QByteArray("(unreadable)"));
    EXPECT_EQ(QFile::exists(inside.filePath(QStringLiteral("P.exe.1.dmp"))), !own);
    EXPECT_EQ(TypeOf(dumps), c.kind == Name::kMissing ? mode_t(0) : c.kind == Name::kFolder ? mode_t(S_IFDIR) : mode_t(S_IFLNK));
    EXPECT_EQ(ReadAll(outside), QByteArray("OUTSIDE"));

    QFile::remove(moved);
    QFile::remove(dumps);
    QDir(own ? dumps : elsewhere).removeRecursively();
    ASSERT_TRUE(folder.mkpath(QStringLiteral("elsewhere")));
  }
}

}  // namespace
