// What the dialogs give up when they are destroyed: the open dialog its share of the job
// (with the rejection handler's copy), never the job itself while the command holds it.
// The shortcuts dialog's geometry is in ShortcutsDialogTest.
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/open/OpenDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"

TEST(DialogTeardown, OpenDialogReleasesItsShareOfTheJobWhateverTheResult) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = dir.filePath(QStringLiteral("Etude.flac"));
  {
    QFile file(song);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  for (const auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
    Preferences preferences;
    // The command's own reference, kept until it returns.
    auto job = std::make_shared<TranscriptionJob>(nullptr, &preferences);
    std::weak_ptr<TranscriptionJob> watch = job;
    {
      OpenDialog dialog(song, &modal::English(), job, &preferences);
      dialog.show();
      EXPECT_GT(job.use_count(), 1);
      QTest::mouseClick(dialog.Form()->buttonBox->button(button), Qt::LeftButton);
      EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(job.use_count(), 1) << button;
    EXPECT_EQ(job->cancelled.load(), button == QDialogButtonBox::Cancel);
    if (button == QDialogButtonBox::Ok) {
      EXPECT_EQ(job->input_filename, song);
    }
    job.reset();
    EXPECT_TRUE(watch.expired());
  }
}
