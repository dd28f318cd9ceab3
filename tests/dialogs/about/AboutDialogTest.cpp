// The about dialog as the Help menu opens it: its three-line text, its one Ok button, its
// title, its fixed size, and Ok and Escape ending its modal run.
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../driving/ModalDriver.h"
#include "dialogs/about/AboutDialog.h"
#include "dialogs/forms/Forms.h"
#include "model/tables/AppConstants.h"
#include "model/tables/AppVersion.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The expected label is built from the same table the dialog was given, with a blank line between
// its three parts, so a reworded text does not break the test.
TEST(AboutDialog, NamesProductVersionAndThatNoGpuLibraryIsUsed) {
  const auto& texts = modal::English();
  AboutDialog dialog(&texts);
  // No GPU library lies beside the test program.
  EXPECT_EQ(dialog.Form()->about_label->text(),
            application_name + " " + VersionString() + "\n\n" + Q(texts.USING_CUDA) + ": " + Q(texts.NO) +
                "\n\n" + Q(texts.ABOUT_CREDITS));
  EXPECT_EQ(dialog.windowTitle(), Q(texts.GUI_WINDOW_TITLE_ABOUT));
  const QList<QAbstractButton*> buttons = dialog.Form()->button_box->buttons();
  // Must stop the test on failure, since the lines below index the first button.
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0], dialog.Form()->button_box->button(QDialogButtonBox::Ok));
  EXPECT_EQ(buttons[0]->text(), Q(texts.GUI_BUTTON_OK));
  EXPECT_EQ(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

TEST(AboutDialog, AnEmptyTableLeavesNoFormFallbackText) {
  const partivox_strings::Strings empty;
  AboutDialog dialog(&empty);
  EXPECT_EQ(dialog.windowTitle(), QString());
  EXPECT_FALSE(dialog.Form()->about_label->text().contains("TextLabel"));
  // Name and version do not come from the table, so only the end is compared: with empty texts
  // just the separators remain, the colon and space between two blank lines.
  EXPECT_TRUE(dialog.Form()->about_label->text().endsWith("\n\n: \n\n"));
}

TEST(AboutDialog, GrowsToALongTextAndCannotBeResized) {
  partivox_strings::Strings texts = modal::English();
  // Both dialogs point at the same table, so this one has to be built before the line is
  // lengthened; built later, it would be as wide as the other.
  AboutDialog short_one(&texts);
  texts.USING_CUDA = std::string(200, 'x');
  AboutDialog long_one(&texts);
  short_one.show();
  long_one.show();
  // Lets the pending layout work run, so the widths below are those of the shown dialogs.
  QApplication::processEvents();
  EXPECT_GT(long_one.width(), short_one.width());
  EXPECT_GE(long_one.width(), long_one.Form()->about_label->sizeHint().width());
  // Equal minimum and maximum sizes leave the user no room to resize.
  EXPECT_EQ(long_one.minimumSize(), long_one.maximumSize());
}

TEST(AboutDialog, OkAcceptsAndEscapeRejects) {
  // Each way of closing gets its own dialog, so the second result cannot be left over from the
  // first run.
  AboutDialog ok(&modal::English());
  EXPECT_EQ(modal::Run(ok, [&] { modal::Click(ok.Form()->button_box->button(QDialogButtonBox::Ok)); }),
            QDialog::Accepted);
  AboutDialog escape(&modal::English());
  EXPECT_EQ(modal::Run(escape, [&] { QTest::keyClick(&escape, Qt::Key_Escape); }), QDialog::Rejected);
}

}  // namespace
