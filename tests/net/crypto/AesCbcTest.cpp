// The message cipher against the published AES and CBC examples, its padding both ways, and
// the inputs it must refuse without touching its output.
#include <gtest/gtest.h>

#include "tests/net/NetTestHelpers.h"
#include "net/crypto/AesCbc.h"

using namespace net_test;

namespace {

const Bytes kZeroIv(16, 0);
// NIST SP 800-38A, F.2.1 and F.2.2.
const Bytes kNistKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kNistIv = Hex("000102030405060708090a0b0c0d0e0f");
const Bytes kNistPlain = Hex(
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
const Bytes kNistCipher = Hex(
    "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");

Bytes First(const Bytes& bytes, size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

}  // namespace

TEST(AesCbc, SingleBlocksMatchTheAesStandardExamples) {
  // With a zero IV the first CBC block is the plain block cipher (FIPS-197 B and C.1).
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const Case& c : cases) {
    const AesCbc cipher(Hex(c.key), kZeroIv);
    Bytes out;
    ASSERT_TRUE(cipher.Encrypt(Hex(c.plain), out));
    ASSERT_EQ(out.size(), 32u) << "one block and a whole padding block";
    EXPECT_EQ(HexOf(First(out, 16)), HexOf(Hex(c.cipher))) << c.key;
    Bytes back;
    ASSERT_TRUE(cipher.Decrypt(out, back));
    EXPECT_EQ(back, Hex(c.plain));
  }
}

TEST(AesCbc, ChainingMatchesTheCbcExampleAndAddsAPaddingBlock) {
  const AesCbc cipher(kNistKey, kNistIv);
  Bytes out;
  ASSERT_TRUE(cipher.Encrypt(kNistPlain, out));
  ASSERT_EQ(out.size(), 80u);
  EXPECT_EQ(HexOf(First(out, 64)), HexOf(kNistCipher));
  Bytes back;
  ASSERT_TRUE(cipher.Decrypt(out, back));
  EXPECT_EQ(back, kNistPlain);
  // The example's four blocks alone end in a byte of 0x10 that is not a whole padding block:
  // they are refused, not cut to three blocks.
  Bytes untouched = {42};
  EXPECT_FALSE(cipher.Decrypt(kNistCipher, untouched));
  EXPECT_EQ(untouched, Bytes{42});
}

TEST(AesCbc, EveryLengthRoundTripsWithOneToSixteenPaddingBytes) {
  const AesCbc cipher(kNistKey, kNistIv);
  for (size_t n = 0; n <= 48; ++n) {
    Bytes plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = uint8_t(i * 37 + 5);
    const Bytes copy = plain;
    Bytes sealed;
    ASSERT_TRUE(cipher.Encrypt(plain, sealed));
    EXPECT_EQ(sealed.size(), 16 * (n / 16 + 1)) << n;
    Bytes opened = {1, 2, 3};
    ASSERT_TRUE(cipher.Decrypt(sealed, opened)) << n;
    EXPECT_EQ(opened, plain) << n;
    EXPECT_EQ(plain, copy);
  }
}

TEST(AesCbc, TheEmptyPlaintextIsOneEncryptedPaddingBlock) {
  const AesCbc cipher(kNistKey, kZeroIv);
  Bytes sealed;
  ASSERT_TRUE(cipher.Encrypt({}, sealed));
  Bytes padding_block;
  ASSERT_TRUE(cipher.Encrypt(Bytes(16, 16), padding_block));
  EXPECT_EQ(sealed, First(padding_block, 16));
  Bytes opened = {9};
  ASSERT_TRUE(cipher.Decrypt(sealed, opened));
  EXPECT_TRUE(opened.empty());
}

TEST(AesCbc, RefusedInputsLeaveTheOutputAsItWas) {
  const AesCbc good(kNistKey, kNistIv);
  // Blocks whose decrypted padding is chosen: encrypt the block without padding, by hand.
  auto block_ending = [&](const Bytes& tail) {
    Bytes plain(16, 0x41);
    std::copy(tail.begin(), tail.end(), plain.end() - tail.size());
    Bytes sealed;
    good.Encrypt(plain, sealed);
    return First(sealed, 16);
  };
  struct Case {
    const char* what;
    Bytes key;
    Bytes iv;
    Bytes ciphertext;
  } cases[] = {
      {"empty ciphertext", kNistKey, kNistIv, {}},
      {"part of a block", kNistKey, kNistIv, Bytes(15, 1)},
      {"a block and a part", kNistKey, kNistIv, Bytes(17, 1)},
      {"last byte 0", kNistKey, kNistIv, block_ending({0})},
      {"last byte 17", kNistKey, kNistIv, block_ending({17})},
      {"last byte 65", kNistKey, kNistIv, block_ending({65})},
      {"padding bytes that differ", kNistKey, kNistIv, block_ending({3, 5, 3})},
      {"short key", First(kNistKey, 15), kNistIv, kNistCipher},
      {"long key", Join({kNistKey, {0}}), kNistIv, kNistCipher},
      {"short IV", kNistKey, First(kNistIv, 15), kNistCipher},
      {"no IV", kNistKey, {}, kNistCipher},
  };
  for (const Case& c : cases) {
    const AesCbc cipher(c.key, c.iv);
    Bytes out = {7, 7};
    EXPECT_FALSE(cipher.Decrypt(c.ciphertext, out)) << c.what;
    EXPECT_EQ(out, (Bytes{7, 7})) << c.what;
  }
  // Well-formed padding of 3 drops exactly three bytes.
  Bytes out;
  ASSERT_TRUE(good.Decrypt(block_ending({3, 3, 3}), out));
  EXPECT_EQ(out, Bytes(13, 0x41));
}

TEST(AesCbc, EncryptionNeedsAWholeKeyAndIv) {
  Bytes out = {1};
  EXPECT_FALSE(AesCbc(First(kNistKey, 8), kNistIv).Encrypt(kNistPlain, out));
  EXPECT_TRUE(out.empty());
  out = {1};
  EXPECT_FALSE(AesCbc(kNistKey, First(kNistIv, 8)).Encrypt(kNistPlain, out));
  EXPECT_TRUE(out.empty());
  // Only the first 16 bytes of a longer IV chain the first block.
  Bytes long_iv_out;
  ASSERT_TRUE(AesCbc(kNistKey, Join({kNistIv, Hex("ffff")})).Encrypt(kNistPlain, long_iv_out));
  EXPECT_EQ(HexOf(First(long_iv_out, 64)), HexOf(kNistCipher));
}

TEST(AesCbc, AWrongKeyDoesNotGiveThePlaintextBack) {
  Bytes sealed;
  ASSERT_TRUE(AesCbc(kNistKey, kNistIv).Encrypt(kNistPlain, sealed));
  Bytes wrong_key = kNistKey;
  wrong_key[0] ^= 1;
  Bytes opened;
  // Without a tag only the padding can betray the key; for this key it does.
  EXPECT_FALSE(AesCbc(wrong_key, kNistIv).Decrypt(sealed, opened));
  EXPECT_TRUE(opened.empty());
}
