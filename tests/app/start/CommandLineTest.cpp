// Reading the command line into the start job.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "app/manager/JobManager.h"
#include "app/start/CommandLine.h"
#include "app/start/QueuedTypes.h"
#include "common/TestHome.h"
#include "model/job/TranscriptionJob.h"

namespace {

// Turns argument lists into start jobs through the real parser and checks the outcome. Each test
// calls Run, which parses the arguments, captures what is printed and leaves the job, the result
// and the text in the fixture for the checks that follow. A later Run replaces all three, so
// checks belong directly after the call they concern.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterQueuedTypes();
    manager_ = std::make_unique<JobManager>(true, QString());
  }

  // Parses `args` (without the program name) and makes the start job; true when it starts.
  bool Run(const QStringList& args, bool windowless = true) {
    QCommandLineParser parser;
    DeclareCommandLine(parser);
    EXPECT_TRUE(parser.parse(QStringList{"partivox"} + args)) << parser.errorText().toStdString();
    // Cleared first, so that a null job after a refusal shows this call made none, rather than one
    // left by an earlier case.
    job_.reset();
    testing::internal::CaptureStdout();
    result_ = MakeStartJob(parser, windowless, *manager_, &job_);
    output_ = testing::internal::GetCapturedStdout();
    // True does not promise a job: a windowed run without a file starts with job_ still null.
    return result_ == StartJobResult::kStart;
  }

  // Declared first, so it is destroyed last, after the job and the manager.
  TestHome home_;
  std::unique_ptr<JobManager> manager_;
  std::shared_ptr<TranscriptionJob> job_;
  std::string output_;
  StartJobResult result_ = StartJobResult::kStart;
};

}  // namespace

TEST_F(CommandLineTest, OptionsFillTheStartJob) {
  struct Case {
    QStringList args;
    bool find_notes;
    bool quit_when_done;
    bool whole_song;
  };
  // An option alone does not stop the search for notes: "-s 0 -e 0" still leaves find_notes false,
  // but so does plain "-l", which quits when done; adding "-d" to "-l" turns the search on.
  const Case cases[] = {
      {{"song.wav"}, true, false, true},
      {{"song.wav", "-a"}, false, true, true},
      {{"song.wav", "-c", "s.csv"}, false, true, true},
      {{"song.wav", "-x", "o.xml", "-n"}, false, true, true},
      {{"song.wav", "--musicxml=o.xml"}, true, true, true},
      {{"song.wav", "-s", "0", "-e", "0"}, false, false, true},  // an option, but no note output
      {{"song.wav", "-s", "1500"}, false, false, false},
      {{"song.wav", "-l"}, false, true, true},
      {{"song.wav", "-l", "-d", "p.pvxd"}, true, true, true},
  };
  for (const Case& c : cases) {
    // "-a" anywhere makes the run headless, which is decided before parsing.
    ASSERT_TRUE(Run(c.args, c.args.contains("-a"))) << c.args.join(' ').toStdString();
    // The ASSERT above guards this dereference, since a refused run would end the test before
    // reaching it.
    EXPECT_EQ(job_->find_notes, c.find_notes) << c.args.join(' ').toStdString();
    EXPECT_EQ(job_->quit_when_done, c.quit_when_done) << c.args.join(' ').toStdString();
    EXPECT_EQ(job_->whole_song, c.whole_song) << c.args.join(' ').toStdString();
  }
}

TEST_F(CommandLineTest, OutputSlotsTimesAndThreads) {
  ASSERT_TRUE(Run({"-x", "a.xml", "-p", "a.pdf", "-m", "a.mid", "-d", "a.pvxd", "-c", "a.csv",
                   "-s", "1500", "-e", "abc", "--threads", "1", "song.wav", "other.wav"}));
  // Slots follow the kind of output, not the order typed: "-p" comes second on the command line
  // but fills slot 4.
  EXPECT_EQ(job_->output_paths[0], "a.xml");
  EXPECT_EQ(job_->output_paths[1], "a.pvxd");
  EXPECT_EQ(job_->output_paths[2], "a.mid");
  EXPECT_EQ(job_->output_paths[3], "a.csv");
  EXPECT_EQ(job_->output_paths[4], "a.pdf");
  // Times are given in milliseconds and kept in seconds, so 1500 becomes 1.5.
  EXPECT_DOUBLE_EQ(job_->start_time, 1.5);
  EXPECT_DOUBLE_EQ(job_->stop_time, 0.0);  // not a number: 0
  EXPECT_EQ(job_->thread_count, 1);
  EXPECT_TRUE(job_->input_filename.endsWith("/song.wav"));
  EXPECT_NE(output_.find("Warning: could not find input file "), std::string::npos);
  ASSERT_TRUE(Run({"song.wav", "-x", "1.xml", "-x", "2.xml"}));
  EXPECT_EQ(job_->output_paths[0], "2.xml");  // the last value counts
}

