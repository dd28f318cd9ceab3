// Text, path, process and percentile helpers.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "common/TimeScale.h"
#include "model/util/InterleaveToInt16.h"
#include "model/util/PathText.h"
#include "model/util/RunningPercentile.h"
#include "model/util/SystemStatus.h"

TEST(PathText, TitleFromFileName) {
  // Underscores become blanks, double blanks stay, and the one-letter words keep their small
  // letter.
  EXPECT_EQ(TitleFromFileName("my_song  a_b"), "My Song  a b");
  EXPECT_EQ(TitleFromFileName("x"), "x");
  EXPECT_EQ(TitleFromFileName("_intro"), " Intro");
}

TEST(PathText, SuffixAndOutputPaths) {
  EXPECT_EQ(ReplaceSuffix("C:/out/song.xml", "mid"), "C:/out/song.mid");
  // The dot in out.d belongs to a folder and does not start a suffix.
  EXPECT_EQ(ReplaceSuffix("C:/out.d/song", "mid"), "C:/out.d/songmid");
  // The name is cut at its first dot, so ".1" goes along with ".wav".
  EXPECT_EQ(OutputPathInFolder("/in/Take.1.wav", "/out", "xml"), "/out/Take.xml");
  EXPECT_EQ(JoinText("ab", "cd"), "abcd");
}

TEST(PathText, SplitLines) {
  // Blank lines are dropped, and a carriage return is removed even where no line feed follows it.
  EXPECT_EQ(SplitLines("a\r\nb\n\n\nc\r"), QStringList({"a", "b", "c"}));
  EXPECT_TRUE(SplitLines("").isEmpty());
}

TEST(PathText, MakeParentFoldersAndReadTextFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a/b/c.txt");
  MakeParentFolders({path});
  ASSERT_TRUE(QDir(dir.filePath("a/b")).exists());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QString::fromUtf8("Grüße\n").toUtf8());
  // Closing flushes the buffered bytes, which the read below needs to find on disk.
  file.close();
  EXPECT_EQ(ReadTextFile(path), QString::fromUtf8("Grüße\n"));
  // QString compares null and empty as equal, so this asks for no text rather than for a null
  // string.
  EXPECT_EQ(ReadTextFile(dir.filePath("missing.txt")), QString());
}

TEST(SystemStatus, MemoryStatusIsConsistent) {
  // Starting at -1 makes an output that was never written fail the range checks.
  int used = -1, available = -1, total = -1;
  ASSERT_TRUE(MemoryStatusMb(&used, &available, &total));
  EXPECT_GT(total, 0);
  EXPECT_GE(available, 0);
  EXPECT_LE(available, total);
  EXPECT_EQ(used, total - available);
  EXPECT_TRUE(MemoryStatusMb(nullptr, nullptr, nullptr));
}

TEST(SystemStatus, RunProcessTakesArgumentsLiterally) {
  QString error;
  // The argument reaches the program untouched: no shell expands or splits it.
  EXPECT_EQ(RunProcess("/bin/echo", {"a b; $HOME"}, &error), "a b; $HOME\n");
  EXPECT_TRUE(error.isEmpty());
  // Output empty: the standard error is the result.
  EXPECT_TRUE(RunProcess("/bin/ls", {"/no/such/folder"}, &error).contains("no/such/folder"));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(RunProcess("/no/such/program", {}, &error), QString());
}

TEST(SystemStatus, RunProcessGivesUpAfterTimeLimit) {
  QElapsedTimer timer;
  timer.start();
  // The sleep would end on its own well after the bound, in a slow build too.
  const QString seconds = QString::number(testtime::Ms(10000) / 1000);
  // The limit is 200 ms. If it were ignored, the call would last as long as the sleep and break
  // the bound below.
  EXPECT_EQ(RunProcess("/bin/sleep", {seconds}, nullptr, 200), QString());
  EXPECT_LT(timer.elapsed(), testtime::Ms(5000));
}

TEST(InterleaveToInt16, TruncatesAndInterleaves) {
  std::vector<int16_t> out;
  // The input holds one list per channel. Truncation goes towards zero, so -1.9 gives -1 and not
  // -2.
  InterleaveToInt16({{1.9f, -1.9f}, {3.0f, 4.0f}}, out);
  EXPECT_EQ(out, (std::vector<int16_t>{1, 3, -1, 4}));
  // Empty input must also clear the four samples left from the call above.
  InterleaveToInt16({}, out);
  EXPECT_TRUE(out.empty());
}

TEST(RunningPercentile, SmallTables) {
  struct Case {
    double fraction;
    std::vector<float> values;
    float expected;
  };
  std::vector<float> hundred(100);
  std::iota(hundred.begin(), hundred.end(), 1.0f);
  // The fixed seed gives a mixed order that repeats from run to run.
  std::shuffle(hundred.begin(), hundred.end(), std::mt19937(7));
  const std::vector<Case> cases = {
      {0.5, {5, 1, 4, 2, 3}, 3},
      {0.5, {7}, 7},
      {0.97, hundred, 98},
      {0.0, {4, 2, 9}, 2},
      {0.99, {4, 2, 9}, 9},
  };
  // The expected values sit at the zero-based rank trunc(fraction * count): 0.5 of five values is
  // rank 2, the third smallest, and 0.97 of a hundred is rank 97, the value 98.
  for (const Case& c : cases) {
    RunningPercentile p(c.fraction);
    for (float v : c.values) p.Add(v);
    EXPECT_EQ(p.Value(), c.expected) << "fraction " << c.fraction;
    // No value in the lower part may exceed one in the upper part. The upper part can be empty, as
    // with a single value, and then a huge bound stands in for its minimum.
    EXPECT_LE(*std::max_element(p.lower_.begin(), p.lower_.end()),
              p.upper_.empty() ? 1e30f : *std::min_element(p.upper_.begin(), p.upper_.end()));
  }
}

TEST(GridPercentile, SamplesEverySecondCellAndSplitsForSecondPercentile) {
  float second = -1;
  EXPECT_EQ(GridPercentile({{5.0f}}, 1, 1, 97, 2, 2, 98, &second), 5.0f);
  EXPECT_EQ(second, 5.0f);

  // 20 x 20 grid whose sampled cells (even rows and columns) hold 1..100; odd cells hold
  // 1000 and must be ignored.
  std::vector<std::vector<float>> grid(20, std::vector<float>(20, 1000.0f));
  float v = 1;
  // Ten sampled rows of ten cells take the values 1 to 100. The other 300 of the 400 cells hold
  // 1000, so including them would push the results up to 1000.
  for (int r = 0; r < 20; r += 2)
    for (int c = 0; c < 20; c += 2) grid[r][c] = v++;
  EXPECT_EQ(GridPercentile(grid, 20, 20, 97, 2, 2, 98, &second), 98.0f);
  // 99 and 100 lie above the first percentile; the 98th is rank trunc(2 / 3) = 0 of them.
  EXPECT_EQ(second, 99.0f);
  // Here the second percentile lies below the first: ranks 50 and 25 of 1..100 are the values 51
  // and 26.
  EXPECT_EQ(GridPercentile(grid, 20, 20, 50, 2, 2, 25, &second), 51.0f);
  EXPECT_EQ(second, 26.0f);
  // Equal percentiles must give the same value.
  EXPECT_EQ(GridPercentile(grid, 20, 20, 50, 2, 2, 50, &second), 51.0f);
  EXPECT_EQ(second, 51.0f);
}
