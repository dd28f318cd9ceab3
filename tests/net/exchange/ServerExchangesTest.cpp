// The typed exchanges against the local stand-in service: the request each one sends and
// what its caller gets from each kind of reply.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "common/TimeScale.h"
#include "formats/project/Pvxd.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"
#include "net/crypto/AesCbc.h"
#include "net/messages/RequestRecords.h"
#include "net/messages/UpdateCheckRecords.h"
#include "tests/formats/ProjectFixtures.h"
#include "tests/net/exchange/FakeService.h"

using namespace net_test;

namespace {

// A macro rather than a helper function, because ASSERT_TRUE ends only the function it expands in.
// Expanded in the test body it stops the whole test, with the service's own error text, before any
// exchange runs.
#define REQUIRE_SERVICE(service) \
  ASSERT_TRUE((service).started()) << (service).error().toStdString()

// The service's address for a reply of these plaintext bytes.
QString ReplyUrl(const FakeService& service, const Bytes& plaintext) {
  return service.BaseUrl(QString::fromStdString("reply-" + HexOf(plaintext)).remove(' '));
}

// Walks a stream of fields, each a two-byte tag and a four-byte length, both big-endian, then that
// many bytes. The header 00 09 00 00 00 07 is tag 9 with seven bytes after it, so the next field
// starts at 13. The first field with the tag wins.
std::string Payload(const Bytes& stream, int tag) {
  size_t position = 0;
  while (position + 6 <= stream.size()) {
    const int t = stream[position] << 8 | stream[position + 1];
    const uint32_t length = uint32_t(stream[position + 2]) << 24 | uint32_t(stream[position + 3]) << 16 |
                            uint32_t(stream[position + 4]) << 8 | stream[position + 5];
    if (t == tag) return std::string(stream.begin() + position + 6, stream.begin() + position + 6 + length);
    position += 6 + length;
  }
  // A marker instead of an empty string, so that a missing field can be told from one that is
  // there with no bytes.
  return "<absent>";
}

// The top-level fields of a well-formed stream, in order.
std::vector<std::pair<int, Bytes>> Fields(const Bytes& stream) {
  std::vector<std::pair<int, Bytes>> fields;
  size_t position = 0;
  while (position + 6 <= stream.size()) {
    const int tag = stream[position] << 8 | stream[position + 1];
    const uint32_t length = uint32_t(stream[position + 2]) << 24 | uint32_t(stream[position + 3]) << 16 |
                            uint32_t(stream[position + 4]) << 8 | stream[position + 5];
    // A length that points past the stream is cut at its end, so the last field holds what is
    // there. The position then moves beyond the size and the loop stops.
    const size_t end = std::min(stream.size(), position + 6 + length);
    fields.emplace_back(tag, Bytes(stream.begin() + position + 6, stream.begin() + end));
    position += 6 + length;
  }
  return fields;
}

}  // namespace

