// Where the save dialog's name takes the file, from the real window through the real dialog as
// a musician saves: a name typed without a folder goes into the folder the dialog showed (not
// the program's working folder), and after a Save As the next Save As and the exit question's
// Yes offer the name last saved to, not the project first opened.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "common/NextDialog.h"
#include "common/TimeScale.h"
#include "desktop/FileDialogsWiring.h"
#include "dialogs/driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/settings/Preferences.h"
#include "window/EditableJobFixture.h"

namespace {

class SaveName : public EditableJobFixture {
 protected:
  void SetUp() override {
    EditableJobFixture::SetUp();
    ASSERT_TRUE(QDir().mkpath(shown_));
    ASSERT_TRUE(QDir().mkpath(working_));
    // The program started from another folder: a name resolved against it lands there.
    before_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working_));
    WriteMarkerProjects();
    manager_->preferences_.default_save_folder = shown_;
  }
  void TearDown() override {
    QDir::setCurrent(before_);
    EditableJobFixture::TearDown();
  }

  MainWindow& ShowEditedJob() {
    MainWindow& w = MakeTextedWindow();
    w.file_dialogs_ = FileDialogsFor(&w, manager_.get());
    job_ = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}});
    emit manager_->FinishedJob(job_);  // processing over: the file commands work
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
    job_->SetHasUnsavedChanges(true, false);
    return w;
  }

  // In the next save dialog: what its name box shows, then `name` typed over it (nothing
  // typed: Cancel) and OK, once more if the dialog stays open to show the format named.
  void TypeInNextDialog(const QString& name, QString* shown) {
    OnNextDialog<SaveAsDialog>([name, shown](SaveAsDialog* dialog) {
      QLineEdit* field = dialog->Form().filename_lineedit;
      *shown = field->text();
      if (name.isEmpty()) {
        modal::Click(dialog->Form().buttonBox->button(QDialogButtonBox::Cancel));
        return;
      }
      QTest::mouseClick(field, Qt::LeftButton);
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, name);
      QPushButton* ok = dialog->Form().buttonBox->button(QDialogButtonBox::Ok);
      modal::Click(ok);
      if (dialog->isVisible()) modal::Click(ok);
      // A dialog that would not close ends here, so the test fails instead of waiting.
      if (dialog->isVisible()) dialog->reject();
    });
  }

  static void Press(MainWindow& w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QApplication::setActiveWindow(&w);  // back from the last dialog
    QTest::keyClick(w.windowHandle(), key, modifiers);
    QApplication::processEvents();
  }

  const QString shown_ = root_.filePath(QStringLiteral("shown"));
  const QString working_ = root_.filePath(QStringLiteral("working"));
  QString before_;
  std::shared_ptr<TranscriptionJob> job_;
};

}  // namespace

TEST_F(SaveName, ANameWithoutAFolderGoesToTheFolderTheDialogShowed) {
  MainWindow& w = ShowEditedJob();
  struct Case {
    const char* command;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
    const char* word;  // the log's name of the format
  };
  const Case cases[] = {
      {"Export", Qt::ControlModifier, "relname.mid", "midi"},
      {"Export", Qt::ControlModifier, "relname", "sheet_music"},  // gets the format's extension
      {"Save As", Qt::ControlModifier | Qt::ShiftModifier, "relname.pvxd", "pvxd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.typed);
    job_->export_format = EXPORT_MUSICXML;
    job_->last_export_path.clear();
    QString offered;
    TypeInNextDialog(QString::fromUtf8(c.typed), &offered);
    Press(w, c.command[0] == 'E' ? Qt::Key_E : Qt::Key_S, c.modifiers);
    ASSERT_FALSE(offered.isEmpty()) << "no save dialog came";
    ASSERT_EQ(QFileInfo(offered).absolutePath().toStdString(), shown_.toStdString());
    const QStringList saved = LogTexts().filter(QStringLiteral("Saved: format=%1").arg(QLatin1String(c.word)));
    ASSERT_FALSE(saved.isEmpty());
    const QString written = saved.last().mid(saved.last().indexOf(QStringLiteral("filename=")) + 9);
    EXPECT_EQ(QFileInfo(written).absolutePath().toStdString(), shown_.toStdString());
    EXPECT_TRUE(QFile::exists(written)) << written.toStdString();
    EXPECT_EQ(QDir(working_).entryList(QDir::Files).join(' ').toStdString(), "") << "written into the working folder";
  }
}

TEST_F(SaveName, AfterASaveAsTheNextSaveAsAndTheExitQuestionOfferTheNameLastSavedTo) {
  MainWindow& w = ShowEditedJob();
  // As opened from A.pvxd.
  const QString first = QDir(shown_).filePath(QStringLiteral("A.pvxd"));
  const QString second = QDir(shown_).filePath(QStringLiteral("B.pvxd"));
  job_->input_filename = first;
  job_->output_paths[TranscriptionJob::kSlotProject] = first;
  QString offered;
  TypeInNextDialog(second, &offered);
  Press(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(offered.toStdString(), first.toStdString());
  ASSERT_TRUE(QFile::exists(second));
  ASSERT_FALSE(job_->has_unsaved_changes);

  offered.clear();
  TypeInNextDialog(QString(), &offered);
  Press(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(offered.toStdString(), second.toStdString()) << "Ctrl+Shift+S";

  // An edit, then the window closed: Yes to keeping the changes opens the dialog.
  job_->SetHasUnsavedChanges(true, false);
  offered.clear();
  OnNextDialog<QMessageBox>([this, &offered](QMessageBox* box) {
    TypeInNextDialog(QString(), &offered);
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_FALSE(w.close()) << "a cancelled save keeps the window";
  EXPECT_EQ(offered.toStdString(), second.toStdString()) << "the exit question's Yes";
}
