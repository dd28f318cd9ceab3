// The update check's request bytes, exactly, and how the reply's fields fill the reply.
#include <gtest/gtest.h>

#include "tests/net/NetTestHelpers.h"
#include "net/messages/UpdateCheckRecords.h"

using namespace net_test;

// Each member that is set becomes a two-byte tag, a four-byte length and the raw text, high byte
// first. "4.16.0" is six characters, hence the length 00 00 00 06.
TEST(UpdateCheckRequest, ExactBytes) {
  UpdateCheckRequest version_only;
  version_only.version = "4.16.0";
  EXPECT_EQ(HexOf(version_only.Encode()), "00 01 00 00 00 06 34 2e 31 36 2e 30");

  // Members left empty are omitted altogether rather than sent with length zero, so a request with
  // nothing set has no bytes.
  EXPECT_TRUE(UpdateCheckRequest().Encode().empty());

  UpdateCheckRequest four;
  four.version = "4.16.0";
  four.os = "WINDOWS";
  four.build_os = "win10";
  four.language = "English";
  EXPECT_EQ(HexOf(four.Encode()),
            "00 01 00 00 00 06 34 2e 31 36 2e 30 "
            "00 02 00 00 00 07 57 49 4e 44 4f 57 53 "
            "00 06 00 00 00 05 77 69 6e 31 30 "
            "00 09 00 00 00 07 45 6e 67 6c 69 73 68");

  UpdateCheckRequest french;
  // The literal is split because a hex escape takes every hex digit that follows, and the "a" of
  // "ais" is one. The length counts UTF-8 bytes, not letters: 9 for these 8 letters.
  french.language = "Fran\xc3\xa7" "ais";
  EXPECT_EQ(HexOf(french.Encode()), "00 09 00 00 00 09 46 72 61 6e c3 a7 61 69 73");

  UpdateCheckRequest blank;
  // A single space counts as set: the encoder tests for emptiness and does not trim.
  blank.os_name = " ";
  EXPECT_EQ(HexOf(blank.Encode()), "00 03 00 00 00 01 20");
}

// Each value is its own tag number, so a member written under the wrong tag is easy to spot in the
// bytes. Tags 7 and 8 are not used by the request, and the order skips from 6 to 9.
TEST(UpdateCheckRequest, AllMembersGoOutByRisingTag) {
  UpdateCheckRequest request;
  request.version = "1";
  request.os = "2";
  request.os_name = "3";
  request.cpu_architecture = "4";
  request.csproduct_uuid = "5";
  request.build_os = "6";
  request.language = "9";
  const Bytes bytes = request.Encode();
  EXPECT_EQ(Tags(bytes), (std::vector<int>{1, 2, 3, 4, 5, 6, 9}));
  // Encoding must not alter the request, so a second call gives the same bytes.
  EXPECT_EQ(request.Encode(), bytes);
  // Clearing a member removes its field and leaves the other tags unchanged; they are not
  // renumbered.
  request.os_name.clear();
  request.csproduct_uuid.clear();
  EXPECT_EQ(Tags(request.Encode()), (std::vector<int>{1, 2, 4, 6, 9}));
}

