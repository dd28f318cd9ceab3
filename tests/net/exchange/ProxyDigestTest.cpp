// A proxy's Digest challenge and its answer: the challenges read from their headers, the
// published examples' answers, and the challenges that are not answered.
#include <gtest/gtest.h>

#include "net/exchange/ProxyChallenge.h"
#include "net/exchange/ProxyDigest.h"

using proxy_challenge::Challenge;

namespace {

const QByteArray kNonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
const QByteArray kOpaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
const QByteArray kCnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";

Challenge Only(const QByteArray& header) {
  const std::vector<Challenge> challenges = proxy_challenge::Parse({header});
  EXPECT_EQ(challenges.size(), 1u) << header.constData();
  return challenges.empty() ? Challenge() : challenges.front();
}

}  // namespace

TEST(ProxyChallenge, EveryChallengeOfAHeaderIsRead) {
  const std::vector<Challenge> read = proxy_challenge::Parse(
      {"Basic realm=\"a \\\"b\\\", c\", Digest realm=x, nonce=\"n\",qop=\"auth, auth-int\"",
       "NTLM TlRMTVNTUAACAAA=", "NTLM", "Negotiate, Kerberos"});
  ASSERT_EQ(read.size(), 6u);
  EXPECT_EQ(read[0].scheme, "basic");
  EXPECT_EQ(read[0].params.at("realm"), "a \"b\", c");
  EXPECT_EQ(read[1].scheme, "digest");
  EXPECT_EQ(read[1].params.at("realm"), "x");
  EXPECT_EQ(read[1].params.at("nonce"), "n");
  EXPECT_EQ(read[1].params.at("qop"), "auth, auth-int");
  EXPECT_EQ(read[2].scheme, "ntlm");
  EXPECT_EQ(read[2].token, "TlRMTVNTUAACAAA=");
  EXPECT_EQ(read[3].scheme, "ntlm");
  EXPECT_TRUE(read[3].token.isEmpty());
  EXPECT_EQ(read[4].scheme, "negotiate");
  EXPECT_EQ(read[5].scheme, "kerberos");
}

// The examples of the Digest scheme's own description, MD5 and SHA-256, for a GET.
TEST(ProxyDigest, ThePublishedExamplesAreAnsweredAlike) {
  struct Case {
    const char* algorithm;
    const char* response;
  };
  for (const Case& c :
       {Case{"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
        Case{"SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"}}) {
    SCOPED_TRACE(c.algorithm);
    const Challenge challenge =
        Only(QByteArray("Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", ") +
             "algorithm=" + c.algorithm + ", nonce=\"" + kNonce + "\", opaque=\"" + kOpaque + "\"");
    EXPECT_EQ(proxy_digest::Authorization(challenge, "Mufasa", "Circle of Life", "GET",
                                          "/dir/index.html", kCnonce),
              QByteArray("Digest username=\"Mufasa\", realm=\"http-auth@example.org\", nonce=\"") +
                  kNonce + "\", uri=\"/dir/index.html\", algorithm=" + c.algorithm +
                  ", response=\"" + c.response + "\", opaque=\"" + kOpaque +
                  "\", qop=auth, nc=00000001, cnonce=\"" + kCnonce + "\"");
  }
}

TEST(ProxyDigest, OnlyWhatCanBeAnsweredIsAnswered) {
  struct Case {
    const char* name;
    QByteArray header;
    int strength;
  };
  const std::vector<Case> cases = {
      {"MD5 when none is named", "Digest realm=r, nonce=n", 1},
      {"MD5-sess", "Digest realm=r, nonce=n, qop=auth, algorithm=MD5-sess", 1},
      {"SHA-256", "Digest realm=r, nonce=n, algorithm=SHA-256", 2},
      {"SHA-256-sess", "Digest realm=r, nonce=n, qop=auth, algorithm=sha-256-sess", 2},
      {"another algorithm", "Digest realm=r, nonce=n, algorithm=SHA-512-256", 0},
      {"no nonce", "Digest realm=r", 0},
      {"only auth-int", "Digest realm=r, nonce=n, qop=auth-int", 0},
      {"-sess without qop", "Digest realm=r, nonce=n, algorithm=MD5-sess", 0},
      {"not Digest", "Basic realm=r, nonce=n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Challenge challenge = Only(c.header);
    EXPECT_EQ(proxy_digest::Strength(challenge), c.strength);
    EXPECT_EQ(proxy_digest::Authorization(challenge, "u", "p", "CONNECT", "h:443", "c").isEmpty(),
              c.strength == 0);
  }
}
