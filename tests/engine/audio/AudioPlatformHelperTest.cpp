// The platform decoder's helper as the decoding sees it: whatever becomes of it is a message,
// the sound it sent before it died is kept, a slow start is waited for, a stall is started
// again, a cancel ends it, and no process is left; the sound after a gap in a file's timestamps,
// or after a frame the decoder drops, keeps its time, and a jump that no pause explains is read
// on.
#include "AudioDecodingFixture.h"
#include "common/AsfEdits.h"

#include <algorithm>

using namespace audiotest;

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

// A whole Matroska file of one cluster of sound blocks, one each 50 ms from 0 to to_ms, none
// from pause_ms to resume_ms: 5 s without a pause.
std::vector<std::uint8_t> WholeMatroska(int to_ms = 5000, int pause_ms = 0, int resume_ms = 0) {
  std::vector<std::uint8_t> cluster = {0xE7, 0x81, 0x00};  // its timestamp, 0
  for (int ms = 0; ms <= to_ms; ms += 50) {
    if (ms >= pause_ms && ms < resume_ms) continue;
    const std::uint8_t block[] = {0xA3, 0x84, 0x81, std::uint8_t(ms >> 8), std::uint8_t(ms), 0x80};
    cluster.insert(cluster.end(), std::begin(block), std::end(block));
  }
  const std::uint8_t info_and_tracks[] = {
      0x15, 0x49, 0xA9, 0x66, 0x87, 0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40,  // ticks of 1 ms
      0x16, 0x54, 0xAE, 0x6B, 0x88, 0xAE, 0x86, 0xD7, 0x81, 0x01, 0x83, 0x81, 0x02};
  const std::size_t segment = sizeof info_and_tracks + 6 + cluster.size();
  std::vector<std::uint8_t> bytes = {
      0x1A, 0x45, 0xDF, 0xA3, 0x87, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm',  // EBML, "webm"
      0x18, 0x53, 0x80, 0x67, std::uint8_t(0x40 | segment >> 8), std::uint8_t(segment)};
  bytes.insert(bytes.end(), std::begin(info_and_tracks), std::end(info_and_tracks));
  const std::uint8_t head[] = {0x1F, 0x43, 0xB6, 0x75, std::uint8_t(0x40 | cluster.size() >> 8),
                               std::uint8_t(cluster.size())};
  bytes.insert(bytes.end(), std::begin(head), std::end(head));
  bytes.insert(bytes.end(), cluster.begin(), cluster.end());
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

// Silence the helper placed at a gap stands in the decoded audio where it was placed, the
// sound after it kept at its time, in a container whose blocks time the pause (a Matroska file
// with none from 1 s to 2 s). In a container that times no pauses the sound follows on.
TEST_F(AudioDecoding, SilencePlacedAtAGapStandsWhereTheHelperPlacedIt) {
  helper_.program = testpaths::BinaryDir() + "/tests/decode_stand_in";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool silence_stands;
  };
  const Case cases[] = {
      {"gap.mka", WholeMatroska(2950, 1000, 2000), true},
      {"gap.m4a", {'g', 'a', 'p'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(c.name, c.bytes));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    // The stand-in's sound is one value throughout.
    const std::size_t second = std::size_t(44100 * job->channel_count);
    ASSERT_FALSE(job->samples.empty());
    const std::int16_t sound = job->samples[0];
    EXPECT_NE(sound, 0);
    if (!c.silence_stands) {
      EXPECT_EQ(job->samples, std::vector<std::int16_t>(2 * second, sound));
      continue;
    }
    ASSERT_EQ(job->frame_count, 3 * 44100);
    ASSERT_EQ(job->samples.size(), 3 * second);
    std::vector<std::int16_t> expected(3 * second, sound);
    std::fill(expected.begin() + std::ptrdiff_t(second),
              expected.begin() + std::ptrdiff_t(2 * second), 0);
    EXPECT_EQ(job->samples, expected);
  }
}

// A recorder that pauses writes a gap in its sound's timestamps (3 s, then 3 s from 5 s on): the
// sound after it keeps its time, with silence before it, so that notes and beats keep the file's
// timeline. The same file without the gap comes back as long as its sound.
TEST_F(AudioDecoding, SoundAfterAGapInTheTimestampsKeepsItsTime) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("sweep.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  // The mean level of the first channel from one second to another.
  const auto level = [](const std::vector<std::int16_t>& samples, double from, double to) {
    double sum = 0;
    const std::size_t first = std::size_t(from * kRate), last = std::size_t(to * kRate);
    for (std::size_t i = first; i < last && 2 * i < samples.size(); ++i)
      sum += std::abs(double(samples[2 * i]));
    return sum / double(last - first);
  };
  struct Case {
    const char* name;
    QStringList codec;
  };
  const Case cases[] = {
      {"opus.mka", {"-c:a", "libopus"}},
      {"vorbis.webm", {"-c:a", "libvorbis"}},
      {"wmav2.wma", {"-c:a", "wmav2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString whole = dir_.filePath(QString("whole ") + c.name);
    const QString gapped = dir_.filePath(QString("gapped ") + c.name);
    ASSERT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + c.codec + QStringList{whole}));
    ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", whole, "-c", "copy", "-bsf:a",
                                      "setts=ts='if(gte(PTS,3/TB),PTS+2/TB,PTS)'", gapped}));
    messages_.clear();
    auto job = NewJob(whole);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_NEAR(job->frame_count, 6 * kRate, kRate / 10);
    const std::int32_t whole_frames = job->frame_count;

    messages_.clear();
    job = NewJob(gapped);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    // Within the millisecond the containers' timestamps count in.
    EXPECT_NEAR(job->frame_count, whole_frames + 2 * kRate, kRate / 100);
    EXPECT_GT(level(job->samples, 2.5, 2.9), 3000);
    EXPECT_EQ(level(job->samples, 3.1, 4.9), 0);
    EXPECT_GT(level(job->samples, 5.1, 5.5), 3000);
    // A measure that holds the gap among what the blocks hold tells it as music lost there.
    if (!messages_.empty()) {
      EXPECT_EQ(messages_,
                std::vector<std::string>{"AUDIO_MUSIC_PASSED_OVER_FROM 6.0 without 2.0 from 3.0"});
    }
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

