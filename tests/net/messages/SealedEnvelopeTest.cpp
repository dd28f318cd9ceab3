// The sealed envelope: its exact layout, sealing and opening both ways, the leniency a reader
// keeps (field order, other tags, repeated tags) and the bodies that must not open.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "tests/net/NetTestHelpers.h"
#include "net/crypto/AesCbc.h"
#include "net/messages/SealedEnvelope.h"

using namespace net_test;

namespace {

// Sixteen bytes, the key size of the AES-128 cipher that ReferenceDecrypt uses. The raw bytes are
// kept beside the MessageKey because AesCbc and libcrypto take bytes, while SealMessage and
// OpenReply take the key object.
const Bytes kKeyBytes = Hex("00112233445566778899aabbccddeeff");
// Must stay below kKeyBytes: namespace-scope objects in one source file are initialised in the
// order they are defined, and this one reads the other.
const MessageKey kKey = MessageKey::FromBytes(kKeyBytes);
const Bytes kIv = Hex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");

// The caller must keep from + count within the buffer, since nothing is checked here. Tests that
// slice an envelope therefore assert first that sealing succeeded.
Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// Decrypts with libcrypto's own padding handling, independently of AesCbc.
Bytes ReferenceDecrypt(const Bytes& key, const Bytes& iv, const Bytes& ciphertext) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // One block more than the ciphertext, because EVP_DecryptUpdate may write up to a block beyond
  // its input length.
  Bytes out(ciphertext.size() + 16);
  int written = 0;
  int tail = 0;
  EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
  EVP_DecryptUpdate(context, out.data(), &written, ciphertext.data(), int(ciphertext.size()));
  // The final call strips the padding and fails if it is malformed. Its bytes go directly after
  // those already written, so the plaintext length is written + tail.
  const int ok = EVP_DecryptFinal_ex(context, out.data() + written, &tail);
  EVP_CIPHER_CTX_free(context);
  // A marker no expected plaintext can equal: Plain counts up from 1, so its results never start
  // with 0xde.
  if (ok != 1) return Hex("dead");
  out.resize(size_t(written + tail));
  return out;
}

// A reply sealed under a fixed IV, as the service would make it.
Bytes CiphertextOf(const Bytes& plaintext, const Bytes& iv = kIv) {
  Bytes ciphertext;
  AesCbc(kKeyBytes, iv).Encrypt(plaintext, ciphertext);
  return ciphertext;
}

// Gives 1, 2, 3 and so on up to n, so a lost, repeated or swapped byte shows in a comparison.
// Values would wrap to 0 at n = 256; the longest used here is 100.
Bytes Plain(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i + 1);
  return bytes;
}

}  // namespace

TEST(SealedEnvelope, LayoutAndSizes) {
  // Lengths on both sides of a block boundary, plus the empty message and one of several blocks.
  for (size_t n : {0, 1, 15, 16, 17, 100}) {
    const Bytes plaintext = Plain(n);
    Bytes envelope;
    ASSERT_TRUE(SealMessage(kKey, plaintext, envelope)) << n;
    // Padding always adds 1 to 16 bytes, so a message of whole blocks grows by a full block: 15
    // gives 16, 16 gives 32 and 100 gives 112.
    const size_t c = 16 * (n / 16 + 1);
    // 28 is a 6-byte header, the 16-byte IV and a second 6-byte header. Each header is a two-byte
    // tag and a four-byte length, high byte first.
    EXPECT_EQ(envelope.size(), 28 + c) << n;
    EXPECT_EQ(HexOf(Slice(envelope, 0, 6)), "00 01 00 00 00 10");
    EXPECT_EQ(HexOf(Slice(envelope, 22, 2)), "00 02");
    // Field's third argument sets the declared length apart from the content. Dropping the first
    // six characters, the tag's "00 00 ", leaves the four length bytes to compare.
    EXPECT_EQ(HexOf(Slice(envelope, 24, 4)), HexOf(Field(0, {}, c)).substr(6));
    // Field 2 is field 1's IV and the key's CBC encryption with standard padding.
    EXPECT_EQ(ReferenceDecrypt(kKeyBytes, Slice(envelope, 6, 16), Slice(envelope, 28, c)), plaintext);
    Bytes opened;
    ASSERT_TRUE(OpenReply(kKey, envelope, opened));
    EXPECT_EQ(opened, plaintext);
  }
  Bytes sizes;
  EXPECT_TRUE(SealMessage(kKey, {}, sizes));
  // An empty message still carries one block of padding: 6 + 16 + 6 + 16 = 44.
  EXPECT_EQ(sizes.size(), 44u);
}

