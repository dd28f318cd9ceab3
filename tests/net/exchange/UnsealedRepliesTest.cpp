// An HTTP 200 whose body is no sealed envelope (a captive portal's login page, a proxy's
// error page, noise) is no answer: every exchange a user can ask for fails and tells them the
// answer could not be read, and nothing of the body reaches the caller.
#include <gtest/gtest.h>

#include <functional>

#include "formats/project/Pvxd.h"
#include "net/messages/RequestRecords.h"
#include "tests/formats/ProjectFixtures.h"
#include "tests/net/exchange/FakeService.h"

using namespace net_test;

namespace {

Bytes RandomBytes(size_t n, uint64_t seed) {
  Lcg random{seed};
  Bytes bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random.Next());
  return bytes;
}

struct Body {
  const char* name;
  Bytes bytes;
};

std::vector<Body> BodiesThatAreNoEnvelope() {
  const std::string login_page =
      "<html><head><title>Sign in</title></head><body><form>Log in!</form></body></html>\r\n";
  return {
      {"83-byte HTML page", Text(login_page)},
      {"4096 random bytes", RandomBytes(4096, 95)},
      {"gzip bytes", Hex("1f8b080000000000020363601805a360140c77000080170b06e8030000")},
      {"one byte", Hex("0a")},
      {"a plain OK", Text("OK")},
      {"JSON", Text("{\"status\":\"ok\",\"update_available\":false}")},
      {"ciphertext without its IV", Field(2, Bytes(16, 0x5a))},
  };
}

}  // namespace

TEST(UnsealedReplies, NoExchangeTakesABodyWithoutEnvelopeAsAnAnswer) {
  FakeService service;
  ASSERT_TRUE(service.started()) << service.error().toStdString();
  auto job = project_fixtures::MakeFixtureJob(0.5);
  FeedbackRecord feedback;
  feedback.feedback = "The triplets vanish in bar 3.";
  CrashReportRecord crash;
  crash.minidump = Text("Partivox crash dump 1\n");

  struct Exchange {
    const char* name;
    // Runs the exchange as an asking user would; false when it failed.
    std::function<bool(TestClient&)> run;
  };
  const Exchange exchanges[] = {
      {"update check",
       [](TestClient& client) {
         std::string message = "kept", url = "kept";
         bool available = true;
         const bool ok = client.api().CheckForUpdates(true, &message, &url, &available);
         EXPECT_EQ(message + url, "keptkept");
         EXPECT_TRUE(available);
         return ok;
       }},
      {"feedback",
       [&](TestClient& client) {
         std::string text = "kept";
         const bool ok = client.api().SendFeedback(feedback, client.api().feedback_path_, &text, true);
         EXPECT_EQ(text, "kept");
         return ok;
       }},
      {"contribution",
       [&](TestClient& client) {
         client.api().UploadContribution(job);
         // Told as refused, never thanked.
         return client.messages_ != std::vector<std::string>{"SERVER_REPLY_REFUSED"};
       }},
      {"crash report",
       [&](TestClient& client) { return client.api().SendCrashReport(crash, client.api().crash_report_path_, true); }},
  };
  for (const Body& body : BodiesThatAreNoEnvelope()) {
    for (const Exchange& exchange : exchanges) {
      SCOPED_TRACE(std::string(body.name) + " / " + exchange.name);
      TestClient client(service.BaseUrl(QString::fromStdString("raw-" + HexOf(body.bytes)).remove(' ')));
      EXPECT_FALSE(exchange.run(client));
      EXPECT_EQ(client.messages_, std::vector<std::string>{"SERVER_REPLY_REFUSED"});
      EXPECT_TRUE(client.Logged("Send message failed: the reply from")) << client.LogText().toStdString();
    }
  }
}

// The one body of no fields that still is an answer: the IV alone.
TEST(UnsealedReplies, AnIvAloneIsStillAnAnswerWithoutFields) {
  FakeService service;
  ASSERT_TRUE(service.started()) << service.error().toStdString();
  TestClient client(service.BaseUrl(QString::fromStdString("raw-" + HexOf(Field(1, Bytes(16, 0x42)))).remove(' ')));
  CrashReportRecord crash;
  crash.minidump = Text("dump");
  EXPECT_TRUE(client.api().SendCrashReport(crash, client.api().crash_report_path_, true));
  std::string text = "kept";
  FeedbackRecord feedback;
  feedback.feedback = "hello";
  EXPECT_TRUE(client.api().SendFeedback(feedback, client.api().feedback_path_, &text, true));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(client.messages_.empty());
}
