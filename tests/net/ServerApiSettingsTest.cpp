// The client takes its address and key from the installation folder and seals with them;
// an installation without settings has a client that cannot seal anything.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "model/settings/AppPaths.h"
#include "net/ServerAPI.h"

TEST(ServerApiSettings, SealsOnlyWithTheInstallationsKey) {
  qunsetenv("PARTIVOX_SERVICE_SETTINGS");
  QTemporaryDir install;
  QTemporaryDir data;
  const AppPaths paths(install.path(), data.path());
  {
    const ServerAPI bare(nullptr, &paths);
    EXPECT_FALSE(bare.IsConfigured());
    EXPECT_TRUE(bare.settings_problem().isEmpty());
    std::vector<uint8_t> envelope;
    EXPECT_FALSE(bare.SealMessage({1, 2, 3}, envelope));
  }
  QFile file(install.filePath("service.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[service]\nurl=http://127.0.0.1:9/\nmessage_key=000102030405060708090a0b0c0d0e0f\n");
  file.close();
  const ServerAPI client(nullptr, &paths);
  EXPECT_TRUE(client.IsConfigured()) << client.settings_problem().toStdString();
  EXPECT_EQ(client.service_url(), "http://127.0.0.1:9/");
  const std::vector<uint8_t> request = {0, 1, 0, 0, 0, 1, 'x'};
  std::vector<uint8_t> envelope;
  ASSERT_TRUE(client.SealMessage(request, envelope));
  std::vector<uint8_t> opened;
  ASSERT_TRUE(client.OpenReply(envelope, opened));
  EXPECT_EQ(opened, request);
}
