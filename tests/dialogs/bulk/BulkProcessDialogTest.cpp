// The bulk-processing dialog driven as a person would: the stored folder and format, the
// folder chooser, Ok with a folder that exists and with one that does not, Cancel, and the
// output paths of a batch.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../driving/ModalDriver.h"
#include "dialogs/bulk/BulkOutputPaths.h"
#include "dialogs/bulk/BulkProcessDialog.h"
#include "dialogs/forms/Forms.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"

namespace {

// Each test starts from its own temporary folder and its own Preferences. The dialog is handed a
// pointer to preferences_, so a test sets the stored values before calling Make and reads them
// back after the dialog has run. Dialogs are locals of the test bodies, so they are destroyed
// before the fixture members they point to.
class BulkProcessDialogTest : public ::testing::Test {
 protected:
  // The folders come first because opening a file for writing does not create its parent folder.
  // The two inputs lie in different folders so a test can tell the last file's folder from the
  // first's. "/old/songs" is a marker: as long as it is still there, nothing has stored a new song
  // folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("songs/a"));
    root.mkpath(QStringLiteral("songs/b"));
    root.mkpath(QStringLiteral("scores"));
    first_ = Touch(QStringLiteral("songs/a/one.mp3"));
    last_ = Touch(QStringLiteral("songs/b/two.flac"));
    scores_ = dir_.filePath(QStringLiteral("scores"));
    preferences_.default_save_folder = scores_;
    preferences_.default_song_folder = QStringLiteral("/old/songs");
  }
  // Opening the file for writing is enough to create it, empty. The check is an EXPECT because
  // gtest's ASSERT macros cannot be used in a function that returns a value.
  QString Touch(const QString& name) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }
  // The dialog gets the address of `texts`, so a table passed in must be declared before the
  // dialog and outlive it. Every text sent through Message lands in messages_, in order; its bool
  // argument is ignored.
  std::unique_ptr<BulkProcessDialog> Make(const QStringList& inputs,
                                          const partivox_strings::Strings& texts = modal::English()) {
    auto dialog = std::make_unique<BulkProcessDialog>(inputs, &texts, &preferences_);
    QObject::connect(dialog.get(), &BulkProcessDialog::Message,
                     [this](const std::string& text, bool) { messages_.push_back(text); });
    return dialog;
  }
  static void Click(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) {
    modal::Click(box->button(which));
  }

  QTemporaryDir dir_;
  QString first_, last_, scores_;
  Preferences preferences_;
  std::vector<std::string> messages_;
};

// Stored values 0 to 4 each select their own button, and those on either side, 5 and -1, fall back
// to XML. The stored number is not simply the export constant, so the table names both: a stored 1
// must give EXPORT_PDF.
TEST_F(BulkProcessDialogTest, OpensOnTheStoredFormatAndOkGivesItBack) {
  struct Case {
    int stored;
    int given;
    const char* checked;
  };
  for (const Case& c : {Case{0, EXPORT_MUSICXML, "xml_radio_button"}, Case{1, EXPORT_PDF, "pdf_radio_button"},
                        Case{2, EXPORT_MIDI, "midi_radio_button"}, Case{3, EXPORT_PVXD, "pvxd_radio_button"},
                        Case{4, EXPORT_CSV, "csv_radio_button"}, Case{5, EXPORT_MUSICXML, "xml_radio_button"},
                        Case{-1, EXPORT_MUSICXML, "xml_radio_button"}}) {
    preferences_.export_format_enum = c.stored;
    auto dialog = Make({first_, last_});
    // Counting the checked buttons keeps the loop from passing for nothing: with no button
    // checked, the name comparison would never run.
    int checked = 0;
    for (QRadioButton* b : dialog->findChildren<QRadioButton*>()) {
      if (b->isChecked()) {
        ++checked;
        EXPECT_EQ(b->objectName(), c.checked) << c.stored;
      }
    }
    EXPECT_EQ(checked, 1) << c.stored;
    EXPECT_EQ(modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok); }),
              QDialog::Accepted);
    // The dialog object outlives its modal loop, so its choice can still be read after exec has
    // returned.
    EXPECT_EQ(dialog->FormatIndex(), c.given) << c.stored;
    // The choice is never stored.
    EXPECT_EQ(preferences_.export_format_enum, c.stored);
  }
}

