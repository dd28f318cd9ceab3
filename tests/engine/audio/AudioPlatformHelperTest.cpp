// The platform decoder's helper as the decoding sees it: whatever becomes of it is a message,
// the sound it sent before it died is kept, a slow start is waited for, a stall is started
// again, a cancel ends it, and no process is left.
#include "AudioDecodingFixture.h"
#include "HelperMatroska.h"
#include "common/AsfEdits.h"

using namespace audiotest;
using namespace helper_matroska;

namespace {

// Processes other than this one that carry the test run's mark: what this test started.
std::vector<QString> MarkedProcesses() {
  const QByteArray mark = "PX_TEST_RUN=" + qgetenv("PX_TEST_RUN");
  std::vector<QString> found;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number || pid == int(getpid())) continue;
    QFile environ("/proc/" + entry + "/environ");
    if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(mark)) continue;
    QFile comm("/proc/" + entry + "/comm");
    comm.open(QIODevice::ReadOnly);
    found.push_back(entry + " " + QString::fromUtf8(comm.readAll()).trimmed());
  }
  return found;
}

// A Matroska file cut short: its segment says it runs on past the file's end, after its one
// sound track.
std::vector<std::uint8_t> CutMatroska() {
  std::vector<std::uint8_t> bytes = {
      0x1A, 0x45, 0xDF, 0xA3, 0x87, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm',  // EBML, "webm"
      0x18, 0x53, 0x80, 0x67, 0x01, 0, 0, 0, 0, 0, 0x40, 0,  // a segment of 16 KiB
      0x16, 0x54, 0xAE, 0x6B, 0x88, 0xAE, 0x86, 0xD7, 0x81, 0x01, 0x83, 0x81, 0x02,  // sound
      0xEC, 0xC0};  // void, to a size worth decoding
  bytes.resize(bytes.size() + 0x40);
  return bytes;
}

// The same written as a stream is, its segment's size unknown and no Duration, made at a
// size of 20 times its cluster and left unfinished: zeros to the end.
std::vector<std::uint8_t> UnfinishedMatroska() {
  std::vector<std::uint8_t> bytes = WholeMatroska();
  const std::size_t cluster = bytes.size() - 43;  // after the EBML header, segment, info, tracks
  const std::uint8_t unknown[] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  bytes.erase(bytes.begin() + 16, bytes.begin() + 18);
  bytes.insert(bytes.begin() + 16, std::begin(unknown), std::end(unknown));
  bytes.resize(bytes.size() + 19 * cluster, 0);
  return bytes;
}

std::string Joined(const std::vector<QString>& list) {
  QStringList all;
  for (const QString& item : list) all << item;
  return all.join(", ").toStdString();
}

}  // namespace

