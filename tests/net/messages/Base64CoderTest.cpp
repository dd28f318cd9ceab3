// Base64 text against RFC 4648's examples and the edge cases of its padding.
#include <gtest/gtest.h>

#include <QByteArray>

#include "tests/net/NetTestHelpers.h"
#include "net/messages/Base64Coder.h"

using namespace net_test;

TEST(Base64Coder, KnownAnswers) {
  struct Case {
    Bytes input;
    const char* text;
  } cases[] = {
      {{}, ""},
      {Text("a"), "YQ=="},
      {Text("ab"), "YWI="},
      {Text("abc"), "YWJj"},
      {Text("abcd"), "YWJjZA=="},
      // RFC 4648, section 10.
      {Text("f"), "Zg=="},
      {Text("fo"), "Zm8="},
      {Text("foo"), "Zm9v"},
      {Text("foob"), "Zm9vYg=="},
      {Text("fooba"), "Zm9vYmE="},
      {Text("foobar"), "Zm9vYmFy"},
      // High bytes count as 128..255, and 62 and 63 are "+" and "/".
      {Hex("ff ff ff"), "////"},
      {Hex("ff"), "/w=="},
      {Hex("fb ef be"), "++++"},
      {Hex("00"), "AA=="},
  };
  const Base64Coder coder;
  for (const Case& c : cases) EXPECT_EQ(coder.Base64Encode(c.input), c.text) << HexOf(c.input);
}

TEST(Base64Coder, LongInputsStayOnOneLineAndMatchQt) {
  const Base64Coder coder;
  EXPECT_EQ(coder.Base64Encode(Bytes(58, 0x61)).size(), 80u);
  EXPECT_EQ(coder.Base64Encode(Bytes(58, 0x61)).find('\n'), std::string::npos);
  Lcg random{7};
  for (size_t n = 0; n < 200; ++n) {
    Bytes bytes(n);
    for (uint8_t& b : bytes) b = uint8_t(random.Next());
    const QByteArray reference =
        QByteArray(reinterpret_cast<const char*>(bytes.data()), int(n)).toBase64();
    EXPECT_EQ(coder.Base64Encode(bytes), reference.toStdString()) << n;
  }
}