// SetUp leaves export_format_enum alone, so this test starts from the default of 0, which checks
// XML. Clicking CSV is therefore a real change, and the 0 read back afterwards shows that Ok did
// not write it.
TEST_F(BulkProcessDialogTest, AChosenFormatComesBackButIsNotStored) {
  auto dialog = Make({first_});
  modal::Run(*dialog, [&] {
    modal::Click(dialog->Form()->csv_radio_button);
    Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok);
  });
  EXPECT_EQ(dialog->FormatIndex(), EXPORT_CSV);
  EXPECT_EQ(preferences_.export_format_enum, 0);
  // The captions are the form's in every language.
  const partivox_strings::Strings empty;
  // With a table that holds no texts, a caption that still shows up can only come from the form.
  auto bare = Make({first_}, empty);
  EXPECT_EQ(bare->windowTitle(), "");
  EXPECT_EQ(bare->Form()->pvxd_radio_button->text(), "PVXD");
  EXPECT_EQ(bare->Form()->browse_button->text(), "...");
}

TEST_F(BulkProcessDialogTest, OkWithAnExistingFolderStoresItAndTheInputsFolder) {
  auto dialog = Make({first_, last_});
  EXPECT_EQ(dialog->Form()->save_folder_lineedit->text(), scores_);
  EXPECT_TRUE(dialog->Form()->save_folder_lineedit->isReadOnly());
  EXPECT_EQ(modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok); }),
            QDialog::Accepted);
  EXPECT_TRUE(dialog->SaveFolderExists());
  EXPECT_EQ(dialog->SaveFolder(), scores_);
  EXPECT_EQ(preferences_.default_save_folder, scores_);
  // The last file's folder, whatever the others'.
  EXPECT_EQ(preferences_.default_song_folder, QFileInfo(last_).canonicalPath());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(BulkProcessDialogTest, TheInputFolderIsTheResolvedFolderOfTheLastFile) {
  const QString link = dir_.filePath(QStringLiteral("link.flac"));
  // Without the link the first case below would have nothing to resolve, so the test stops here if
  // it cannot be made.
  ASSERT_TRUE(QFile::link(last_, link));
  struct Case {
    QString last;
    QString folder;
  };
  const QString b = QDir(dir_.filePath(QStringLiteral("songs/b"))).canonicalPath();
  // The link lies in the top folder but must give songs/b, so the file is resolved before its
  // folder is taken. The second path reaches the same folder through "..". The third names a
  // missing file, which gives an empty folder even though songs itself exists.
  for (const Case& c : {Case{link, b}, Case{dir_.filePath(QStringLiteral("songs/a/../b/./two.flac")), b},
                        Case{dir_.filePath(QStringLiteral("songs/gone.wav")), QString()}}) {
    auto dialog = Make({first_, c.last});
    EXPECT_EQ(dialog->InputFolder(), c.folder) << c.last.toStdString();
  }
  // A gone last file stores an empty song folder.
  auto dialog = Make({dir_.filePath(QStringLiteral("songs/gone.wav"))});
  modal::Run(*dialog, [&] { Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok); });
  EXPECT_EQ(preferences_.default_song_folder, "");
}