// -z takes what the thread_count preference takes: a count beyond the machine's cores is
// clamped to them; what is not a positive whole number is refused, before any work.
TEST_F(CommandLineTest, TheThreadCountIsAPositiveWholeNumberClampedToTheMachine) {
  const int cores = std::max(1, QThread::idealThreadCount());
  // The expected values depend on the machine: with 4 cores, "007" gives min(7, 4) = 4. Values
  // past the int range, from 2147483648 up, must clamp like "600" rather than be refused as
  // unreadable.
  const std::pair<QString, int> taken[] = {
      {"1", 1},
      {QString::number(cores), cores},
      {"600", cores},
      {"1000", cores},
      {"100000", cores},
      {"2147483647", cores},
      {"2147483648", cores},
      {"99999999999999999999999", cores},
      {"007", std::min(7, cores)},
  };
  for (const auto& [value, expected] : taken) {
    ASSERT_TRUE(Run({"song.wav", "-z", value})) << value.toStdString();
    EXPECT_EQ(job_->thread_count, expected) << value.toStdString();
    ASSERT_TRUE(Run({"song.wav", "--threads=" + value})) << value.toStdString();
    EXPECT_EQ(job_->thread_count, expected) << value.toStdString();
  }
  for (const QString value : {"abc", "-1", "0", "000", "", "1.5", "4x", " 4", "+4", "1e3"}) {
    EXPECT_FALSE(Run({"song.wav", "-z", value})) << value.toStdString();
    EXPECT_EQ(result_, StartJobResult::kRefused) << value.toStdString();
    EXPECT_EQ(output_, "Error: the number of threads (-z) must be a whole number of 1 or more, not \"" +
                           value.toStdString() + "\".\n")
        << value.toStdString();
    EXPECT_FALSE(job_);
  }
}

TEST_F(CommandLineTest, KeyRangeAndClefs) {
  // Keys count from 1 on the command line and from 0 in the job, so 1 and 12 become 0 and 11. This
  // is also the narrowest pair accepted: 12 - 1 = 11, while 11 - 1 = 10 is refused below.
  ASSERT_TRUE(Run({"song.wav", "-j", "1", "-k", "12", "-r", "-o", "-b", "-t"}));
  const SheetOverrides& o = job_->sheet_overrides;
  EXPECT_EQ(o.lowest_note_idx, std::vector<int32_t>{0});
  EXPECT_EQ(o.highest_note_idx, std::vector<int32_t>{11});
  EXPECT_EQ(o.remove_notes_outside_range, (std::vector<bool>{true, false}));
  EXPECT_EQ(o.treble_clef_start_key_idx, std::vector<int32_t>{88});
  // This Run lets go of the job that o refers into, so later checks go through job_ again.
  ASSERT_TRUE(Run({"song.wav", "-t"}));
  EXPECT_EQ(job_->sheet_overrides.treble_clef_start_key_idx, std::vector<int32_t>{-1});
  // With no "-k" the octave rule does not bite, though only keys 85 to 88 remain above.
  EXPECT_TRUE(Run({"song.wav", "-j", "85"}));

  const std::string range = "Error: the lowest and highest notes must be between 1 and 88.\n";
  const std::string octave = "Error: the lowest and highest notes cannot be less than an octave apart.\n";
  // The range is judged before the distance: "-j 0 -k 5" breaks both rules and gets the range
  // message. A reversed pair such as 40 and 30 counts as too close.
  const std::pair<QStringList, std::string> refused[] = {
      {{"song.wav", "-j", "1", "-k", "11"}, octave},
      {{"song.wav", "-j", "40", "-k", "30"}, octave},
      {{"song.wav", "-j", "0"}, range},
      {{"song.wav", "-k", "89"}, range},
      {{"song.wav", "-j", "0", "-k", "5"}, range},
      {{"song.wav", "-j", "x"}, range},
      // The extremes of a 32-bit number, with no overflow on the way.
      {{"song.wav", "-j", "-2147483648"}, range},
      {{"song.wav", "-k", "-2147483648"}, range},
      {{"song.wav", "-j", "-2147483647", "-k", "2147483647"}, range},
      {{"song.wav", "-j", "2147483647", "-k", "-2147483648"}, range},
  };
  for (const auto& [args, message] : refused) {
    EXPECT_FALSE(Run(args)) << args.join(' ').toStdString();
    EXPECT_EQ(result_, StartJobResult::kRefused) << args.join(' ').toStdString();
    // The whole output is compared, so any extra line, even a warning, fails the case.
    EXPECT_EQ(output_, message) << args.join(' ').toStdString();
    EXPECT_FALSE(job_);
  }
}

TEST_F(CommandLineTest, NoSourceFile) {
  EXPECT_FALSE(Run({"-x", "a.xml"}, true));  // headless: the caller says why and ends
  EXPECT_EQ(result_, StartJobResult::kNoSource);
  EXPECT_TRUE(output_.empty());
  EXPECT_TRUE(Run({}, false));  // a window would open without a start job
  EXPECT_FALSE(job_);
}