TEST(SealedEnvelope, EverySealHasAFreshIv) {
  const Bytes plaintext = Text("the same request");
  Bytes first;
  Bytes second;
  ASSERT_TRUE(SealMessage(kKey, plaintext, first));
  ASSERT_TRUE(SealMessage(kKey, plaintext, second));
  // Offset 6 skips the first header, so just the IVs are compared. With a repeated IV, equal
  // requests under one key would give equal ciphertext.
  EXPECT_NE(Slice(first, 6, 16), Slice(second, 6, 16));
  EXPECT_NE(first, second);
  Bytes a;
  Bytes b;
  ASSERT_TRUE(OpenReply(kKey, first, a));
  ASSERT_TRUE(OpenReply(kKey, second, b));
  EXPECT_EQ(a, plaintext);
  EXPECT_EQ(b, plaintext);
}

TEST(SealedEnvelope, WithoutAKeyNothingIsSealedOrOpened) {
  const MessageKey unset;
  // The two calls treat their output differently on failure: SealMessage empties it, while
  // OpenReply leaves it as it was. Both buffers start non-empty to tell these apart.
  Bytes envelope = {1};
  EXPECT_FALSE(SealMessage(unset, Text("x"), envelope));
  EXPECT_TRUE(envelope.empty());
  Bytes sealed;
  ASSERT_TRUE(SealMessage(kKey, Text("x"), sealed));
  Bytes opened = {5};
  EXPECT_FALSE(OpenReply(unset, sealed, opened));
  EXPECT_EQ(opened, Bytes{5});
}

TEST(SealedEnvelope, ReadersAcceptOrderOtherTagsAndRepeats) {
  const Bytes plaintext = Plain(40);
  // 40 bytes pad to 48, three blocks, which leaves room to split the ciphertext into 16 and 32
  // below.
  const Bytes c = CiphertextOf(plaintext);
  const Bytes iv_field = Field(1, kIv);
  const Bytes c_field = Field(2, c);
  const Bytes other3 = Field(3, Hex("0102030405"));
  const Bytes other0 = Field(0, {});
  const Bytes other_max = Field(65535, {});
  // Ciphertext fields are joined in the order they appear, but IV fields are not: the first one
  // counts, and of a longer one its first 16 bytes. Unknown tags, 0 and 65535 included, are
  // skipped.
  struct Case {
    const char* what;
    Bytes body;
  } cases[] = {
      {"written order", Join({iv_field, c_field})},
      {"ciphertext first", Join({c_field, iv_field})},
      {"other tags around", Join({other3, iv_field, other0, c_field, other_max})},
      {"ciphertext split in two fields",
       Join({iv_field, Field(2, Slice(c, 0, 16)), Field(2, Slice(c, 16, c.size() - 16))})},
      {"longer IV field", Join({Field(1, Join({kIv, Hex("01020304")})), c_field})},
      {"second IV field", Join({iv_field, Field(1, Bytes(16, 0xee)), c_field})},
  };
  for (const Case& test : cases) {
    Bytes opened;
    ASSERT_TRUE(OpenReply(kKey, test.body, opened)) << test.what;
    EXPECT_EQ(opened, plaintext) << test.what;
  }
}

