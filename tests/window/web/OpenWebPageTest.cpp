// Opening web pages: the log line comes first and keeps the address as given, and only
// http(s) addresses reach the desktop.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include "window/web/OpenWebPage.h"

namespace {

// Stands in for the desktop: every scheme a page could be opened with lands here.
class DesktopRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

TEST(OpenWebPage, OnlyHttpAndHttpsAddressesAreOpened) {
  DesktopRecorder desktop;
  const char* schemes[] = {"http", "https", "file", "mailto", "ftp", "javascript", "x-custom"};
  for (const char* scheme : schemes) QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
  struct Case {
    QString url;
    bool opened;
  } cases[] = {
      {"https://example.org/docs", true},
      {"http://example.org/help page", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"mailto:someone@example.org", false},
      {"ftp://example.org/file", false},
      {"javascript:alert(1)", false},
      {"x-custom://run?cmd=rm", false},
      {"https://", false},
      {"example.org", false},
  };
  for (const Case& c : cases) {
    desktop.opened.clear();
    QStringList log;
    EXPECT_EQ(OpenWebPage(c.url, [&](const QString& line) { log << line; }), c.opened) << c.url.toStdString();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), "Visit site: url=" + c.url);
    EXPECT_EQ(desktop.opened.size(), c.opened ? 1 : 0) << c.url.toStdString();
    if (!c.opened) {
      EXPECT_EQ(log.value(1), "Not a web address, not opened");
    }
  }
  for (const char* scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace

#include "OpenWebPageTest.moc"