TEST(UpdateCheckReply, FieldsFillTheReply) {
  const Bytes yes = Field(1, Hex("01"));
  const Bytes url = Field(2, Text("https://x/"));
  const Bytes message = Field(4, Text("hi"));
  // The flag is true when its last byte is not zero: 00 00 00 01 is true but 00 00 01 00 is false,
  // and an empty flag is false. A repeated flag replaces the earlier one, while repeated message
  // fields are joined, "ab" and "cd" giving "abcd". An empty plaintext is a valid reply with
  // nothing in it.
  struct Case {
    const char* what;
    Bytes plaintext;
    bool available;
    std::string download_url;
    std::string extra_text;
    std::string message;
  } cases[] = {
      {"empty", {}, false, "", "", ""},
      {"flag 1", yes, true, "", "", ""},
      {"flag 0", Field(1, Hex("00")), false, "", "", ""},
      {"flag 2", Field(1, Hex("02")), true, "", "", ""},
      {"flag 255", Field(1, Hex("ff")), true, "", "", ""},
      {"wide flag ending in 1", Join({Field(1, Hex("00000001")), message}), true, "", "", "hi"},
      {"wide flag ending in 0", Join({Field(1, Hex("00000100")), message}), false, "", "", "hi"},
      {"empty flag", Join({Field(1, {}), message}), false, "", "", "hi"},
      {"last flag decides", Join({yes, Field(1, Hex("00"))}), false, "", "", ""},
      {"order 4 2 1", Join({message, url, yes}), true, "https://x/", "", "hi"},
      {"order 1 2 4", Join({yes, url, message}), true, "https://x/", "", "hi"},
      {"message joined", Join({Field(4, Hex("6162")), Field(4, Hex("6364"))}), false, "", "", "abcd"},
      {"empty message field", Join({Field(4, {}), url}), false, "https://x/", "", ""},
      {"extra text kept apart", Field(3, Text("x")), false, "", "x", ""},
      {"unknown tags", Join({Field(6, Text("a")), yes, Field(300, Text("b")), Field(0, {}),
                             Field(65535, Hex("00")), message}),
       true, "", "", "hi"},
      {"bytes kept as they are", Field(4, Hex("00 ff 61")), false, "", "", std::string("\0\xff" "a", 3)},
  };
  for (const Case& c : cases) {
    UpdateCheckReply reply;
    // Starts as the opposite of the expected flag, and the texts start as "old", so a member that
    // Decode fails to reset shows up even when its field is absent.
    reply.update_available = !c.available;
    reply.download_url = "old";
    reply.extra_text = "old";
    reply.message = "old";
    ASSERT_TRUE(UpdateCheckReply::Decode(reply, c.plaintext)) << c.what;
    EXPECT_EQ(reply.update_available, c.available) << c.what;
    EXPECT_EQ(reply.download_url, c.download_url) << c.what;
    EXPECT_EQ(reply.extra_text, c.extra_text) << c.what;
    EXPECT_EQ(reply.message, c.message) << c.what;
  }
}

// Decoding is stricter than opening the envelope: one stray byte after the last field, or an
// unknown tag cut short, refuses the whole reply here, while OpenReply accepts both.
TEST(UpdateCheckReply, CutOrDamagedRepliesFailAndLeaveNothing) {
  // 31 bytes: 7 for the flag, 16 for the address and 8 for the message. Cutting the last byte
  // leaves one where the message declares two.
  const Bytes good = Join({Field(1, Hex("01")), Field(2, Text("https://x/")), Field(4, Text("hi"))});
  struct Case {
    const char* what;
    Bytes plaintext;
  } cases[] = {
      {"cut inside the message", Bytes(good.begin(), good.end() - 1)},
      {"cut inside a header", Bytes(good.begin(), good.begin() + 3)},
      {"one trailing byte", Join({good, Hex("00")})},
      {"five trailing bytes", Join({good, Hex("0004000000")})},
      {"length 4294967295", Join({good, Field(9, {}, 0xffffffffu)})},
      {"flag past the end", Field(1, {}, 1)},
      {"unknown tag past the end", Join({good, Field(7, Hex("01"), 2)})},
  };
  for (const Case& c : cases) {
    UpdateCheckReply reply;
    reply.message = "old";
    EXPECT_FALSE(UpdateCheckReply::Decode(reply, c.plaintext)) << c.what;
    // In several cases the flag and address are intact and come before the damage. They must still
    // be cleared, so a caller never sees half a reply, and the old message goes too.
    EXPECT_FALSE(reply.update_available) << c.what;
    EXPECT_TRUE(reply.download_url.empty() && reply.extra_text.empty() && reply.message.empty())
        << c.what;
  }
}
