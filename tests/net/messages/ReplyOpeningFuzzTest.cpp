// Damaged and hostile reply bodies through the opening and every reply decoder: each gives a
// result or a failure, never a crash, a hang, a throw or a read outside the body (the
// sanitizer builds run this too).
#include <gtest/gtest.h>

#include "tests/net/NetTestHelpers.h"
#include "net/messages/RequestRecords.h"
#include "net/messages/SealedEnvelope.h"
#include "net/messages/UpdateCheckRecords.h"

using namespace net_test;

namespace {

const MessageKey kKey = MessageKey::FromBytes(Hex("0f0e0d0c0b0a09080706050403020100"));

Bytes SealedReply() {
  UpdateCheckRequest fields;  // any tagged fields will do as a reply's plaintext
  fields.version = "4.16.0";
  fields.os_name = "A long enough name to need three blocks|||LINUX";
  Bytes envelope;
  SealMessage(kKey, fields.Encode(), envelope);
  return envelope;
}

// Opens and decodes; returns whether the body opened. Nothing may throw.
bool OpenAndDecode(const Bytes& body) {
  Bytes plaintext;
  bool opened = false;
  EXPECT_NO_THROW({
    opened = OpenReply(kKey, body, plaintext);
    UpdateCheckReply reply;
    UpdateCheckReply::Decode(reply, opened ? plaintext : body);
    std::string text;
    ReadFeedbackReply(text, opened ? plaintext : body);
  });
  return opened;
}

}  // namespace

// A cut reply never opens to a part of its plaintext: cut before its IV is whole or inside
// the ciphertext it fails; cut between the two it holds no fields at all.
TEST(ReplyOpeningFuzz, EveryTruncationFailsOrOpensToNothing) {
  const Bytes reply = SealedReply();
  ASSERT_TRUE(OpenAndDecode(reply));
  for (size_t size = 0; size < reply.size(); ++size) {
    const Bytes cut(reply.begin(), reply.begin() + size);
    Bytes plaintext = {7};
    const bool opened = OpenReply(kKey, cut, plaintext);
    const bool iv_whole_and_no_ciphertext = size >= 22 && size < 28;
    EXPECT_EQ(opened, iv_whole_and_no_ciphertext) << size;
    if (opened) {
      EXPECT_TRUE(plaintext.empty()) << size;
    }
    OpenAndDecode(cut);
  }
}

TEST(ReplyOpeningFuzz, FlippedBytesNeverCrash) {
  const Bytes reply = SealedReply();
  Lcg random{2024};
  for (int round = 0; round < 3000; ++round) {
    Bytes body = reply;
    const int flips = 1 + int(random.Next() % 4);
    for (int i = 0; i < flips; ++i) body[random.Next() % body.size()] ^= uint8_t(1 + random.Next() % 255);
    // A flip in a header usually breaks the layout; one in the ciphertext usually breaks the
    // padding. Either way the call returns.
    OpenAndDecode(body);
  }
}

TEST(ReplyOpeningFuzz, RandomBodiesNeverCrash) {
  Lcg random{99};
  for (int round = 0; round < 3000; ++round) {
    Bytes body(random.Next() % 96);
    for (uint8_t& b : body) b = uint8_t(random.Next());
    // Plausible headers now and then, with lengths near the edges.
    if (body.size() >= 6 && random.Next() % 2) {
      body[0] = 0;
      body[1] = uint8_t(1 + random.Next() % 4);
      const uint32_t lengths[] = {0, 16, uint32_t(body.size() - 6), uint32_t(body.size() - 5),
                                  0x7fffffffu, 0xffffffffu};
      const uint32_t length = lengths[random.Next() % 6];
      for (int i = 0; i < 4; ++i) body[2 + i] = uint8_t(length >> (24 - 8 * i));
    }
    OpenAndDecode(body);
  }
}
