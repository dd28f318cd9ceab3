// The web service's address and key come only from the installation's settings file, are
// checked before use, and no complaint about them ever repeats the key.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "net/settings/ServiceSettings.h"

namespace {

// 32 hex digits for 16 bytes. The first and last bytes differ, so reading them in reverse would be
// noticed, and the opening "00112233" is what the tests search for in complaints.
const char* kKeyHex = "00112233445566778899aabbccddeeff";

class ServiceSettingsTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so a test has one settings file at a time. It is closed
  // before loading so that the text is on disk, and its permissions are set explicitly because the
  // loader refuses files that others may write, which the umask could otherwise allow.
  QString Write(const QByteArray& text) {
    const QString path = dir_.filePath("service.ini");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
  }
  QByteArray Ini(const QByteArray& url, const QByteArray& key) {
    return "[service]\nurl=" + url + "\nmessage_key=" + key + "\n";
  }
  // A new directory for each test, removed with the fixture, so no settings file exists until
  // Write is called.
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(ServiceSettingsTest, NoFileMeansNotConfiguredAndNoComplaint) {
  // Preset so that the test can see the loader clear it: a missing file is a normal state, not a
  // problem to report.
  QString problem = "old";
  const ServiceSettings settings = LoadServiceSettings(dir_.filePath("service.ini"), &problem);
  EXPECT_FALSE(settings.IsConfigured());
  EXPECT_TRUE(problem.isEmpty());
  EXPECT_FALSE(ServiceSettings().IsConfigured());
}

TEST_F(ServiceSettingsTest, AGoodFileConfiguresTheClient) {
  QString problem;
  const ServiceSettings settings =
      LoadServiceSettings(Write(Ini("https://service.example/api", kKeyHex)), &problem);
  EXPECT_TRUE(settings.IsConfigured()) << problem.toStdString();
  // The loader adds the missing final slash, and leaves an address that has one as it is.
  EXPECT_EQ(settings.base_url, "https://service.example/api/");
  EXPECT_EQ(settings.message_key.Bytes().front(), 0x00);
  EXPECT_EQ(settings.message_key.Bytes().back(), 0xff);
  // Plain http is accepted for the local machine; the same scheme with another host is refused in
  // the next test. The problem argument may be left out.
  EXPECT_EQ(LoadServiceSettings(Write(Ini("http://127.0.0.1:8123/", kKeyHex))).base_url,
            "http://127.0.0.1:8123/");
}

TEST_F(ServiceSettingsTest, BadFilesAreRefusedWithoutShowingTheKey) {
  // The short key has 31 digits, the long one 34, and the one that is not hex has the right length
  // but ends in "g".
  struct Case {
    const char* what;
    QByteArray text;
  } cases[] = {
      {"short key", Ini("https://s.example/", "00112233445566778899aabbccddeef")},
      {"long key", Ini("https://s.example/", "00112233445566778899aabbccddeeff00")},
      {"not hex", Ini("https://s.example/", "00112233445566778899aabbccddeefg")},
      {"no key", "[service]\nurl=https://s.example/\n"},
      {"plain http elsewhere", Ini("http://s.example/", kKeyHex)},
      {"password in the address", Ini("https://me:pw@s.example/", kKeyHex)},
      {"query in the address", Ini("https://s.example/?a=1", kKeyHex)},
      {"relative address", Ini("s.example/", kKeyHex)},
      {"other scheme", Ini("file:///etc/", kKeyHex)},
  };
  for (const Case& c : cases) {
    QString problem;
    const ServiceSettings settings = LoadServiceSettings(Write(c.text), &problem);
    EXPECT_FALSE(settings.IsConfigured()) << c.what;
    // A bad address also discards a good key, so the result is never half configured.
    EXPECT_FALSE(settings.message_key.IsSet()) << c.what;
    EXPECT_FALSE(problem.isEmpty()) << c.what;
    // The keys in these cases share this beginning, so finding it in the text would mean the key
    // was repeated.
    EXPECT_FALSE(problem.contains("00112233")) << c.what;
    EXPECT_FALSE(problem.contains("me:pw")) << c.what;
  }
}

TEST_F(ServiceSettingsTest, AFileOthersMayChangeIsNotTrusted) {
  const QString path = Write(Ini("https://s.example/", kKeyHex));
  // Same content as a file that would load, so the added write permission for others is the sole
  // reason to refuse it.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther);
  QString problem;
  EXPECT_FALSE(LoadServiceSettings(path, &problem).IsConfigured());
  EXPECT_TRUE(problem.contains("writable"));
}

TEST_F(ServiceSettingsTest, TheFileLivesInTheInstallationUnlessNamedElsewhere) {
  // The variable takes precedence over the installation folder, so one inherited from the
  // environment would spoil the first check.
  qunsetenv("PARTIVOX_SERVICE_SETTINGS");
  EXPECT_EQ(ServiceSettingsPath("/opt/partivox"), "/opt/partivox/service.ini");
  // Without a folder the path is empty, not "/service.ini" at the root.
  EXPECT_EQ(ServiceSettingsPath(""), "");
  qputenv("PARTIVOX_SERVICE_SETTINGS", "/tmp/other.ini");
  EXPECT_EQ(ServiceSettingsPath("/opt/partivox"), "/tmp/other.ini");
  // The environment belongs to the whole process, so a value left set would reach tests that run
  // later.
  qunsetenv("PARTIVOX_SERVICE_SETTINGS");
}

TEST(MessageKey, ParsesOnlyWholeHexKeys) {
  MessageKey key;
  // White space around the key is ignored, but spaces between the digits are refused below, and a
  // refusal leaves the key unset.
  EXPECT_TRUE(MessageKey::FromHex(std::string("  ") + kKeyHex + "\n", &key));
  EXPECT_TRUE(key.IsSet());
  EXPECT_EQ(key.Bytes().size(), 16u);
  MessageKey untouched;
  EXPECT_FALSE(MessageKey::FromHex("0011", &untouched));
  EXPECT_FALSE(MessageKey::FromHex("00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff", &untouched));
  EXPECT_FALSE(untouched.IsSet());
  EXPECT_TRUE(untouched.Bytes().empty());
  EXPECT_FALSE(MessageKey::FromBytes(std::vector<uint8_t>(15, 1)).IsSet());
  EXPECT_TRUE(MessageKey::FromBytes(std::vector<uint8_t>(16, 1)).IsSet());
}
