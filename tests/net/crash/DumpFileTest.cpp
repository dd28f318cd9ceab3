// Reading a dump for its upload: only a regular file with one link is read, never what a
// link points at or another name of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "net/crash/DumpFile.h"

TEST(DumpFile, OnlyARegularFileIsReadNeverALinksTarget) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir folder(dir.path());
  {
    // The inner scope closes the three files, so their bytes are on disk before anything reads
    // them.
    QFile secret(folder.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    QFile dump(folder.filePath("1-2-3.dmp"));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write("Partivox crash dump 1\n");
    QFile empty(folder.filePath("empty.dmp"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(folder.filePath("secret.txt"), folder.filePath("link.dmp")));
  // A hard link is a regular file by type. Only its link count, now 2, tells it apart from a file
  // of its own.
  ASSERT_EQ(link(QFile::encodeName(folder.filePath("secret.txt")).constData(),
                 QFile::encodeName(folder.filePath("hard.dmp")).constData()),
            0);
  ASSERT_TRUE(folder.mkdir("folder.dmp"));
  // A plain blocking open of a pipe without a writer would wait forever, so this case would hang
  // rather than fail.
  ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath("fifo.dmp")).constData(), 0600), 0);
  const struct {
    const char* name;
    bool read;
    QByteArray bytes;
  } cases[] = {
      {"1-2-3.dmp", true, "Partivox crash dump 1\n"},
      {"empty.dmp", true, ""},
      {"link.dmp", false, "untouched"},
      {"hard.dmp", false, "untouched"},
      {"folder.dmp", false, "untouched"},
      {"fifo.dmp", false, "untouched"},
      {"missing.dmp", false, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker shows that a refused read leaves the output alone, whereas the empty dump
    // succeeds and must clear it.
    QByteArray bytes("untouched");
    EXPECT_EQ(ReadRegularFile(folder.filePath(c.name), bytes), c.read);
    EXPECT_EQ(bytes, c.bytes);
  }
}