TEST_F(AudioDecoding, WhateverBecomesOfThePlatformDecoderIsAMessageAndNoProcessIsLeft) {
  const QString stand_in = testpaths::BinaryDir() + "/tests/decode_stand_in";
  ASSERT_TRUE(QFileInfo(stand_in).isExecutable()) << stand_in.toStdString();
  struct Case {
    const char* word;  // what the stand-in does
    const char* expect;
    bool memory_limit_needed;
    // Of a file its container says is cut, or holds longer than the audio that came: what
    // came is kept.
    enum { kWord, kCut, kWhole, kUnfinished } file = kWord;
    bool kept = file != kWord;
  };
  const Case cases[] = {
      {"crash", "AUDIO_FORMAT_UNSUPPORTED", false},
      {"allocate", "AUDIO_FORMAT_UNSUPPORTED", true},  // 16 GB asked, 256 MB allowed
      {"silent", "AUDIO_FORMAT_UNSUPPORTED", false},   // no start within the time limit
      {"mute", "AUDIO_FORMAT_UNSUPPORTED", false},     // no format in time after its start
      {"stall", "AUDIO_FORMAT_UNSUPPORTED", false},    // past the time limit
      {"spawn", "AUDIO_FORMAT_UNSUPPORTED", false},    // and its child goes with it
      {"garbage", "AUDIO_FORMAT_UNSUPPORTED", false},
      {"cut", "AUDIO_FORMAT_UNSUPPORTED", false},
      {"exit", "AUDIO_FORMAT_UNSUPPORTED", false},
      {"leave", "AUDIO_FORMAT_UNSUPPORTED", false},        // ends, its `sleep 300` with it
      {"leave-crash", "AUDIO_FORMAT_UNSUPPORTED", false},  // crashes, the same
      {"flood", "AUDIO_LONGER_THAN_LIMIT 180", false},  // past the longest song, as it comes
      {"announce", "AUDIO_TOO_LONG 240 of 180", false},  // four hours announced: before its time limit
      {"give-up", "AUDIO_FORMAT_UNSUPPORTED", false},
      {"give-up", "AUDIO_ENDS_MID_STREAM 1.0", false, Case::kCut},
      // What is missing begins where the decoder gave up.
      {"error", "AUDIO_MUSIC_PASSED_OVER_FROM 1.0 without 4.0 from 1.0", false, Case::kWhole},
      // The zeros, at the rate of the cluster before them, give what is missing: about.
      {"give-up", "AUDIO_ENDS_MID_STREAM_ESTIMATED 1.0 about 99.0", false, Case::kUnfinished},
      // A helper that dies after some sound (the platform's allocator aborting on a length
      // misread at damage, the system killing it): the sound is kept and the file told
      // damaged from where it stopped. Dying before any, as crash and allocate do, is
      // still a file it cannot read.
      {"abort", "AUDIO_ENDS_MID_STREAM 1.0", false, Case::kWord, true},
      {"abort", "AUDIO_MUSIC_PASSED_OVER_FROM 1.0 without 4.0 from 1.0", false, Case::kWhole},
      {"overreach", "AUDIO_MUSIC_PASSED_OVER_FROM 1.0 without 4.0 from 1.0", true, Case::kWhole},
      {"killed", "AUDIO_MUSIC_PASSED_OVER_FROM 1.0 without 4.0 from 1.0", false, Case::kWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (c.memory_limit_needed) continue;  // sanitizer builds run the helper without a limit
#endif
    messages_.clear();
    helper_ = {};
    helper_.program = stand_in;
    helper_.memory_bytes = std::uint64_t(256) << 20;
    helper_.first_data_ms = testtime::Ms(1000);
    helper_.time_limit_ms = testtime::Ms(2000);
    helper_.max_samples = 1 << 20;
    const std::vector<std::uint8_t> word(c.word, c.word + std::strlen(c.word));
    const QString mka = QString(c.word) + ".mka";
    auto job = NewJob(c.file == Case::kWord    ? File(QString(c.word) + ".m4a", word)
                      : c.file == Case::kCut   ? File(mka, CutMatroska())
                      : c.file == Case::kWhole ? File(mka, WholeMatroska())
                                               : File(mka, UnfinishedMatroska()));
    const std::string out = Decode(job);
    EXPECT_NE(out.find("Using OS audio libs\n"), std::string::npos) << out;
    EXPECT_EQ(job->audio_ready, c.kept);
    EXPECT_EQ(job->cancelled, !c.kept);
    EXPECT_EQ(job->samples.empty(), !c.kept);
    EXPECT_EQ(messages_, std::vector<std::string>{c.expect});
    EXPECT_TRUE(MarkedProcesses().empty()) << Joined(MarkedProcesses());
  }
}

// The platform decoder's start-up (the first run after its plugins changed scans them all) takes
// as long as the machine makes it: the wait for the format counts from the stream's start.
TEST_F(AudioDecoding, APlatformDecoderSlowToStartIsWaitedForWithinItsTimeLimit) {
  helper_.program = testpaths::BinaryDir() + "/tests/decode_stand_in";
  helper_.first_data_ms = 300;  // below the second the stand-in takes to start
  helper_.time_limit_ms = testtime::Ms(30000);
  auto job = NewJob(File("late.m4a", std::vector<std::uint8_t>{'l', 'a', 't', 'e'}));
  Decode(job);
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  EXPECT_TRUE(job->audio_ready);
  EXPECT_EQ(job->frame_count, 44100);
}

// The platform decoder now and then stalls before its first audio on a busy machine: a helper
// that sends none in time is started once more, and the first is ended.
TEST_F(AudioDecoding, APlatformDecoderThatStallsOnceIsStartedAgain) {
  helper_.program = testpaths::BinaryDir() + "/tests/decode_stand_in";
  helper_.first_data_ms = testtime::Ms(1000);
  helper_.time_limit_ms = testtime::Ms(30000);
  const char word[] = "stall-once";
  auto job = NewJob(
      File("stall-once.m4a", std::vector<std::uint8_t>(word, word + std::strlen(word))));
  Decode(job);
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  EXPECT_TRUE(job->audio_ready);
  EXPECT_EQ(job->frame_count, 44100);
  EXPECT_TRUE(MarkedProcesses().empty()) << Joined(MarkedProcesses());
}

TEST_F(AudioDecoding, ACancelWhileThePlatformDecoderRunsEndsItsHelper) {
  helper_.program = testpaths::BinaryDir() + "/tests/decode_stand_in";
  for (const char* word : {"stall", "spawn"}) {
    SCOPED_TRACE(word);
    messages_.clear();
    auto job = NewJob(File(QString(word) + ".m4a", std::vector<std::uint8_t>(word, word + std::strlen(word))));
    std::thread canceller([job] {
      QThread::msleep(500);
      job->Cancel(job);
    });
    Decode(job);  // the helper would run for its time limit, a minute, without the cancel
    canceller.join();
    EXPECT_FALSE(job->audio_ready);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(MarkedProcesses().empty()) << Joined(MarkedProcesses());
  }
}

// A helper that is not there, may not be run, or is no program at all (its start fails with
// "execve: Exec format error") is a decoder the system lacks, not a process it refused.
TEST_F(AudioDecoding, AHelperMissingOrNoProgramSaysThatNoDecoderIsAvailable) {
  const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file at all
    QFile::Permissions permissions;
  };
  const Case cases[] = {
      {"no such helper", nullptr, {}},
      {"text that may be run", "not a program\n", runnable},
      {"an empty file that may be run", "", runnable},
      {"text that may not be run", "not a program\n", QFile::ReadOwner | QFile::WriteOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    helper_.program = dir_.filePath(c.name);
    if (c.content != nullptr) {
      File(c.name, std::vector<std::uint8_t>(c.content, c.content + std::strlen(c.content)));
      ASSERT_TRUE(QFile::setPermissions(helper_.program, c.permissions));
    }
    auto job = NewJob(File("tone.aif", Aiff16Bytes(44100, 2, TestSignal(44100, 2, 4410))));
    Decode(job);
    EXPECT_FALSE(job->audio_ready);
    EXPECT_EQ(messages_, std::vector<std::string>{"AUDIO_SERVICE_MISSING"});
  }
}

// A WMA file whose payload, 30 % of the way in, claims a media object of 4 GB, as a size
// misread past damage does (a run written twice, runs swapped): the platform's allocator,
// refused that under the helper's memory limit, aborts the helper part way through the file.
// What it decoded before is kept, and the file is told damaged, not in a format unread.
TEST_F(AudioDecoding, AWmaWhosePlatformDecoderAbortsPartWayKeepsWhatCameBefore) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizer builds run the helper without a memory limit";
#endif
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("song.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 30 * kRate)));
  const QString wma = dir_.filePath("song.wma");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "wmav2", wma}));
  std::vector<std::uint8_t> bytes = ReadBytes(wma);
  ASSERT_TRUE(testfiles::ClaimAHugeMediaObject(bytes, 0.3));
  auto job = NewJob(File("claims 4 GB.wma", bytes));
  Decode(job);
  ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
  // The sound before the damage at 9 s, less what the platform decoder held in its queues.
  EXPECT_GT(job->frame_count, 3 * kRate);
  EXPECT_LT(job->frame_count, 9 * kRate);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
}