TEST_F(BulkProcessDialogTest, OkWithAFolderThatIsGoneSaysSoAndWaitsForAnother) {
  const QString gone = dir_.filePath(QStringLiteral("removed"));
  for (const QString& folder : {gone, last_}) {  // a deleted folder, and a file that is no folder
    messages_.clear();
    // Both values are set again on each pass because the second Ok of the pass before has
    // overwritten them.
    preferences_.default_save_folder = folder;
    preferences_.default_song_folder = QStringLiteral("/old/songs");
    auto dialog = Make({first_, last_});
    EXPECT_EQ(dialog->Form()->save_folder_lineedit->text(), folder);  // shown as stored
    bool open_after_ok = true;
    modal::Chooser chooser{scores_};
    const int result = modal::Run(*dialog, [&] {
      // The first Ok must leave the dialog open and the song folder untouched; the second, after a
      // valid folder has been picked, closes it.
      Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok);
      open_after_ok = dialog->isVisible();
      EXPECT_EQ(preferences_.default_song_folder, "/old/songs");
      // The answer is armed before the click because the click returns only once the chooser has
      // closed; armed afterwards, it would come too late.
      modal::AnswerNextChooser(&chooser);
      modal::Click(dialog->Form()->browse_button);
      Click(dialog->Form()->buttonBox, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(open_after_ok);
    // One message for two Oks means the second was accepted silently. The ASSERT also guards the
    // index on the next line.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], modal::English().SAVE_FOLDER_DOES_NOT_EXIST + folder.toStdString());
    // The chooser started at the stored folder, as the field named none.
    EXPECT_TRUE(chooser.opened);
    EXPECT_TRUE(chooser.dirs_only);
    EXPECT_EQ(chooser.caption.toStdString(), modal::English().GUI_WINDOW_TITLE_DEFAULT_SAVE_FOLDER);
    EXPECT_EQ(result, QDialog::Accepted);
    // Comparing as QDir asks whether both name the same folder, not whether the two strings are
    // spelled alike.
    EXPECT_EQ(QDir(preferences_.default_save_folder), QDir(scores_));
  }
}

TEST_F(BulkProcessDialogTest, CancelChangesNothing) {
  for (bool escape : {false, true}) {
    auto dialog = Make({first_, last_});
    // The chooser picks a folder other than the stored one, so the field has changed by the time
    // the dialog is cancelled and the unchanged preferences prove that the pick was dropped.
    modal::Chooser chooser{dir_.filePath(QStringLiteral("songs"))};
    const int result = modal::Run(*dialog, [&] {
      modal::AnswerNextChooser(&chooser);
      modal::Click(dialog->Form()->browse_button);
      if (escape)
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
      else
        Click(dialog->Form()->buttonBox, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(preferences_.default_save_folder, scores_);
    EXPECT_EQ(preferences_.default_song_folder, "/old/songs");
  }
}

TEST_F(BulkProcessDialogTest, TheChooserStartsAtTheFieldsResolvedFolderAndCancelKeepsTheField) {
  // This spelling leads to songs/b. The field keeps it as written, while the chooser has to open
  // at the resolved folder.
  preferences_.default_save_folder = dir_.filePath(QStringLiteral("songs/a/../b/."));
  auto dialog = Make({first_});
  // An empty answer cancels the chooser. Each opening has its own record, so the folder seen by
  // the first is not overwritten by the second.
  modal::Chooser cancelled{QString()}, picked{scores_};
  modal::Run(*dialog, [&] {
    modal::AnswerNextChooser(&cancelled);
    modal::Click(dialog->Form()->browse_button);
    EXPECT_EQ(dialog->SaveFolder(), preferences_.default_save_folder);
    modal::AnswerNextChooser(&picked);
    // No Ok follows, so modal::Run rejects the dialog that is still open.
    modal::Click(dialog->Form()->browse_button);
  });
  EXPECT_EQ(cancelled.directory, QDir(dir_.filePath(QStringLiteral("songs/b"))).canonicalPath());
  EXPECT_EQ(QDir(dialog->SaveFolder()), QDir(scores_));
  // Browsing alone stores nothing.
  EXPECT_EQ(preferences_.default_save_folder, dir_.filePath(QStringLiteral("songs/a/../b/.")));
}

TEST(BulkOutputPaths, SameNamedInputsGetDistinctOutputs) {
  const QString folder = QStringLiteral("/out");
  // Names are compared without regard to case and only up to their first dot. Song.wav is the
  // third "song" and becomes "Song (3)", keeping its capital; song.x.mp3 counts as the fourth. The
  // numbers follow input order, and other.ogg, met once, gets none.
  EXPECT_EQ(BulkOutputPaths({"/a/song.mp3", "/b/song.flac", "/c/Song.wav", "/a/other.ogg", "/d/song.x.mp3"},
                            folder, EXPORT_MIDI),
            QStringList({"/out/song.mid", "/out/song (2).mid", "/out/Song (3).mid", "/out/other.mid",
                         "/out/song (4).mid"}));
  EXPECT_EQ(BulkOutputPaths({"/a/one.mp3", "/a/two.mp3"}, folder, EXPORT_MUSICXML),
            QStringList({"/out/one.xml", "/out/two.xml"}));
}

}  // namespace
