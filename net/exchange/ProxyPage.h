#pragma once
// The page a web proxy sends with its 407. Company proxies send a styled page of tens of
// kilobytes; the relay reads it away, never keeping it, so that the connection can carry the
// login (NTLM's answer goes on its challenge's connection only). Its end is said by a
// Content-Length or by chunks; no more than kMaxBytes of it are read.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace proxy_page {

// The most of a page that is read away, its chunks' sizes and trailers included.
constexpr qint64 kMaxBytes = 1024 * 1024;

class Page {
 public:
  // A page of length bytes; one longer than kMaxBytes is at fault at once.
  static Page OfLength(qint64 length);
  // A page in chunks (Transfer-Encoding: chunked).
  static Page Chunked();

  // Takes what belongs to the page from the start of what the proxy has sent since the last
  // call, and says how many of those bytes it took: the caller drops them. A size or trailer
  // line is taken only once it is whole.
  qint64 Take(const QByteArray& sent);
  bool Done() const { return stage_ == Stage::kDone; }
  // Why the page cannot be read to its end, for the log; empty while it can.
  const QString& Fault() const { return fault_; }

 private:
  enum class Stage { kData, kSize, kDataEnd, kTrailer, kDone, kFault };

  Page() = default;
  // One line from at, without its line end, and the bytes it takes with it; false while it is
  // not whole (or, beyond any line's length, a fault).
  bool Line(const QByteArray& sent, int at, QByteArray& line, int& taken);
  void Fail(const QString& why);

  Stage stage_ = Stage::kData;
  bool chunked_ = false;
  qint64 left_ = 0;   // of the body, or of the chunk
  qint64 taken_ = 0;  // of the whole page
  QString fault_;
};

}  // namespace proxy_page