// Raw AAC streams through the real helper: a LATM stream, whose frames mostly take the format
// of one before, reads as long as ffmpeg decodes it; a 16 KiB piece zeroed in an ADTS stream is
// told as music missing from where the piece lay, not from where the decode ended.
TEST_F(AudioDecoding, RawAacStreamsReadWholeAndAMissingPieceIsToldWhereItLay) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("six.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const QStringList latm = {"-c:a", "aac", "-f", "latm"};
  struct Case {
    const char* name;
    QStringList codec;
    bool piece_zeroed;  // the one at 40 % of its bytes
  };
  const Case cases[] = {
      {"stereo.latm", QStringList{"-ac", "2"} + latm, false},
      {"mono.latm", QStringList{"-ac", "1"} + latm, false},
      {"16 kHz mono.latm", QStringList{"-ac", "1", "-ar", "16000"} + latm, false},
      {"holed.aac", {"-c:a", "aac", "-b:a", "256k", "-f", "adts"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(c.name);
    ASSERT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + c.codec + QStringList{path}));
    const QString raw = dir_.filePath("decoded.raw");
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", path, "-ac", "2", "-ar", "44100",
                                      "-f", "s16le", raw}));
    const std::int64_t frames = QFileInfo(raw).size() / 4;
    if (c.piece_zeroed) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      const qint64 piece = file.size() * 4 / 10 / 16384 * 16384;
      file.seek(piece);
      file.write(QByteArray(16384, '\0'));
      file.close();
    }
    messages_.clear();
    auto job = NewJob(path);
    Decode(job);
    EXPECT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    if (!job->audio_ready) continue;
    if (!c.piece_zeroed) {
      EXPECT_TRUE(messages_.empty()) << messages_[0];
      EXPECT_NEAR(job->frame_count, frames, kRate / 100);
      continue;
    }
    ASSERT_EQ(messages_.size(), 1u);
    // "AUDIO_MUSIC_PASSED_OVER_FROM <read> without <missing> from <where>"
    const QStringList words = QString::fromStdString(messages_[0]).split(' ');
    ASSERT_EQ(words.size(), 6) << messages_[0];
    EXPECT_EQ(words[0], "AUDIO_MUSIC_PASSED_OVER_FROM");
    EXPECT_NEAR(words[3].toDouble(), 0.5, 0.15) << messages_[0];  // 16 KiB at 256 kbit/s
    EXPECT_NEAR(words[5].toDouble(), 2.4, 0.3) << messages_[0];
  }
}
