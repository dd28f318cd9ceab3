// The bulk-processing form and the note menu's form.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/FormChecks.h"
#include "FormHosts.h"

using form_checks::Policy;

// Checks the form by itself, before any dialog logic fills it. The expected tree spells out
// nesting, order and object names, so moving or renaming a widget in the form means changing the
// string here too.
TEST(BulkProcessDialogForm, TreeStartValuesAndTexts) {
  BulkProcessDialogHost host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QLabel warning_label, QFrame line, QLabel save_folder_label, "
            "QHBoxLayout horizontalLayout[QToolButton browse_button, QLineEdit save_folder_lineedit], "
            "QGroupBox format_groupbox{QVBoxLayout verticalLayout_2[QRadioButton xml_radio_button, "
            "QRadioButton pvxd_radio_button, QRadioButton midi_radio_button, QRadioButton pdf_radio_button, "
            "QRadioButton csv_radio_button]}, <spacer 20x40 Min/Exp>, QDialogButtonBox buttonBox]");
  // An empty widget name in this table stands for the host itself.
  form_checks::ExpectProperties(
      &host,
      {{"", "objectName", "BulkProcessDialog"},
       {"", "size", QSize(662, 569)},
       {"", "windowTitle", "Bulk Processing"},
       {"warning_label", "text",
        "Important: this will overwrite any files in the destination folder with the same name!"},
       {"warning_label", "wordWrap", true},
       {"line", "frameShape", int(QFrame::HLine)},
       {"line", "frameShadow", int(QFrame::Sunken)},
       {"save_folder_label", "text", "Save Folder"},
       {"browse_button", "text", "..."},
       {"save_folder_lineedit", "readOnly", true},
       {"save_folder_lineedit", "text", ""},
       {"format_groupbox", "title", "Format"},
       {"xml_radio_button", "text", "XML"},
       {"xml_radio_button", "checked", true},
       {"pvxd_radio_button", "text", "PVXD"},
       {"pvxd_radio_button", "checked", false},
       {"midi_radio_button", "text", "MIDI"},
       {"midi_radio_button", "checked", false},
       {"pdf_radio_button", "text", "PDF"},
       {"pdf_radio_button", "checked", false},
       {"csv_radio_button", "text", "CSV"},
       {"csv_radio_button", "checked", false},
       {"buttonBox", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  // Layouts are not widgets, so they never become parents: the radio buttons belong to the group
  // box, while the folder field, though inside a nested row, belongs directly to the host.
  EXPECT_EQ(host.form.csv_radio_button->parent(), host.form.format_groupbox);
  EXPECT_EQ(host.form.save_folder_lineedit->parent(), &host);
  EXPECT_EQ(form_checks::FocusChain(&host),
            "browse_button, save_folder_lineedit, xml_radio_button, pvxd_radio_button, midi_radio_button, "
            "pdf_radio_button, csv_radio_button, OK, Cancel");
  // A name given to the host before setup must survive it; the default name checked above is only
  // for a host without one.
  EXPECT_EQ(BulkProcessDialogHost(QStringLiteral("named")).objectName(), "named");
}

// Clicks are sent to a shown host, and its log tells which slots they reached and how often.
TEST(BulkProcessDialogForm, OneFormatAtATimeAndOneCallPerClick) {
  BulkProcessDialogHost host;
  host.show();
  // Building the form must not fire any of the logged slots by itself.
  EXPECT_EQ(host.log.DuringSetup(), "");
  form_checks::Click(host.form.midi_radio_button);
  // The second click on the same button must leave it checked, since one format has to stay
  // selected.
  form_checks::Click(host.form.midi_radio_button);
  int checked = 0;
  for (QRadioButton* b : host.form.format_groupbox->findChildren<QRadioButton*>()) checked += b->isChecked();
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(host.form.midi_radio_button->isChecked());

  QTest::mouseClick(host.form.browse_button, Qt::LeftButton);
  QTest::mouseClick(host.form.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
  // A slot connected twice would appear twice here. The radio clicks leave no entry because this
  // host logs only browse, accept and reject.
  EXPECT_EQ(host.log.Calls(), "browse, accept");
  EXPECT_EQ(host.result(), QDialog::Accepted);
}

// Read-only stops the keyboard but not setText, and the text can still be selected, for instance
// to copy it.
TEST(BulkProcessDialogForm, TheFolderFieldTakesNoTypingButShowsWhatTheHostSets) {
  BulkProcessDialogHost host;
  host.show();
  QTest::keyClicks(host.form.save_folder_lineedit, "typed");
  EXPECT_EQ(host.form.save_folder_lineedit->text(), "");
  host.form.save_folder_lineedit->setText(QStringLiteral("/home/me/Scores"));
  host.form.save_folder_lineedit->selectAll();
  EXPECT_EQ(host.form.save_folder_lineedit->selectedText(), "/home/me/Scores");
}

TEST(BulkProcessDialogForm, ALongWarningWrapsAndExtraHeightGoesToTheSpacer) {
  BulkProcessDialogHost host;
  // Each piece is 40 letters plus " word", 45 characters, and eight of them make 360. That is far
  // too long for one line at a width of 500, and it can break at the spaces.
  host.form.warning_label->setText(QString(40, QLatin1Char('x')).append(QStringLiteral(" word")).repeated(8));
  host.show();
  host.resize(500, 600);
  // Layout changes are applied through events, so these must be processed before sizes are read.
  QApplication::processEvents();
  EXPECT_LE(host.width(), 500);
  // The save folder caption serves as the height of a single line, so the warning must take up
  // more than two of them.
  EXPECT_GT(host.form.warning_label->height(), 2 * host.form.save_folder_label->height());
  const QRect group = host.form.format_groupbox->geometry();
  const int buttons_y = host.form.buttonBox->y();
  host.resize(500, 800);
  QApplication::processEvents();
  EXPECT_EQ(host.form.format_groupbox->geometry(), group);
  // The window grows from 600 to 800. If the spacer takes all of the extra 200, the group box
  // keeps its place and size and the buttons move down by exactly 200.
  EXPECT_EQ(host.form.buttonBox->y(), buttons_y + 200);
}

// Same checks for the note menu: the tree, the start values, the icons, the tab order and the
// object name.
TEST(NoteMenuForm, TreeStartValuesAndTexts) {
  NoteMenuHost host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QHBoxLayout horizontalLayout[QLabel note_info_label, "
            "QPushButton lock_button, QPushButton unlock_button, QPushButton delete_button], "
            "QHBoxLayout horizontalLayout_4[QLabel note_group_label, QComboBox note_group_combobox], "
            "QHBoxLayout horizontalLayout_2[QLabel midi_velocity_label, QSpinBox midi_velocity_spinbox], "
            "QHBoxLayout horizontalLayout_3[QLabel probability_label, <spacer 40x20 Exp/Min>, "
            "QLabel note_score_label]]");
  // The two policies that recur in the table: captions may grow sideways but not in height, while
  // buttons and the spin box may do neither.
  const QSizePolicy caption = Policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const QSizePolicy fixed = Policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  form_checks::ExpectProperties(
      &host, {{"", "objectName", "NoteMenu"},
              {"", "size", QSize(338, 209)},
              {"", "sizePolicy", Policy(QSizePolicy::Preferred, QSizePolicy::Preferred)},
              {"", "windowTitle", "Form"},
              {"note_info_label", "sizePolicy", caption},
              {"note_info_label", "text", "Name Time"},
              {"lock_button", "sizePolicy", fixed},
              {"lock_button", "text", ""},
              {"lock_button", "toolTip", ""},
              {"unlock_button", "sizePolicy", fixed},
              {"unlock_button", "text", ""},
              {"delete_button", "sizePolicy", fixed},
              {"delete_button", "text", ""},
              {"note_group_label", "text", "Note Group"},
              {"note_group_combobox", "count", 0},
              {"note_group_combobox", "currentIndex", -1},
              {"midi_velocity_label", "sizePolicy", caption},
              {"midi_velocity_label", "text", "MIDI Velocity"},
              {"midi_velocity_spinbox", "sizePolicy", fixed},
              {"midi_velocity_spinbox", "minimum", 0},
              {"midi_velocity_spinbox", "maximum", 127},
              {"midi_velocity_spinbox", "value", 0},
              {"probability_label", "text", "Probability"},
              {"note_score_label", "sizePolicy", caption},
              {"note_score_label", "text", "0.75"}});
  // These buttons carry no text, so the icon is all that tells them apart on screen.
  for (QPushButton* button : {host.form.lock_button, host.form.unlock_button, host.form.delete_button})
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
  // Labels take no keyboard focus, which is why the chain holds only the buttons, the combo box
  // and the spin box.
  EXPECT_EQ(form_checks::FocusChain(&host),
            "lock_button, unlock_button, delete_button, note_group_combobox, midi_velocity_spinbox");
  EXPECT_EQ(NoteMenuHost(QStringLiteral("named")).objectName(), "named");
}

TEST(NoteMenuForm, ExtraWidthWidensTheCaptionsNotTheButtons) {
  NoteMenuHost host;
  host.show();
  // Starts from the form's own size, so the later width of 638 adds exactly 300.
  host.resize(338, 209);
  QApplication::processEvents();
  const QSize button = host.form.lock_button->size();
  const QSize spin = host.form.midi_velocity_spinbox->size();
  const int info = host.form.note_info_label->width();
  const int velocity = host.form.midi_velocity_label->width();
  host.resize(638, 209);
  QApplication::processEvents();
  EXPECT_EQ(host.form.lock_button->size(), button);
  EXPECT_EQ(host.form.lock_button->size(), host.form.lock_button->sizeHint());
  EXPECT_EQ(host.form.midi_velocity_spinbox->size(), spin);
  // In each of these rows the caption is the only part that can grow, so it must take the whole
  // 300.
  EXPECT_EQ(host.form.note_info_label->width(), info + 300);
  EXPECT_EQ(host.form.midi_velocity_label->width(), velocity + 300);
  // The probability caption stays left, its value goes to the right edge.
  const int right_edge = host.width() - host.layout()->contentsMargins().right();
  // QRect::right() is left + width - 1, so the 1 is added back to get the true edge: a label at x
  // 100 with width 50 has right() 149 and ends at 150.
  EXPECT_EQ(host.form.note_score_label->geometry().right() + 1, right_edge);
  EXPECT_EQ(host.form.probability_label->x(), host.layout()->contentsMargins().left());
}
