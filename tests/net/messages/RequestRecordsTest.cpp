// The crash-report, feedback and usage-log request bytes, and the feedback reply's text.
#include <gtest/gtest.h>

#include "tests/net/NetTestHelpers.h"
#include "net/messages/Base64Coder.h"
#include "net/messages/RequestRecords.h"

using namespace net_test;

TEST(CrashReportRecord, EmptyRecordIsThreeEmptyBlocks) {
  EXPECT_EQ(HexOf(CrashReportRecord().Encode()),
            "00 07 00 00 00 00 00 08 00 00 00 00 00 06 00 00 00 00");
}

TEST(CrashReportRecord, FieldsInMemberOrderWithTheReservedBlockLast) {
  CrashReportRecord record;
  record.version = "4.16.0";
  record.os = "LINUX";
  record.os_name = "Debian GNU/Linux 12 (bookworm)|||LINUX";
  record.cpu_architecture = "x86_64";
  record.machine_uuid = "ID";
  record.previous_log = Text("log\n");
  record.minidump = Bytes(300, 0xcc);
  record.platform_tag = "win10";
  const Bytes bytes = record.Encode();
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 6}));
  EXPECT_EQ(HexOf(Bytes(bytes.end() - 17, bytes.end())),
            "00 09 00 00 00 05 77 69 6e 31 30 00 06 00 00 00 00");
  const std::string hex = HexOf(bytes);
  EXPECT_NE(hex.find("00 08 00 00 01 2c cc"), std::string::npos);
  EXPECT_EQ(bytes.size(), 420u);

  record.os_name.clear();
  record.machine_uuid.clear();
  record.previous_log.clear();
  record.minidump.clear();
  EXPECT_EQ(Tags(record.Encode()), (std::vector<int>{1, 2, 4, 7, 8, 9, 6}));
}

TEST(FeedbackRecord, ReservedNumberAlwaysGoesOut) {
  EXPECT_EQ(HexOf(FeedbackRecord().Encode()), "00 03 00 00 00 04 00 00 00 00");
  FeedbackRecord negative;
  negative.reserved = -1;
  EXPECT_EQ(HexOf(negative.Encode()), "00 03 00 00 00 04 ff ff ff ff");
}

TEST(FeedbackRecord, FieldsAndTheirBytes) {
  FeedbackRecord record;
  record.feedback = "\xc3\xa9";  // é
  record.email = "a@b";
  record.machine_uuid = "u";
  record.version = "4.16.0";
  record.os_name = "n";
  record.platform_tag = "win10";
  record.language = "English";
  const Bytes bytes = record.Encode();
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 11}));
  EXPECT_EQ(HexOf(Bytes(bytes.begin(), bytes.begin() + 8)), "00 01 00 00 00 02 c3 a9");
  EXPECT_NE(HexOf(bytes).find("00 07 00 00 00 05 77 69 6e 31 30"), std::string::npos);

  record.email.clear();
  record.feedback = " ";
  const Bytes short_form = record.Encode();
  EXPECT_EQ(HexOf(Bytes(short_form.begin(), short_form.begin() + 17)),
            "00 01 00 00 00 01 20 00 03 00 00 00 04 00 00 00 00");
}

TEST(SessionLogRecord, ExactBytes) {
  const Base64Coder coder;
  SessionLogRecord record;
  record.log_base64 = coder.Base64Encode(Text("abc"));
  EXPECT_EQ(HexOf(record.Encode()), "00 01 00 00 00 04 59 57 4a 6a");
  record.log_base64 = coder.Base64Encode(Text("ab"));
  EXPECT_EQ(HexOf(record.Encode()), "00 01 00 00 00 04 59 57 49 3d");

  record.version = "4.16.0";
  record.os = "WINDOWS";
  record.build_os = "win10";
  const Bytes bytes = record.Encode();
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 4, 6}));
  EXPECT_EQ(HexOf(Bytes(bytes.end() - 11, bytes.end())), "00 06 00 00 00 05 77 69 6e 31 30");
  EXPECT_NE(HexOf(bytes).find("00 04 00 00 00 07 57 49 4e 44 4f 57 53"), std::string::npos);
  record.csproduct_uuid = "u";
  EXPECT_EQ(Tags(record.Encode()), (std::vector<int>{1, 2, 3, 4, 6}));

  EXPECT_TRUE(SessionLogRecord().Encode().empty());
}

TEST(FeedbackReply, TagOneFieldsMakeTheText) {
  struct Case {
    const char* what;
    Bytes plaintext;
    bool ok;
    std::string text;
  } cases[] = {
      {"empty reply", {}, true, ""},
      {"no tag 1", Field(2, Text("x")), true, ""},
      {"joined around another tag", Join({Field(1, Text("ab")), Field(5, Text("zz")), Field(1, Text("cd"))}),
       true, "abcd"},
      {"empty tag-1 field", Join({Field(1, {}), Field(1, Text("x"))}), true, "x"},
      {"tag 256 is not tag 1", Field(256, Text("x")), true, ""},
      {"zero byte kept", Field(1, Hex("61 00 62")), true, std::string("a\0b", 3)},
      {"tag 1 past the end", Field(1, Text("ab"), 3), false, ""},
      {"other tag past the end", Join({Field(1, Text("ab")), Field(2, Text("x"), 2)}), true, "ab"},
      {"other tag claiming 2^32-1 bytes", Join({Field(1, Text("ab")), Field(9, {}, 0xffffffffu)}), true, "ab"},
      {"cut header", Join({Field(1, Text("ab")), Hex("00 01 00")}), true, "ab"},
      {"length 2^31", Field(1, Text("ab"), 0x80000000u), false, ""},
  };
  for (const Case& c : cases) {
    std::string text = "old";
    EXPECT_EQ(ReadFeedbackReply(text, c.plaintext), c.ok) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}