// Past damage in the middle of a fragmented M4A, the helper is handed the stream that passes
// over it: the sound of the fragments after the damage comes at their own times, with silence
// where the damage was, and the damaged stretch alone is told.
TEST_F(AudioDecoding, SoundPastDamageInAFragmentedM4aKeepsItsTime) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("gst-launch-1.0"))
    GTEST_SKIP() << "ffmpeg or gst-launch-1.0 is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("sweep.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const auto level = [](const std::vector<std::int16_t>& samples, double from, double to) {
    double sum = 0;
    const std::size_t first = std::size_t(from * kRate), last = std::size_t(to * kRate);
    for (std::size_t i = first; i < last && 2 * i < samples.size(); ++i)
      sum += std::abs(double(samples[2 * i]));
    return sum / double(last - first);
  };
  const QString muxed = dir_.filePath("muxed.m4a");
  ASSERT_TRUE(RunEncoder("gst-launch-1.0",
                         {"-q", "filesrc", "location=" + wav, "!", "wavparse", "!", "audioconvert",
                          "!", "avenc_aac", "!", "mp4mux", "fragment-duration=500", "!", "filesink",
                          "location=" + muxed}));
  const QString a_frame = dir_.filePath("a frame.m4a");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "aac", "-movflags",
                                    "frag_every_frame+empty_moov", a_frame}));
  const auto read = [](const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  };
  QByteArray zeroed = read(muxed);
  zeroed.replace(zeroed.size() / 2, 16384, QByteArray(16384, '\0'));
  QByteArray size_zeroed = read(a_frame);
  size_zeroed.replace(size_zeroed.indexOf("moof", size_zeroed.size() / 2) - 4, 4,
                      QByteArray(4, '\0'));
  const struct {
    const char* name;
    QByteArray bytes;
    bool told;      // a frame lost is too little to tell
    double silent;  // a moment inside the silence placed; -1 where none is
  } cases[] = {
      {"GStreamer's fragments, 16 KiB zeroed at half.m4a", zeroed, true, 3.5},
      {"a fragment a frame, a size zeroed at half.m4a", size_zeroed, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    auto job = NewJob(File(c.name, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_NEAR(job->frame_count, 6 * kRate, kRate / 10);
    EXPECT_GT(level(job->samples, 0.5, 2.0), 3000);
    EXPECT_GT(level(job->samples, 4.5, 5.5), 3000);
    if (c.silent >= 0) {
      EXPECT_EQ(level(job->samples, c.silent - 0.05, c.silent + 0.05), 0);
    }
    if (c.told) {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].rfind("AUDIO_MUSIC_PASSED_OVER_FROM ", 0), 0u) << messages_[0];
    } else {
      EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
    }
  }
}