TEST(ServerExchanges, UpdateCheckSendsTheFactsAndReadsTheAnswer) {
  FakeService service;
  REQUIRE_SERVICE(service);
  // Tag 1 is the flag, 2 the address and 4 the message. Tag 3 is filled so that a client taking
  // its text from there would fail the checks below.
  const Bytes answer = Join({Field(1, {0, 1}), Field(2, Text("https://example.org/get")),
                             Field(3, Text("unused")), Field(4, Text("Version 5 is out."))});
  TestClient client(ReplyUrl(service, answer));
  // Each output starts with a value the answer does not give, so the checks below pass only if the
  // call wrote all three.
  std::string message = "old", url = "old";
  bool available = false;
  ASSERT_TRUE(client.api().CheckForUpdates(false, &message, &url, &available))
      << client.LogText().toStdString();
  EXPECT_EQ(message, "Version 5 is out.");
  EXPECT_EQ(url, "https://example.org/get");
  EXPECT_TRUE(available);

  const auto requests = service.Requests();
  // An ASSERT, since the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].endpoint, "px/u");
  const SystemInfo& facts = client.api().system_info_;
  EXPECT_TRUE(facts.collected_);
  // The expected request is rebuilt from the client's own collected facts where they differ by
  // machine, and from independent sources for the version, the architecture and the platform.
  // Comparing the encoded bytes also checks which fields are sent and in what order.
  UpdateCheckRequest expected;
  expected.version = VersionString().toStdString();
  expected.os = facts.os_;
  expected.os_name = facts.os_name_;
  expected.cpu_architecture = QSysInfo::buildCpuArchitecture().toStdString();
  expected.csproduct_uuid = facts.csproduct_uuid_;
  expected.build_os = platform_tag.toStdString();
  expected.language = "English";
  EXPECT_EQ(HexOf(requests[0].plaintext), HexOf(expected.Encode()));

  // Without a loaded language the request has no language field; a null message pointer
  // still gets the other two answers.
  client.texts_.language_.clear();
  // The first call left exactly the values expected again below. Without this reset a second call
  // that wrote nothing would pass.
  url.clear();
  available = false;
  ASSERT_TRUE(client.api().CheckForUpdates(false, nullptr, &url, &available));
  EXPECT_EQ(url, "https://example.org/get");
  EXPECT_TRUE(available);
  ASSERT_EQ(service.Requests().size(), 2u);
  // Tag 9 carries the language. It must be left out altogether, not sent empty.
  EXPECT_EQ(Payload(service.Requests()[1].plaintext, 9), "<absent>");
}