TEST(SealedEnvelope, MalformedBodiesDoNotOpen) {
  const Bytes plaintext = Plain(20);
  const Bytes c = CiphertextOf(plaintext);
  const Bytes good = Join({Field(1, kIv), Field(2, c)});
  Bytes wrong_key_reply;
  {
    Bytes other_key = kKeyBytes;
    // Flips one bit, turning the last key byte from 0xff to 0x7f. The body stays well formed, so
    // the refusal has to come from decryption.
    other_key[15] ^= 0x80;
    Bytes ciphertext;
    AesCbc(other_key, kIv).Encrypt(plaintext, ciphertext);
    wrong_key_reply = Join({Field(1, kIv), Field(2, ciphertext)});
  }
  // good is 60 bytes, so dropping one leaves 31 where field 2 declares 32. A cut field of another
  // tag also fails when it comes before the IV: tag 9 claims 40 bytes with 23 left, so the IV is
  // never reached.
  struct Case {
    const char* what;
    Bytes body;
  } cases[] = {
      {"no IV", Field(2, c)},
      {"short IV", Join({Field(1, Slice(kIv, 0, 15)), Field(2, c)})},
      {"ciphertext not whole blocks", Join({Field(1, kIv), Field(2, Slice(c, 0, 17))})},
      {"cut inside the ciphertext", Slice(good, 0, good.size() - 1)},
      {"cut inside the IV", Slice(good, 0, 10)},
      {"IV running past the end", Join({Field(2, c), Field(1, kIv, 100)})},
      {"ciphertext running past the end", Join({Field(1, kIv), Field(2, c, c.size() + 1)})},
      {"length 4294967295", Join({Field(1, kIv), Field(2, c, 0xffffffffu)})},
      {"damaged padding", Join({Field(1, kIv), Field(2, Join({Slice(c, 0, 16), Bytes(16, 0)}))})},
      {"sealed under another key", wrong_key_reply},
      // Bodies that are no envelope at all: without an IV nothing was sealed for us.
      {"empty body", {}},
      {"one byte", Hex("3c")},
      {"five bytes", Text("OK\r\n\r")},
      {"an HTML page", Text("<html><head><title>Sign in</title></head><body>Please sign in.</body></html>")},
      {"gzip bytes", Hex("1f8b080000000000020363601805a360140c77000080170b06e8030000")},
      {"other tags only", Join({Field(3, Hex("0102")), Field(7, {})})},
      {"other tag running past the end first", Join({Field(9, Hex("01"), 40), Field(1, kIv)})},
      {"ciphertext without IV", Field(2, c)},
  };
  for (const Case& test : cases) {
    // A preset byte shows that a refused body leaves the caller's buffer alone, even when
    // decryption had already begun.
    Bytes opened = {0xab};
    EXPECT_FALSE(OpenReply(kKey, test.body, opened)) << test.what;
    EXPECT_EQ(opened, Bytes{0xab}) << test.what;
  }
}

// What the service's format allows around the two fields: stray bytes after the last one, a
// field of another tag cut at the end, and an IV without ciphertext (no fields at all).
TEST(SealedEnvelope, RepliesTheServiceMayShapeOtherwiseStillOpen) {
  const Bytes plaintext = Plain(20);
  const Bytes good = Join({Field(1, kIv), Field(2, CiphertextOf(plaintext))});
  struct Case {
    const char* what;
    Bytes body;
    // Empty for the bodies with an IV but no ciphertext: these succeed with an empty message, and
    // the preset 0xab must be gone.
    Bytes opened;
  } cases[] = {
      {"one trailing byte", Join({good, Hex("00")}), plaintext},
      {"five trailing bytes", Join({good, Hex("0003000000")}), plaintext},
      {"other tag running past the end", Join({good, Field(3, Hex("01"), 2)}), plaintext},
      {"other tag claiming 4294967295 bytes", Join({good, Field(9, Hex("01"), 0xffffffffu)}), plaintext},
      {"IV only", Field(1, kIv), {}},
      {"empty ciphertext field", Join({Field(1, kIv), Field(2, {})}), {}},
      {"IV among other tags", Join({Field(3, Hex("0102")), Field(1, kIv), Field(7, {})}), {}},
  };
  for (const Case& test : cases) {
    Bytes opened = {0xab};
    EXPECT_TRUE(OpenReply(kKey, test.body, opened)) << test.what;
    EXPECT_EQ(opened, test.opened) << test.what;
  }
}

TEST(SealedEnvelope, ReadingAgainKeepsOnlyTheLastReading) {
  SealedEnvelope envelope;
  ASSERT_TRUE(ReadSealedEnvelope(envelope, Join({Field(1, kIv), Field(2, Bytes(16, 1))})));
  // Reading succeeds without an IV; it is OpenReply that insists on one. The second reading must
  // replace the first, neither keeping its IV nor appending to its ciphertext.
  ASSERT_TRUE(ReadSealedEnvelope(envelope, Field(2, Bytes(32, 2))));
  EXPECT_TRUE(envelope.iv.empty());
  EXPECT_EQ(envelope.ciphertext, Bytes(32, 2));
  // The header declares 16 bytes of IV and one follows, so this fails at the reading step already.
  EXPECT_FALSE(ReadSealedEnvelope(envelope, Hex("00 01 00 00 00 10 aa")));
}
