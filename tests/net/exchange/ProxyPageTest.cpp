// A 407's page read away: to its end and no further, however the proxy's bytes come, and no
// more than its bound.
#include <gtest/gtest.h>

#include <vector>

#include "net/exchange/ProxyPage.h"

using proxy_page::Page;

namespace {

// Gives the page what the proxy sent, pieces bytes at a time as a socket may hold them, the
// bytes not taken kept for the next piece; returns how many were taken in all.
qint64 Feed(Page& page, const QByteArray& sent, int piece) {
  QByteArray held;
  qint64 taken = 0;
  for (int at = 0; at < sent.size() && page.Fault().isEmpty() && !page.Done(); at += piece) {
    held += sent.mid(at, piece);
    const qint64 now = page.Take(held);
    held.remove(0, int(now));
    taken += now;
  }
  return taken;
}

QByteArray Chunks(const QByteArray& body, int size) {
  QByteArray chunks;
  for (int at = 0; at < body.size(); at += size) {
    chunks += QByteArray::number(body.mid(at, size).size(), 16) + "\r\n" + body.mid(at, size) + "\r\n";
  }
  return chunks + "0\r\n\r\n";
}

}  // namespace

TEST(ProxyPage, APageIsTakenToItsEndAndNoFurther) {
  const QByteArray body(21 * 1024, 'p');
  const QByteArray next = "HTTP/1.1 200 Connection established\r\n\r\n";
  const QString too_long = "The proxy's 407 page is longer than 1048576 bytes";
  const QString broken = "Error communicating with HTTP proxy";
  // One chunk whose size line and ends fill the bound with it: "FFFF2\r\n", "\r\n0\r\n\r\n".
  const QByteArray at_bound(int(proxy_page::kMaxBytes) - 14, 'p');
  struct Case {
    const char* name;
    bool chunked;
    qint64 length;   // not chunked
    QByteArray sent;  // the page, then what follows it
    qint64 taken;     // -1: all but what follows; at a fault, no more than sent
    QString fault;
  };
  const std::vector<Case> cases = {
      {"by its length", false, body.size(), body + next, -1, ""},
      {"empty", false, 0, next, 0, ""},
      {"by its length at the bound", false, proxy_page::kMaxBytes, QByteArray(int(proxy_page::kMaxBytes), 'p'), -1,
       ""},
      {"by a length beyond the bound", false, proxy_page::kMaxBytes + 1, body, 0, too_long},
      {"in chunks", true, 0, Chunks(body, 4000) + next, -1, ""},
      {"in chunks with extensions and trailers", true, 0,
       "A;style=\"corp\"\r\n0123456789\r\n0000000000000000000001 ; x\r\n!\r\n0\r\nX-Page: end\r\nX-B: 2\r\n\r\n" + next,
       -1, ""},
      {"in chunks with bare line ends", true, 0, "3\nabc\n0\n\n" + next, -1, ""},
      {"in chunks to the bound", true, 0, Chunks(at_bound, at_bound.size()), -1, ""},
      {"in chunks beyond the bound", true, 0, Chunks(at_bound + "p", at_bound.size() + 1), 0, too_long},
      {"in many chunks beyond the bound", true, 0, Chunks(at_bound, 4096), 0, too_long},
      {"a chunk beyond the bound", true, 0, "100001\r\n" + body, 0, too_long},
      {"a size of many digits", true, 0, "1000000000000000000\r\n" + body, 0, too_long},
      {"a size that is no number", true, 0, "-5\r\n" + body, 0, broken},
      {"a size with a sign", true, 0, "+5\r\nabcde\r\n0\r\n\r\n", 0, broken},
      {"a chunk longer than its size", true, 0, "3\r\nabcd\r\n0\r\n\r\n", 0, broken},
      {"a size line that never ends", true, 0, QByteArray(8192, '1'), 0, broken},
      {"a trailer that never ends", true, 0, "0\r\nX-A: " + QByteArray(8192, 'x'), 0, broken},
  };
  for (const Case& c : cases) {
    for (int piece : {1, 7, 65536}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      Page page = c.chunked ? Page::Chunked() : Page::OfLength(c.length);
      // One byte at a time only where the page is short.
      if (piece == 1 && c.sent.size() > 70000) continue;
      const qint64 taken = Feed(page, c.sent, piece);
      const qint64 expected = c.taken >= 0 ? c.taken : c.sent.size() - (c.sent.endsWith(next) ? next.size() : 0);
      EXPECT_EQ(page.Fault().toStdString(), c.fault.toStdString());
      EXPECT_EQ(page.Done(), c.fault.isEmpty());
      if (c.fault.isEmpty()) {
        EXPECT_EQ(taken, expected);
      } else {
        EXPECT_LE(taken, c.sent.size());
      }
    }
  }
}

// A page that has not come whole waits for the rest, whatever piece it stopped in.
TEST(ProxyPage, APartOfAPageWaitsForTheRest) {
  const QByteArray chunks = "A;x=1\r\n0123456789\r\n0\r\nX: y\r\n\r\n";
  for (int cut = 0; cut < chunks.size(); ++cut) {
    SCOPED_TRACE(cut);
    Page page = Page::Chunked();
    const qint64 taken = page.Take(chunks.left(cut));
    EXPECT_FALSE(page.Done());
    EXPECT_TRUE(page.Fault().isEmpty());
    EXPECT_EQ(page.Take(chunks.mid(int(taken))), chunks.size() - taken);
    EXPECT_TRUE(page.Done());
  }
  Page page = Page::OfLength(10);
  EXPECT_EQ(page.Take("01234"), 5);
  EXPECT_FALSE(page.Done());
  EXPECT_EQ(page.Take("56789HTTP"), 5);
  EXPECT_TRUE(page.Done());
}