// The media data box of an MP4 nearest the middle of the file, as its offset and size; -1
// where the file has none.
std::pair<std::int64_t, std::int64_t> MiddleMediaData(const std::vector<std::uint8_t>& bytes) {
  std::pair<std::int64_t, std::int64_t> nearest(-1, 0);
  const std::int64_t middle = std::int64_t(bytes.size()) / 2;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    const std::int64_t size = std::int64_t(bytes[at]) << 24 | bytes[at + 1] << 16 |
                              bytes[at + 2] << 8 | bytes[at + 3];
    if (size < 8) break;
    const std::int64_t box_middle = std::int64_t(at) + size / 2;
    if (std::memcmp(&bytes[at + 4], "mdat", 4) == 0 &&
        (nearest.first < 0 || std::abs(box_middle - middle) <
                                  std::abs(nearest.first + nearest.second / 2 - middle)))
      nearest = {std::int64_t(at), size};
    at += std::size_t(size);
  }
  return nearest;
}

// FLAC frames in MP4 carry their own checksums, and the platform decoder drops one that fails
// them without a break in its timestamps. One bit flipped in the frame nearest the middle, or
// 16 KiB zeroed there: the decode is as long as the undamaged file's, the music after the
// damage stands at its time, and the dropped frames' place is silence.
TEST_F(AudioDecoding, SoundPastAFlacFrameTheDecoderDropsKeepsItsTime) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("sweep.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const QStringList flac = {"-c:a", "flac", "-strict", "-2"};
  struct Case {
    const char* name;
    QStringList form;
    bool zeroed;  // the 16 KiB zeroed lie inside one media data box
  };
  const Case cases[] = {
      {"flac.mp4", flac, true},
      {"fragmented flac.mp4",
       flac + QStringList{"-movflags", "frag_keyframe+empty_moov", "-frag_duration", "500000"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString whole_path = dir_.filePath(QString("whole ") + c.name);
    ASSERT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + c.form + QStringList{whole_path}));
    messages_.clear();
    auto job = NewJob(whole_path);
    Decode(job);
    ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    const std::vector<std::int16_t> whole = job->samples;

    const std::vector<std::uint8_t> whole_bytes = ReadBytes(whole_path);
    const auto [mdat, mdat_size] = MiddleMediaData(whole_bytes);
    ASSERT_GE(mdat, 0);
    const std::size_t middle = std::size_t(mdat + mdat_size / 2);
    // One frame dropped by its checksum alone; 16 KiB zeroed, whose frames the decoder's
    // timestamps skip as well: each loss put back once.
    struct Damage {
      const char* name;
      std::size_t bytes;  // zeroed from the middle; 0: one bit flipped there
      std::size_t silent;  // frames of silence at least, from the first that differs
      std::size_t after;   // where the sweep stands at its time again, in frames from it
    };
    const Damage damages[] = {{"flipped", 0, 4608 - 64, 4608}, {"zeroed", 16384, 4608, kRate}};
    for (const Damage& damage : damages) {
      if (damage.bytes > 0 && !c.zeroed) continue;
      SCOPED_TRACE(damage.name);
      std::vector<std::uint8_t> bytes = whole_bytes;
      if (damage.bytes == 0) {
        bytes[middle] ^= 0x08;
      } else {
        std::fill_n(bytes.begin() + std::ptrdiff_t(middle), damage.bytes, 0);
      }
      messages_.clear();
      job = NewJob(File(QString(damage.name) + " " + c.name, bytes));
      Decode(job);
      ASSERT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
      const std::vector<std::int16_t>& damaged = job->samples;
      EXPECT_NEAR(double(damaged.size()), double(whole.size()), 2 * 0.003 * kRate);
      // The first frame where the two differ begins the damage, near the middle.
      const std::size_t common = std::min(damaged.size(), whole.size()) / 2;
      std::size_t first = 0;
      while (first < common && damaged[2 * first] == whole[2 * first]) ++first;
      ASSERT_GT(first, std::size_t(2 * kRate));
      ASSERT_LT(first, std::size_t(4 * kRate));
      // Silence through most of what was dropped, the sweep at its time after it.
      EXPECT_TRUE(std::all_of(damaged.begin() + std::ptrdiff_t(2 * first),
                              damaged.begin() + std::ptrdiff_t(2 * (first + damage.silent)),
                              [](std::int16_t sample) { return sample == 0; }));
      int largest_difference = 0;
      for (std::size_t i = 2 * (first + damage.after);
           i < std::min(damaged.size(), std::size_t(2 * 5.5 * kRate)); ++i)
        largest_difference = std::max(largest_difference, std::abs(damaged[i] - whole[i]));
      EXPECT_LE(largest_difference, 1);
      // Told once, from the frame dropped.
      ASSERT_EQ(messages_.size(), 1u);
      const QStringList words = QString::fromStdString(messages_[0]).split(' ');
      ASSERT_EQ(words.size(), 6) << messages_[0];
      EXPECT_EQ(words[0], "AUDIO_MUSIC_PASSED_OVER_FROM");
      EXPECT_NEAR(words[5].toDouble(), double(first) / kRate, 0.06) << messages_[0];
    }
  }
}

