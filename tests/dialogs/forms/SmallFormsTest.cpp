// The feedback, about, shortcuts and string-key forms.
#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "common/FormChecks.h"
#include "FormHosts.h"

using form_checks::Policy;

// The expected tree string gives class, name and order for the layout's contents, so moving or
// renaming a widget breaks this test even when the dialog looks the same.
TEST(FeedbackDialogForm, TreeStartValuesAndTexts) {
  DialogHost<Ui_FeedbackDialog> host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout_3[QVBoxLayout verticalLayout_2[QLabel feedback_label, "
            "QTextEdit feedback_textedit, QLabel email_label, QLineEdit email_textedit], "
            "QDialogButtonBox buttonBox]");
  // An empty first entry means the dialog itself, and the other names are those of its child
  // widgets. Flags are written as int with their members ORed together, so an extra button in the
  // box fails the comparison just as a missing one does.
  form_checks::ExpectProperties(
      &host, {{"", "objectName", "FeedbackDialog"},
              {"", "size", QSize(478, 325)},
              {"", "windowTitle", "Dialog"},
              {"feedback_label", "text", "Feedback"},
              {"feedback_label", "wordWrap", true},
              {"feedback_textedit", "sizePolicy", Policy(QSizePolicy::Expanding, QSizePolicy::Expanding, 1, 1)},
              {"feedback_textedit", "acceptRichText", true},
              {"feedback_textedit", "plainText", ""},
              {"email_label", "text", "Email (If a response is requested)"},
              {"email_textedit", "maxLength", 75},
              {"email_textedit", "text", ""},
              {"buttonBox", "orientation", int(Qt::Horizontal)},
              {"buttonBox", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  // This is the Tab order. The labels are absent because they take no focus, and the two buttons
  // appear under their visible texts.
  EXPECT_EQ(form_checks::FocusChain(&host), "feedback_textedit, email_textedit, OK, Cancel");
  // A host that is given a name keeps it through the form's setup; the default name FeedbackDialog
  // applies to the unnamed host above.
  EXPECT_EQ(DialogHost<Ui_FeedbackDialog>(QStringLiteral("named")).objectName(), "named");
}

TEST(FeedbackDialogForm, TheAddressHoldsSeventyFiveCharactersAndTheButtonsAreUnwired) {
  DialogHost<Ui_FeedbackDialog> host;
  host.show();
  // setText cuts at maxLength: of 80 characters the first 75 stay.
  host.form.email_textedit->setText(QString(80, QLatin1Char('a')));
  EXPECT_EQ(host.form.email_textedit->text().size(), 75);
  // The field is full, so the four typed letters are dropped and do not push out earlier ones.
  QTest::keyClicks(host.form.email_textedit, "more");
  EXPECT_EQ(host.form.email_textedit->text(), QString(75, QLatin1Char('a')));

  // Neither click reaches accept or reject, and the dialog is still visible after Cancel. Code
  // that shows this form has to connect the button box itself.
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "");
  EXPECT_TRUE(host.isVisible());

  // Extra height all goes to the feedback field.
  host.resize(478, 325);
  // A resize reaches the children through layout events, so these are processed before heights are
  // read. Without this step the numbers could belong to the earlier size.
  QApplication::processEvents();
  const int field = host.form.feedback_textedit->height();
  const int email = host.form.email_textedit->height();
  host.resize(478, 525);
  QApplication::processEvents();
  // The dialog grew from 325 to 525, and all 200 pixels land here because the field expands with a
  // vertical stretch of 1, while the email field keeps its height.
  EXPECT_EQ(host.form.feedback_textedit->height(), field + 200);
  EXPECT_EQ(host.form.email_textedit->height(), email);
}

TEST(AboutDialogForm, TreeStartValuesAndWiring) {
  DialogHost<Ui_AboutDialog> host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QLabel about_label, QDialogButtonBox button_box]");
  form_checks::ExpectProperties(
      &host, {{"", "objectName", "AboutDialog"},
              {"", "size", QSize(257, 89)},
              {"", "sizePolicy", Policy(QSizePolicy::Preferred, QSizePolicy::Maximum)},
              {"", "modal", false},
              {"", "windowTitle", "Dialog"},
              {"about_label", "text", "TextLabel"},
              {"about_label", "textInteractionFlags",
               int(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse)},
              {"button_box", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  // Unlike the feedback form, this one comes with its buttons connected: Ok leads to accept and
  // Cancel to reject.
  host.show();
  QTest::mouseClick(host.form.button_box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "accept");
  EXPECT_EQ(host.result(), QDialog::Accepted);
  // Accepting hid the dialog, so it is shown again for the second click. The log is not cleared in
  // between, which is why the next check expects both calls.
  host.show();
  QTest::mouseClick(host.form.button_box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "accept, reject");
  EXPECT_EQ(host.result(), QDialog::Rejected);
  EXPECT_EQ(DialogHost<Ui_AboutDialog>(QStringLiteral("named")).objectName(), "named");
}

TEST(ShortcutsDialogForm, TreeHeaderCellsAndWiring) {
  DialogHost<Ui_ShortcutsDialog> host;
  // Braces mark a widget's contents, square brackets a layout's. The three labels are listed in
  // the order they were added, not by column: shortcut_label comes first here yet sits in column
  // 2.
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QScrollArea scrollArea{QWidget scrollAreaWidgetContents{"
            "QVBoxLayout verticalLayout_2[QGridLayout grid_layout[QLabel shortcut_label, QLabel label, "
            "QLabel description_label], <spacer 0x0 Min/Exp>]}}, QDialogButtonBox buttonBox]");
  form_checks::ExpectProperties(
      &host, {{"", "objectName", "ShortcutsDialog"},
              {"", "size", QSize(506, 466)},
              {"", "modal", true},
              {"", "windowTitle", "Dialog"},
              {"scrollArea", "widgetResizable", true},
              {"shortcut_label", "text", "Shortcut"},
              {"shortcut_label", "alignment", int(Qt::AlignCenter)},
              {"label", "text", ""},
              {"description_label", "text", "Action"},
              {"description_label", "alignment", int(Qt::AlignCenter)},
              {"buttonBox", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  EXPECT_EQ(host.form.verticalLayout->spacing(), 20);
  EXPECT_EQ(host.form.verticalLayout->contentsMargins(), QMargins(20, 20, 20, 20));
  QGridLayout* grid = host.form.grid_layout;
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->columnCount(), 3);
  // Columns run description, blank label, shortcut. Code that adds rows has to follow this order
  // to line up with the header.
  EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), host.form.description_label);
  EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), host.form.label);
  EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), host.form.shortcut_label);
  EXPECT_EQ(host.form.scrollArea->widget(), host.form.scrollAreaWidgetContents);
  // The labels are children of the scrolled widget, not of the dialog, so the header scrolls away
  // together with the rows.
  EXPECT_EQ(host.form.shortcut_label->parent(), host.form.scrollAreaWidgetContents);

  // The form is modal, but show() returns at once; exec() would block here before the clicks could
  // be sent.
  host.show();
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  host.show();
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(host.log.Calls(), "accept, reject");
  EXPECT_EQ(DialogHost<Ui_ShortcutsDialog>(QStringLiteral("named")).objectName(), "named");
}

TEST(ShortcutsDialogForm, TheGridStaysAtTheTopAndScrollsWhenLong) {
  DialogHost<Ui_ShortcutsDialog> host;
  host.show();
  QApplication::processEvents();
  // The contents follow the viewport, not their stored geometry.
  EXPECT_EQ(host.form.scrollAreaWidgetContents->width(), host.form.scrollArea->viewport()->width());
  // Read after the first layout pass, so that it is the header's settled position and can be
  // compared once the rows are in.
  const int header_y = host.form.description_label->y();
  // Row 0 is the header, so rows start at 1. Adding a label to the grid makes it a child of the
  // scrolled widget, which then owns it.
  for (int row = 1; row <= 40; ++row)
    host.form.grid_layout->addWidget(new QLabel(QStringLiteral("Action %1").arg(row)), row, 0);
  // New rows show and the layouts settle over a few rounds of posted events.
  for (int round = 0; round < 5; ++round) QApplication::processEvents();
  // With few rows the expanding spacer below the grid takes up the spare height. With 40 rows
  // there is none left, so the contents outgrow the viewport and the scroll bar appears, while the
  // header keeps its place within the contents.
  EXPECT_EQ(host.form.description_label->y(), header_y);
  EXPECT_GT(host.form.scrollAreaWidgetContents->height(), host.form.scrollArea->viewport()->height());
  EXPECT_TRUE(host.form.scrollArea->verticalScrollBar()->isVisible());
}

TEST(StringKeyTuningForm, TreeRangeAndTheOwnersSlot) {
  StringKeyTuningHost host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QLabel key_name_label, QSpinBox key_idx_spinbox]");
  const QSizePolicy fixed = Policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  form_checks::ExpectProperties(&host, {{"", "objectName", "StringKeyTuningWidget"},
                                        {"", "size", QSize(85, 107)},
                                        {"", "sizePolicy", fixed},
                                        {"", "windowTitle", "Form"},
                                        {"key_name_label", "sizePolicy", fixed},
                                        {"key_name_label", "text", "A0"},
                                        {"key_idx_spinbox", "sizePolicy", fixed},
                                        {"key_idx_spinbox", "minimum", 1},
                                        {"key_idx_spinbox", "maximum", 88},
                                        {"key_idx_spinbox", "value", 1}});
  // The minimum lifted the value to 1 before the slot was connected.
  EXPECT_EQ(host.log.DuringSetup(), "");
  // The box already holds 1, so no change is signalled and the slot stays silent.
  host.form.key_idx_spinbox->setValue(1);
  EXPECT_EQ(host.log.Calls(), "");
  struct Case {
    int set;
    int held;
  };
  // Values outside 1 to 88 are clamped: 0 becomes 1 and 89 becomes 88. The order matters, because
  // each case has to change the held value (1 to 40, to 1, to 88). With 0 first, the box would
  // stay at 1 and log nothing.
  for (const Case& c : {Case{40, 40}, Case{0, 1}, Case{89, 88}}) {
    host.form.key_idx_spinbox->setValue(c.set);
    EXPECT_EQ(host.form.key_idx_spinbox->value(), c.held) << c.set;
  }
  // The slot receives the held value, not the requested one: key:1 for 0 and key:88 for 89.
  EXPECT_EQ(host.log.Calls(), "key:40, key:1, key:88");
  EXPECT_EQ(StringKeyTuningHost(QStringLiteral("named")).objectName(), "named");
}