TEST(ServerExchanges, UpdateCheckRepliesWithoutFieldsOrBrokenOnes) {
  FakeService service;
  REQUIRE_SERVICE(service);
  struct Case {
    const char* name;
    Bytes answer;
    bool ok;
  };
  // The third argument of Field is the length its header declares: field 4 claims 40 bytes and
  // brings 3. The last case ends in three bytes, half of a six-byte header. Either one spoils the
  // whole answer, even though the flag before it is intact.
  const std::vector<Case> cases = {
      {"no fields", {}, true},
      {"unknown tags only", Join({Field(7, Text("x")), Field(300, {})}), true},
      {"address, no flag", Field(2, Text("https://example.org/")), true},
      {"message runs past the end", Join({Field(1, {1}), Field(4, Text("cut"), 40)}), false},
      {"header cut short", Join({Field(1, {1}), Bytes{0, 4, 0}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient client(ReplyUrl(service, c.answer));
    // These starting values serve both outcomes: a good reply must overwrite all three, with empty
    // strings and false for fields it lacks, and a refused one must leave all three as they were.
    std::string message = "kept", url = "kept";
    bool available = true;
    EXPECT_EQ(client.api().CheckForUpdates(true, &message, &url, &available), c.ok);
    // The user asked: a refused reply is told, never shown.
    EXPECT_EQ(client.messages_, c.ok ? std::vector<std::string>{} : std::vector<std::string>{"SERVER_REPLY_REFUSED"});
    if (c.ok) {
      EXPECT_EQ(message, "");
      // The expected address is read from the case's own answer: empty for the first two cases,
      // the given address for the third.
      EXPECT_EQ(url, Payload(c.answer, 2) == "<absent>" ? "" : Payload(c.answer, 2));
      EXPECT_FALSE(available);
    } else {
      EXPECT_EQ(message, "kept");
      EXPECT_EQ(url, "kept");
      EXPECT_TRUE(available);
    }
  }
  // A failed exchange writes nothing either.
  TestClient unreachable(QString("http://127.0.0.1:%1/").arg(ClosedPort()));
  std::string message = "kept", url = "kept";
  bool available = true;
  EXPECT_FALSE(unreachable.api().CheckForUpdates(false, &message, &url, &available));
  EXPECT_EQ(message + url, "keptkept");
  EXPECT_TRUE(available);
  EXPECT_TRUE(unreachable.messages_.empty());
}

TEST(ServerExchanges, FeedbackGivesTheAnswerTextOnlyFromAGoodReply) {
  FakeService service;
  REQUIRE_SERVICE(service);
  FeedbackRecord record;
  record.feedback = "The bass clef is wrong in bar 3.";
  record.email = "player@example.org";
  record.version = "4.16.0";
  struct Case {
    const char* name;
    Bytes answer;
    bool ok;
    std::string text;
  };
  // Only damage to the text itself counts as failure. Field 7 declares 9 bytes and has 1, yet
  // "Thanks" is still handed over; field 1 declares 10 and has 3, so the call fails and the
  // caller's "before" stays. Text split over several fields of tag 1 is joined in order.
  const std::vector<Case> cases = {
      {"text among other fields", Join({Field(5, Text("x")), Field(1, Text("Thanks")), Field(2, {})}), true,
       "Thanks"},
      {"two text fields", Join({Field(1, Text("Th")), Field(1, Text("anks"))}), true, "Thanks"},
      {"no text field", Field(3, Text("x")), true, ""},
      {"nothing at all", {}, true, ""},
      // The service took the feedback: a stray field at the end must not make the user send it again.
      {"other field runs past the end", Join({Field(1, Text("Thanks")), Field(7, Text("x"), 9)}), true, "Thanks"},
      {"text runs past the end", Field(1, Text("Tha"), 10), false, "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient client(ReplyUrl(service, c.answer));
    std::string text = "before";
    EXPECT_EQ(client.api().SendFeedback(record, client.api().feedback_path_, &text, true), c.ok);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(client.messages_, c.ok ? std::vector<std::string>{} : std::vector<std::string>{"SERVER_REPLY_REFUSED"});
  }
  // The service is shared by the clients of all the cases, and each sent the same record, so one
  // pass over its list covers them together.
  for (const auto& request : service.Requests()) {
    EXPECT_EQ(request.endpoint, "px/f");
    EXPECT_EQ(HexOf(request.plaintext), HexOf(record.Encode()));
  }
  // The client gives up after 0.3 s and the service answers after 3 s. Nothing of the reply has
  // arrived by then, which is told as a failure to connect and not as a time-out.
  TestClient slow(service.BaseUrl("slow-3000"), 0.3);
  std::string text = "before";
  EXPECT_FALSE(slow.api().SendFeedback(record, slow.api().feedback_path_, &text, true));
  EXPECT_EQ(text, "before");
  EXPECT_EQ(slow.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
}

TEST(ServerExchanges, CrashReportsAndUsageLogsIgnoreWhatTheReplyHolds) {
  FakeService service;
  REQUIRE_SERVICE(service);
  CrashReportRecord crash;
  crash.version = "4.16.0";
  crash.minidump = Bytes(3000, 0xab);
  crash.previous_log = Text("line one\nline two\n");
  SessionLogRecord usage;
  usage.log_base64 = "bGluZQ==";
  usage.version = "4.16.0";
  const Bytes odd_reply = Join({Field(1, Text("x")), Bytes{0, 9, 0, 0}});  // ends in a cut header
  // An empty answer and one ending in four bytes of a header must both count as success. The same
  // kind of cut makes the update check fail, but these two calls hand no reply text to their
  // caller.
  for (const Bytes& answer : {Bytes(), odd_reply}) {
    TestClient client(ReplyUrl(service, answer));
    EXPECT_TRUE(client.api().SendCrashReport(crash, client.api().crash_report_path_, true));
    EXPECT_TRUE(client.api().SendSessionLog(usage, client.api().usage_log_path_, false));
  }
  const auto requests = service.Requests();
  // Two answers with two calls each. The calls alternate, so the crash report comes first and the
  // usage log second.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].endpoint, "px/c");
  EXPECT_EQ(requests[0].plaintext, crash.Encode());
  EXPECT_EQ(requests[1].endpoint, "px/r");
  EXPECT_EQ(requests[1].plaintext, usage.Encode());

  // Failures: a crash report tells a timed-out user, the usage log at exit never does.
  TestClient slow(service.BaseUrl("slow-3000"), 0.3);
  EXPECT_FALSE(slow.api().SendCrashReport(crash, slow.api().crash_report_path_, true));
  EXPECT_FALSE(slow.api().SendSessionLog(usage, slow.api().usage_log_path_, false));
  // The list covers both calls above: the single entry is the crash report's, and the usage log
  // added none.
  EXPECT_EQ(slow.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
  // A body of no bytes is refused, unlike the empty plaintext above, which arrived in a proper
  // envelope.
  TestClient empty(service.BaseUrl("empty"));
  EXPECT_FALSE(empty.api().SendCrashReport(crash, empty.api().crash_report_path_, true));
  EXPECT_EQ(empty.messages_, std::vector<std::string>({"SERVER_REPLY_REFUSED"}));
}

// The usage log goes at exit, where nobody should wait: a slow service gets a few seconds,
// not the 20 s (more in a slow build) it would take to answer, nor the client's time-out,
// which stretches past that answer.
TEST(ServerExchanges, TheUsageLogGivesASlowServiceOnlyAFewSeconds) {
  FakeService service;
  REQUIRE_SERVICE(service);
  // Both the answer and the client's time-out stretch with the build, and the time-out is the
  // later of the two. An exchange that ends within the bound below can therefore have been ended
  // by neither.
  TestClient slow(service.BaseUrl(QString("slow-%1").arg(testtime::Ms(20000))), testtime::Ms(30000) / 1000.0);
  SessionLogRecord usage;
  usage.log_base64 = "bGluZQ==";
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(slow.api().SendSessionLog(usage, slow.api().usage_log_path_, false));
  EXPECT_LT(clock.elapsed(), 3000 + testtime::Ms(10000));  // well short of the 20 s answer
  // The lower bound shows that the call did wait for the service, so a send that failed at once
  // would not pass.
  EXPECT_GE(clock.elapsed(), 2500);
  EXPECT_TRUE(slow.messages_.empty());
}

// Replies the service's format allows, as an asking user meets them through the update check.
TEST(ServerExchanges, UpdateRepliesOfEveryAllowedShapeSayUpToDate) {
  FakeService service;
  REQUIRE_SERVICE(service);
  const Bytes key = Hex(kTestKeyHex);
  const Bytes iv(16, 0x42);
  // An envelope holds the IV in field 1 and the ciphertext in field 2. Here the ciphertext is that
  // of an empty plaintext, while the "IV only" case has no field 2 at all; both must open to an
  // empty answer.
  Bytes sealed_empty;
  AesCbc(key, iv).Encrypt({}, sealed_empty);
  const Bytes good = Join({Field(1, iv), Field(2, sealed_empty)});
  // These bodies are sent as they stand, so the damage lies in the envelope and not in the
  // plaintext. There, three stray bytes or an unknown field declaring 40 bytes and holding one are
  // tolerated, although like damage inside an update answer is refused.
  const struct {
    const char* name;
    Bytes body;
  } cases[] = {
      {"IV only", Field(1, iv)},
      {"three trailing bytes", Join({good, Hex("000102")})},
      {"another tag running past the end", Join({good, Field(5, Hex("01"), 40)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient client(service.BaseUrl(QString::fromStdString("raw-" + HexOf(c.body)).remove(' ')));
    std::string message = "kept", url = "kept";
    bool available = true;
    EXPECT_TRUE(client.api().CheckForUpdates(true, &message, &url, &available)) << client.LogText().toStdString();
    EXPECT_FALSE(available);
    EXPECT_EQ(message + url, "");
    EXPECT_TRUE(client.messages_.empty());
  }
}

TEST(ServerExchanges, AContributionIsTheProjectWithoutItsSpectrogramBytes) {
  FakeService service;
  REQUIRE_SERVICE(service);
  auto job = project_fixtures::MakeFixtureJob(1.0);
  QTemporaryDir dir;
  // Save writes to the path in this slot, so it must be set first. The file is the reference the
  // upload is compared with.
  job->output_paths[TranscriptionJob::kSlotProject] = dir.filePath("song.pvxd");
  ASSERT_TRUE(Pvxd().Save(job));
  const Bytes saved = project_fixtures::ReadBytes(dir.filePath("song.pvxd"));

  TestClient client(service.BaseUrl("ok"));
  client.api().UploadContribution(job);
  // UploadContribution gives its caller no result, so the message is what shows how it ended.
  EXPECT_EQ(client.messages_, std::vector<std::string>({"CONTRIBUTE_TRANSCRIPTION_SUCCEEDED"}));
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].endpoint, "px/contrib");
  const Bytes& sent = requests[0].plaintext;
  // Read as a field: tag 1, length 4, value 9. The project stream thus starts straight away, with
  // nothing put before it.
  EXPECT_EQ(HexOf(Bytes(sent.begin(), sent.begin() + 10)), "00 01 00 00 00 04 00 00 00 09");

  // Field by field the saved file, except for field 17, which is empty. The audio (field 43)
  // is compared by length only: its Ogg pages carry a random stream serial number.
  const auto saved_fields = Fields(saved);
  const auto sent_fields = Fields(sent);
  // Both lists are indexed together below, so a difference in count has to end the test here.
  ASSERT_EQ(sent_fields.size(), saved_fields.size());
  for (size_t i = 0; i < sent_fields.size(); ++i) {
    const int tag = saved_fields[i].first;
    SCOPED_TRACE("field " + std::to_string(tag));
    ASSERT_EQ(sent_fields[i].first, tag);
    if (tag == 17) {
      // The saved field must have content, or an empty one in the upload would prove nothing.
      EXPECT_FALSE(saved_fields[i].second.empty());
      EXPECT_TRUE(sent_fields[i].second.empty());
      ASSERT_LT(i + 1, sent_fields.size());
      EXPECT_EQ(sent_fields[i + 1].first, 18);  // directly followed by field 18
    } else if (tag == 43) {
      EXPECT_EQ(sent_fields[i].second.size(), saved_fields[i].second.size());
    } else {
      EXPECT_EQ(sent_fields[i].second, saved_fields[i].second);
    }
  }
  // Encoded, this is the bare header 00 11 00 00 00 00. Finding it in the raw bytes shows that the
  // field was sent with length zero and not dropped, without relying on the parser above.
  const Bytes empty17 = Field(17, {});
  EXPECT_NE(std::search(sent.begin(), sent.end(), empty17.begin(), empty17.end()), sent.end());

  // The job keeps its spectrogram.
  EXPECT_FALSE(job->spectrogram.data.empty());
}

// The user asked for the contribution: every failure is told, and never as thanks.
TEST(ServerExchanges, AFailedContributionIsToldNeverThanked) {
  auto job = project_fixtures::MakeFixtureJob(0.5);
  TestClient unreachable(QString("http://127.0.0.1:%1/").arg(ClosedPort()));
  unreachable.api().UploadContribution(job);
  // Comparing the whole list, not just looking for the message, also rules out a thanks beside it.
  EXPECT_EQ(unreachable.messages_, std::vector<std::string>({"SERVER_FAILED_TO_CONNECT"}));
  EXPECT_TRUE(unreachable.Logged("Send message failed."));

  FakeService service;
  REQUIRE_SERVICE(service);
  // An empty body and a broken envelope are replies that cannot be used; an HTTP error counts as a
  // service not reached. In the last mode field 1 declares 0x10, that is 16 bytes, and only the
  // byte aa follows, so the IV is cut short.
  const struct {
    const char* mode;
    const char* told;
  } cases[] = {{"empty", "SERVER_REPLY_REFUSED"},
               {"status-503", "SERVER_FAILED_TO_CONNECT"},
               {"raw-000100000010aa", "SERVER_REPLY_REFUSED"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TestClient client(service.BaseUrl(c.mode));
    client.api().UploadContribution(job);
    EXPECT_EQ(client.messages_, std::vector<std::string>({c.told}));
  }
  // With no service set up the user gets a third message, distinct from both an unreachable
  // service and a refused reply.
  auto unconfigured = TestClient::Unconfigured();
  unconfigured->api().UploadContribution(job);
  EXPECT_EQ(unconfigured->messages_, std::vector<std::string>({"SERVICE_NOT_CONFIGURED"}));
}