// Two recordings joined end to end, the second's times running on later than the first's end
// (a stream with a break inserted), and one flipped bit in a transport stream's clock: the
// decoder's timestamps jump, but neither container measures a pause there. The sound follows
// on, as long as the same join without the jump.
TEST_F(AudioDecoding, AJoinOrAClockWhoseTimesJumpReadsOnWithoutSilence) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps.sh)";
  constexpr int kRate = 44100;
  const QString wav = File("song.wav", Wav16Bytes(kRate, 2, TestSignal(kRate, 2, 6 * kRate)));
  const auto read = [this](const QString& path) {
    messages_.clear();
    auto job = NewJob(path);
    Decode(job);
    EXPECT_TRUE(job->audio_ready) << (messages_.empty() ? "" : messages_[0]);
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    return job->frame_count;
  };
  // The first 3 s, then the rest with its times from `from` on, joined.
  const auto joined = [&](const QString& name, const QStringList& form, int from) {
    const QString first = dir_.filePath("first " + name);
    const QString second = dir_.filePath(QString("second %1 ").arg(from) + name);
    const QStringList offset = {"-output_ts_offset", QString::number(from), second};
    EXPECT_TRUE(RunEncoder("ffmpeg", QStringList{"-v", "error", "-y", "-t", "3", "-i", wav} + form +
                                         QStringList{first}));
    EXPECT_TRUE(RunEncoder(
        "ffmpeg", QStringList{"-v", "error", "-y", "-ss", "3", "-i", wav} + form + offset));
    std::vector<std::uint8_t> bytes = ReadBytes(first);
    const std::vector<std::uint8_t> after = ReadBytes(second);
    bytes.insert(bytes.end(), after.begin(), after.end());
    return File(QString("joined %1 ").arg(from) + name, bytes);
  };
  struct Case {
    const char* name;
    QStringList form;
  };
  const Case cases[] = {
      {"aac.ts", {"-c:a", "aac", "-f", "mpegts"}},
      {"ac3.ts", {"-c:a", "ac3", "-f", "mpegts"}},
      {"mp2.ts", {"-c:a", "mp2", "-f", "mpegts"}},
      {"mp2.vob", {"-c:a", "mp2", "-f", "vob"}},
      {"ac3.vob", {"-c:a", "ac3", "-f", "vob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t continuous = read(joined(c.name, c.form, 3));
    EXPECT_NEAR(continuous, 6 * kRate, kRate / 10);
    EXPECT_NEAR(read(joined(c.name, c.form, 5)), continuous, kRate / 50);
  }
  // The first packet past a quarter that carries a clock reference, its highest bit flipped.
  const QString ts = dir_.filePath("whole ac3.ts");
  ASSERT_TRUE(RunEncoder("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "ac3", ts}));
  std::vector<std::uint8_t> bytes = ReadBytes(ts);
  const std::int32_t whole = read(ts);
  const std::size_t packets = bytes.size() / 188;
  std::size_t at = packets / 4;
  const auto carries_clock = [&bytes](std::size_t p) {
    const std::uint8_t* packet = &bytes[188 * p];
    return packet[0] == 0x47 && (packet[3] & 0x20) && packet[4] > 0 && (packet[5] & 0x10);
  };
  while (at < packets && !carries_clock(at)) ++at;
  ASSERT_LT(at, packets);
  bytes[188 * at + 6] ^= 0x80;
  EXPECT_NEAR(read(File("clock flipped ac3.ts", bytes)), whole, kRate / 50);
}
