/*
 * Builds and reads the three messages of an NTLM login as raw little-endian bytes. Negotiate opens
 * the exchange, ReadChallenge checks the proxy's reply and takes out its challenge, flags and
 * attribute list, and Authenticate turns these and the login into the last message. The key runs
 * from NtHash through ResponseKey into NtResponse and LmResponse. Variable parts are found through
 * fields of length, room and offset, which Field checks on reading and Authenticate lays out on
 * writing.
 */
#include "net/exchange/ProxyNtlm.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>

namespace proxy_ntlm {

namespace {

// The length is given because the closing zero byte is part of the signature; without it the text
// would end after seven bytes.
const QByteArray kSignature("NTLMSSP\0", 8);
constexpr quint32 kUnicode = 0x1, kOem = 0x2, kRequestTarget = 0x4, kNtlm = 0x200,
                  kAlwaysSign = 0x8000, kExtendedSecurity = 0x80000, kTargetInfo = 0x800000;
constexpr quint32 kAsked =
    kUnicode | kOem | kRequestTarget | kNtlm | kAlwaysSign | kExtendedSecurity;
constexpr quint16 kEndOfList = 0, kTimestamp = 7;
// Reaches to the end of the target info field, which starts at 40 and takes 8 bytes, so the fixed
// reads in ReadChallenge stay inside the message.
constexpr int kChallengeHead = 48;
// 8 bytes of signature, 4 of type, six fields of 8 and 4 of flags make 64; the payload starts
// there.
constexpr int kAuthenticateHead = 64;

QByteArray Le32(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray Le16(quint16 value) {
  QByteArray bytes(2, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray Utf16(const QString& text) {
  QByteArray bytes;
  for (const QChar c : text) bytes += Le16(c.unicode());
  return bytes;
}

QByteArray Hmac(const QByteArray& key, const QByteArray& text) {
  return QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Md5);
}

// The bytes a message's (length, room, offset) field points at; nothing when they lie outside.
std::optional<QByteArray> Field(const QByteArray& message, int at) {
  if (message.size() < at + 8) return std::nullopt;
  const quint16 length = qFromLittleEndian<quint16>(message.constData() + at);
  const quint32 offset = qFromLittleEndian<quint32>(message.constData() + at + 4);
  // The offset is checked first, so that its cast to int and the subtraction cannot go wrong. In a
  // message of 60 bytes, offset 48 allows a length of 12 but not 13.
  if (offset > quint32(message.size()) || length > message.size() - int(offset)) {
    return std::nullopt;
  }
  return message.mid(int(offset), length);
}

// The proxy's time in its attribute list, if it holds one.
std::optional<quint64> Timestamp(const QByteArray& info) {
  for (int at = 0; at + 4 <= info.size();) {
    const quint16 id = qFromLittleEndian<quint16>(info.constData() + at);
    const quint16 length = qFromLittleEndian<quint16>(info.constData() + at + 2);
    if (id == kEndOfList || at + 4 + length > info.size()) break;
    if (id == kTimestamp && length == 8) {
      return qFromLittleEndian<quint64>(info.constData() + at + 4);
    }
    // Each entry has 4 bytes of id and length before its value, so the position grows even for an
    // empty value and the loop ends.
    at += 4 + length;
  }
  return std::nullopt;
}

}  // namespace

QByteArray Negotiate() {
  // No domain or workstation is named: both fields are empty, pointing past the head.
  const QByteArray empty = Le16(0) + Le16(0) + Le32(32);
  // 8 + 4 + 4 + 8 + 8 bytes make 32, the offset that both empty fields name.
  return kSignature + Le32(1) + Le32(kAsked) + empty + empty;
}

std::optional<Challenge> ReadChallenge(const QByteArray& message) {
  if (message.size() < kChallengeHead || !message.startsWith(kSignature) ||
      qFromLittleEndian<quint32>(message.constData() + 8) != 2) {
    return std::nullopt;
  }
  Challenge challenge;
  challenge.flags = qFromLittleEndian<quint32>(message.constData() + 20);
  challenge.server_challenge = message.mid(24, 8);
  if (challenge.flags & kTargetInfo) {
    const std::optional<QByteArray> info = Field(message, 40);
    // A list that is announced but lies outside the message spoils the whole challenge; one not
    // announced just stays empty and yields no timestamp.
    if (!info) return std::nullopt;
    challenge.target_info = *info;
  }
  challenge.timestamp = Timestamp(challenge.target_info);
  return challenge;
}

QByteArray NtHash(const QString& password) {
  return QCryptographicHash::hash(Utf16(password), QCryptographicHash::Md4);
}

QByteArray ResponseKey(const QString& user, const QString& domain, const QString& password) {
  // Only the user is put in upper case: CORP\anna is hashed as ANNACORP, Corp\anna as ANNACorp.
  return Hmac(NtHash(password), Utf16(user.toUpper() + domain));
}

QByteArray NtResponse(const QByteArray& key, const QByteArray& server_challenge,
                      const QByteArray& client_challenge, quint64 time,
                      const QByteArray& target_info) {
  QByteArray time_bytes(8, '\0');
  qToLittleEndian(time, time_bytes.data());
  const QByteArray blob = QByteArray::fromHex("0101000000000000") + time_bytes + client_challenge +
                          Le32(0) + target_info + Le32(0);
  // The blob follows its proof in the clear, since the proxy needs the time and client challenge
  // in it to compute the same HMAC. With an 8-byte client challenge and a list of 100 bytes the
  // answer has 16 + 32 + 100 = 148 bytes.
  return Hmac(key, server_challenge + blob) + blob;
}

QByteArray LmResponse(const QByteArray& key, const QByteArray& server_challenge,
                      const QByteArray& client_challenge) {
  return Hmac(key, server_challenge + client_challenge) + client_challenge;
}

QByteArray Authenticate(const Challenge& challenge, const QString& login, const QString& password,
                        const QByteArray& client_challenge, quint64 time) {
  // The first backslash divides the login; without one the domain is empty and the whole login is
  // the user.
  const int slash = login.indexOf(QLatin1Char('\\'));
  const QString domain = slash < 0 ? QString() : login.left(slash);
  const QString user = slash < 0 ? login : login.mid(slash + 1);
  const QByteArray key = ResponseKey(user, domain, password);
  const QByteArray nt = NtResponse(key, challenge.server_challenge, client_challenge,
                                   challenge.timestamp.value_or(time), challenge.target_info);
  // With the proxy's own time the LM answer is left empty (zeros), as the protocol asks.
  const QByteArray lm = challenge.timestamp
                            ? QByteArray(24, '\0')
                            : LmResponse(key, challenge.server_challenge, client_challenge);
  // The order is fixed by the message's layout; the last two, workstation and session key, are
  // left empty.
  const QByteArray fields[] = {lm, nt, Utf16(domain), Utf16(user), QByteArray(), QByteArray()};
  QByteArray head = kSignature + Le32(3);
  QByteArray payload;
  for (const QByteArray& field : fields) {
    // Length and room are the same. The offset counts the payload so far, so it must be taken
    // before the field is added: the 24-byte LM answer lies at 64 and the NT answer at 88.
    head += Le16(quint16(field.size())) + Le16(quint16(field.size())) +
            Le32(quint32(kAuthenticateHead + payload.size()));
    payload += field;
  }
  // Keeps what was asked for and the proxy agreed to. Unicode is forced on and OEM taken out below
  // because domain and user are written in UTF-16.
  const quint32 flags = (challenge.flags & (kAsked | kTargetInfo)) | kUnicode;
  return head + Le32(flags & ~kOem) + payload;
}

}  // namespace proxy_ntlm
