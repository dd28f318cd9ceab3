// A proxy's NTLM login: the messages, and the NTLMv2 answer against the protocol's published
// example (user "User", domain "Domain", password "Password").
#include <gtest/gtest.h>

#include <QtEndian>

#include "net/exchange/ProxyNtlm.h"

namespace {

const QByteArray kServerChallenge = QByteArray::fromHex("0123456789abcdef");
const QByteArray kClientChallenge = QByteArray::fromHex("aaaaaaaaaaaaaaaa");
// NbDomainName "Domain", NbComputerName "Server", the end.
const QByteArray kTargetInfo = QByteArray::fromHex(
    "02000c0044006f006d00610069006e00"
    "01000c0053006500720076006500720000000000");

// The bytes of the message's field at at (length, room, offset).
QByteArray Field(const QByteArray& message, int at) {
  const quint16 length = qFromLittleEndian<quint16>(message.constData() + at);
  return message.mid(int(qFromLittleEndian<quint32>(message.constData() + at + 4)), length);
}

}  // namespace

TEST(ProxyNtlm, TheAnswerIsThePublishedExamples) {
  EXPECT_EQ(proxy_ntlm::NtHash("Password").toHex(), QByteArray("a4f49c406510bdcab6824ee7c30fd852"));
  const QByteArray key = proxy_ntlm::ResponseKey("User", "Domain", "Password");
  EXPECT_EQ(key.toHex(), QByteArray("0c868a403bfd7a93a3001ef22ef02e3f"));
  EXPECT_EQ(proxy_ntlm::LmResponse(key, kServerChallenge, kClientChallenge).toHex(),
            QByteArray("86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa"));
  const QByteArray nt =
      proxy_ntlm::NtResponse(key, kServerChallenge, kClientChallenge, 0, kTargetInfo);
  EXPECT_EQ(nt.left(16).toHex(), QByteArray("68cd0ab851e51c96aabc927bebef6a1c"));
  EXPECT_EQ(nt.mid(16).toHex(), ("0101000000000000"
                                 "0000000000000000"
                                 "aaaaaaaaaaaaaaaa"
                                 "00000000" +
                                 kTargetInfo.toHex() + "00000000"));
}

TEST(ProxyNtlm, TheMessagesCarryWhatTheProxyNeeds) {
  const QByteArray negotiate = proxy_ntlm::Negotiate();
  EXPECT_EQ(negotiate.left(12), QByteArray("NTLMSSP\0\1\0\0\0", 12));
  EXPECT_EQ(negotiate.size(), 32);

  // The example's challenge: target name "Server", Unicode, NTLM, target info.
  QByteArray message = QByteArray("NTLMSSP\0\2\0\0\0", 12) +
                       QByteArray::fromHex("0c000c0030000000") + QByteArray::fromHex("05828a00") +
                       kServerChallenge + QByteArray(8, '\0');
  QByteArray info_field(8, '\0');
  qToLittleEndian<quint16>(quint16(kTargetInfo.size()), info_field.data());
  qToLittleEndian<quint16>(quint16(kTargetInfo.size()), info_field.data() + 2);
  qToLittleEndian<quint32>(quint32(48 + 12), info_field.data() + 4);
  message += info_field + QByteArray::fromHex("530065007200760065007200") + kTargetInfo;
  const auto challenge = proxy_ntlm::ReadChallenge(message);
  ASSERT_TRUE(challenge);
  EXPECT_EQ(challenge->server_challenge, kServerChallenge);
  EXPECT_EQ(challenge->target_info, kTargetInfo);
  EXPECT_FALSE(challenge->timestamp);

  const QByteArray answer =
      proxy_ntlm::Authenticate(*challenge, "Domain\\User", "Password", kClientChallenge, 0);
  EXPECT_EQ(answer.left(12), QByteArray("NTLMSSP\0\3\0\0\0", 12));
  EXPECT_EQ(Field(answer, 12).toHex(),
            QByteArray("86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa"));
  EXPECT_EQ(Field(answer, 20).left(16).toHex(), QByteArray("68cd0ab851e51c96aabc927bebef6a1c"));
  EXPECT_EQ(Field(answer, 28), QByteArray::fromHex("44006f006d00610069006e00"));  // Domain
  EXPECT_EQ(Field(answer, 36), QByteArray::fromHex("5500730065007200"));          // User
  EXPECT_TRUE(qFromLittleEndian<quint32>(answer.constData() + 60) & 1) << "Unicode";

  // A proxy that gives its time: the answer carries it, and the LM answer is empty.
  QByteArray timed_info = QByteArray::fromHex("07000800") +
                          QByteArray::fromHex("0011223344556677") + QByteArray::fromHex("00000000");
  proxy_ntlm::Challenge timed = *challenge;
  timed.target_info = timed_info;
  timed.timestamp = 0x7766554433221100ull;
  const QByteArray timed_answer =
      proxy_ntlm::Authenticate(timed, "User", "Password", kClientChallenge, 5);
  EXPECT_EQ(Field(timed_answer, 12), QByteArray(24, '\0'));
  EXPECT_EQ(Field(timed_answer, 20).mid(24, 8), QByteArray::fromHex("0011223344556677"));
  EXPECT_TRUE(Field(timed_answer, 28).isEmpty()) << "no domain named";

  for (const QByteArray& bad :
       {QByteArray(), negotiate, message.left(40),
        message.left(40) + QByteArray::fromHex("ffff00003000000000000000")}) {
    EXPECT_FALSE(proxy_ntlm::ReadChallenge(bad)) << bad.toHex().constData();
  }
}
