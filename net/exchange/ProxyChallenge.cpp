/*
 * Splits Proxy-Authenticate header values into challenges. Parse runs one Reader over each value:
 * it takes a scheme, tries for a lone token, and otherwise gathers name=value pairs until a name
 * turns out to be the next scheme. The Reader's only changing state is its position, which Parse
 * puts back before such a name. Quoted goes the other way, for code that writes a header.
 */
#include "net/exchange/ProxyChallenge.h"

namespace proxy_challenge {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool IsTokenChar(char c) {
  // Bytes from 0x80 up fail one of the two comparisons, whether char is signed or not.
  return c > ' ' && c < 127 && !QByteArray("()<>@,;:\\\"/[]?={}").contains(c);
}

// Reads the header value from its position on.
class Reader {
 public:
  explicit Reader(const QByteArray& text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  char Next() const { return AtEnd() ? '\0' : text_[at_]; }
  void SkipSpaces() {
    while (!AtEnd() && IsSpace(Next())) ++at_;
  }
  void SkipSeparators() {
    while (!AtEnd() && (IsSpace(Next()) || Next() == ',')) ++at_;
  }
  QByteArray Token() {
    const int start = at_;
    while (!AtEnd() && IsTokenChar(Next())) ++at_;
    return text_.mid(start, at_ - start);
  }
  // A token68 (base64 and the like) with its padding, when one stands here alone.
  QByteArray Token68() {
    const int start = at_;
    int end = at_;
    while (end < text_.size() && (IsTokenChar(text_[end]) || text_[end] == '/') &&
           text_[end] != '=')
      ++end;
    while (end < text_.size() && text_[end] == '=') ++end;
    int after = end;
    while (after < text_.size() && IsSpace(text_[after])) ++after;
    // In Basic realm="x" the scan stops behind realm= at a quote, not at a comma or the end, so
    // this is a parameter and the position stays where it was.
    if (end == start || (after < text_.size() && text_[after] != ',')) return {};
    at_ = end;
    return text_.mid(start, end - start);
  }
  QByteArray Value() {
    if (Next() != '"') return Token();
    QByteArray value;
    ++at_;
    while (!AtEnd() && Next() != '"') {
      if (Next() == '\\' && at_ + 1 < text_.size()) ++at_;
      value += text_[at_++];
    }
    // When the quote is never closed this steps one past the end, which AtEnd still takes for the
    // end.
    ++at_;  // the closing quote
    return value;
  }
  int At() const { return at_; }
  void Back(int at) { at_ = at; }

 private:
  const QByteArray& text_;
  int at_ = 0;
};

}  // namespace

std::vector<Challenge> Parse(const QList<QByteArray>& header_values) {
  std::vector<Challenge> challenges;
  for (const QByteArray& value : header_values) {
    Reader in(value);
    in.SkipSeparators();
    while (!in.AtEnd()) {
      Challenge challenge;
      challenge.scheme = in.Token().toLower();
      if (challenge.scheme.isEmpty()) break;  // nothing readable follows
      in.SkipSpaces();
      challenge.token = in.Token68();
      // Parameters follow until a name without '=', which starts the next challenge.
      while (challenge.token.isEmpty()) {
        in.SkipSeparators();
        const int start = in.At();
        const QByteArray name = in.Token().toLower();
        in.SkipSpaces();
        if (name.isEmpty() || in.Next() != '=') {
          // In NTLM, Basic realm=x the name read after NTLM is basic, followed by r and not by =,
          // so the outer loop has to read it again as a scheme.
          in.Back(start);
          break;
        }
        in.Back(in.At() + 1);
        in.SkipSpaces();
        // A name given twice keeps its last value.
        challenge.params[name] = in.Value();
      }
      challenges.push_back(challenge);
      in.SkipSeparators();
    }
  }
  return challenges;
}

QByteArray Quoted(const QByteArray& text) {
  QByteArray quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace proxy_challenge
