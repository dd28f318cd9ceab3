// The save-as form built alone: its tree, the ranges and start values that the dialog relies
// on, and how tall it lets the dialog be.
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "common/FormChecks.h"
#include "dialogs/forms/Forms.h"

namespace {

// Builds the form on a bare QDialog, without the SaveAsDialog class, so the checks see what
// setupUi alone leaves behind. A fresh host is made for each test, so nothing carries over from
// one to the next. The first test compares the whole layout tree, the second reads start values
// before the dialog is shown and then clicks on it, and the third measures the shown dialog as
// groups are hidden. Heights are read only after show() and a run of the event loop, because Qt
// lays widgets out through events.
struct FormHost : QDialog {
  explicit FormHost(const QString& name = QString()) {
    // The name has to be set before setupUi runs: setupUi names the dialog itself only when it
    // finds no name, which the last two checks of the tree test rely on.
    if (!name.isEmpty()) setObjectName(name);
    // The widgets become children of this dialog and are deleted with it, so the form holds plain
    // pointers that are good only while the host lives.
    form.setupUi(this);
  }
  Ui_SaveAsDialog form;
};

}  // namespace

// The tree is one long string. The compiler joins the pieces, so a break inside a name, as in
// "filename_l" "abel", means nothing. Square brackets hold the items of a layout, braces hold the
// layout of a widget, and a spacer shows its size and its two size policies. A layout with no
// items, such as tablature_string_keys_layout, still appears, with empty brackets.
TEST(SaveAsForm, TreeInCreationOrder) {
  FormHost host;
  EXPECT_EQ(form_checks::LayoutTree(host.layout()),
            "QVBoxLayout verticalLayout[QFrame save_frame{QVBoxLayout verticalLayout_15[QLabel filename_l"
            "abel, QHBoxLayout save_layout[QLineEdit filename_lineedit, QPushButton browse_button], "
            "QHBoxLayout horizontalLayout_5[QLabel format_label, QComboBox format_combobox, "
            "<spacer 40x20 Exp/Min>]]}, "
            "QGroupBox options_groupbox{QVBoxLayout verticalLayout_2[QHBoxLayout horizontalLayout_2[QLabe"
            "l title_label, QLineEdit title_line_edit], "
            "QHBoxLayout horizontalLayout_9[QLabel smallest_note_label, "
            "QComboBox smallest_note_combobox, <spacer 40x20 Exp/Min>], "
            "QHBoxLayout horizontalLayout_10[QLabel instrument_label, QComboBox instrument_combobox, "
            "<spacer 20x0 Pref/Min>, <spacer 0x0 Exp/Min>], "
            "QGroupBox string_notation_format_groupbox{QVBoxLayout verticalLayout_13[QRadioButton string_"
            "sheet_music_radio_button, QRadioButton string_format_tablature_radio_button]}, "
            "QToolButton advanced_button, "
            "QWidget advanced_options{QVBoxLayout verticalLayout_8[QGroupBox tablature_options_groupbox{Q"
            "VBoxLayout verticalLayout_14[QHBoxLayout horizontalLayout[QLabel num_frets_label, "
            "QSpinBox num_frets_spinbox, QLabel num_strings_label, QSpinBox num_strings_spinbox, "
            "<spacer 15x20 Max/Min>, QHBoxLayout tablature_string_keys_layout[], "
            "<spacer 40x20 Exp/Min>]]}, "
            "QHBoxLayout horizontalLayout_13[QGroupBox clefs_groupbox{QHBoxLayout horizontalLayout_7[QVBo"
            "xLayout verticalLayout_3[QRadioButton bass_and_treble_checkbox, "
            "QRadioButton treble_clef_only_checkbox, QRadioButton bass_clef_only_checkbox]]}, "
            "QGroupBox clef_assignment_groupbox{QVBoxLayout verticalLayout_12[QHBoxLayout horizontalLayou"
            "t_8[QRadioButton clef_by_key_radiobutton, QSpinBox treble_start_spinbox, "
            "QLabel treble_start_label, <spacer 20x20 Exp/Min>], "
            "QHBoxLayout horizontalLayout_14[QRadioButton clef_by_midi_voice_radiobutton, "
            "QComboBox note_group_combobox, QComboBox clef_combobox, <spacer 40x20 Exp/Min>]]}], "
            "QGroupBox key_change_groupbox{QHBoxLayout horizontalLayout_17[QLabel octave_shift_label, "
            "QSpinBox octave_shift_spinbox, QLabel semitone_shift_label, "
            "QSpinBox semitone_shift_spinbox, <spacer 370x20 Exp/Min>]}, "
            "QGroupBox custom_note_range_group{QVBoxLayout verticalLayout_5[QHBoxLayout horizontalLayout_"
            "4[QLabel from_key_label, QSpinBox lowest_note_spinbox, QLabel lowest_note_label, "
            "QLabel to_key_label, QSpinBox highest_note_spinbox, QLabel highest_note_label, "
            "<spacer 40x20 Exp/Min>], QRadioButton move_within_range_radio_button, "
            "QRadioButton remove_outside_notes_radio_button]}, "
            "QHBoxLayout horizontalLayout_3[<spacer 40x20 Exp/Min>, QPushButton reset_button]]}]}, "
            "QGroupBox midi_options_box{QVBoxLayout verticalLayout_10[QHBoxLayout horizontalLayout_6[QChe"
            "ckBox constant_volume_checkbox, QSpinBox constant_volume_spinbox, <spacer 40x20 Exp/Min>], "
            "QGroupBox timing_groupBox{QVBoxLayout verticalLayout_11[QRadioButton midi_tempos_auto_radio_"
            "button, QRadioButton midi_tempos_annotated_radio_button, "
            "QRadioButton midi_tempos_constant_radio_button]}, "
            "QCheckBox midi_use_rounded_timing_checkbox, "
            "QHBoxLayout horizontalLayout_11[QLabel midi_instrument_number_label, "
            "QSpinBox midi_instrument_spinbox, QLabel midi_instrument_label, <spacer 40x20 Exp/Min>], "
            "QGroupBox key_change_groupbox_2{QVBoxLayout verticalLayout_6[QHBoxLayout semitone_shift_layo"
            "ut_2[QLabel octave_shift_label_2, QSpinBox midi_octave_shift_spinbox, "
            "QLabel semitone_shift_label_2, QSpinBox midi_semitone_shift_spinbox, "
            "<spacer 40x20 Exp/Min>]]}, "
            "QGroupBox custom_note_range_group_2{QVBoxLayout verticalLayout_9[QHBoxLayout horizontalLayou"
            "t_12[QLabel from_key_label_2, QSpinBox midi_lowest_note_spinbox, "
            "QLabel midi_lowest_note_label, QLabel to_key_label_2, QSpinBox midi_highest_note_spinbox, "
            "QLabel midi_highest_note_label, <spacer 40x20 Exp/Min>], "
            "QRadioButton midi_move_within_range_radio_button, "
            "QRadioButton midi_remove_outside_notes_radio_button, "
            "QHBoxLayout horizontalLayout_15[<spacer 40x20 Exp/Min>, QPushButton midi_reset_button]]}]}, "
            "QCheckBox make_default_checkbox, "
            "QGroupBox pvxd_options_groupbox{QVBoxLayout verticalLayout_7[QCheckBox pvxd_compact_checkbox"
            ", QCheckBox mono_audio_checkbox]}, QDialogButtonBox buttonBox]");
  // Widgets sit on the widget whose layout holds them.
  const Ui_SaveAsDialog& f = host.form;
  // A nested layout is never the parent of a widget. reset_button lies in horizontalLayout_3
  // inside verticalLayout_8, and its parent is the widget that carries the outer one, so hiding
  // advanced_options hides the button too.
  EXPECT_EQ(f.reset_button->parent(), f.advanced_options);
  EXPECT_EQ(f.midi_reset_button->parent(), f.custom_note_range_group_2);
  EXPECT_EQ(f.tablature_options_groupbox->parent(), f.advanced_options);
  // For radio buttons the parent also decides which of them exclude each other, so moving one to
  // another group box changes how the choice behaves.
  EXPECT_EQ(f.midi_tempos_auto_radio_button->parent(), f.timing_groupBox);
  EXPECT_EQ(FormHost().objectName(), "SaveAsDialog");
  EXPECT_EQ(FormHost(QStringLiteral("named")).objectName(), "named");
}

TEST(SaveAsForm, StartValuesRangesAndTexts) {
  FormHost host;
  using form_checks::Policy;
  using P = QSizePolicy;
  // Starts as a copy of the application's default font, so family and size follow the machine the
  // test runs on. setBold sets a weight itself, which is why setWeight comes after it and has the
  // last word.
  QFont range_font;
  range_font.setBold(false);
  range_font.setWeight(50);
  range_font.setKerning(true);
  // These rows must be read before show(), which changes the size from the stored 1065x2527. Key
  // numbers count from 1: A0 is 1, C8 is 88, and C4, four octaves of 12 keys below C8, is 88 - 48
  // = 40. The limits 77 and 12 leave at least one octave of keys on the far side of each end: 77
  // to 88 and 1 to 12 are 12 keys each. Semitone shifts stop at 11 either way, since 12 make a
  // full octave, which the octave box covers.
  form_checks::ExpectProperties(
      &host, {{"", "size", QSize(1065, 2527)},
              {"", "sizePolicy", Policy(P::Preferred, P::Fixed)},
              {"", "minimumSize", QSize(665, 0)},
              {"", "layoutDirection", int(Qt::LeftToRight)},
              {"", "windowTitle", "Save As"},
              {"filename_label", "text", "Filename"},
              {"filename_lineedit", "text", ""},
              {"browse_button", "text", "Browse"},
              {"format_combobox", "toolTip", "The file format to save as"},
              {"format_combobox", "currentIndex", 0},
              {"format_combobox", "sizePolicy", Policy(P::Maximum, P::Fixed)},
              {"options_groupbox", "title", "XML/MIDI Options"},
              {"smallest_note_combobox", "currentIndex", 2},
              {"smallest_note_combobox", "currentText", "16th note"},
              {"smallest_note_combobox", "sizeAdjustPolicy", int(QComboBox::AdjustToContents)},
              {"instrument_combobox", "count", 0},
              {"instrument_combobox", "editable", false},
              {"string_sheet_music_radio_button", "checked", true},
              {"string_format_tablature_radio_button", "checked", false},
              {"advanced_button", "checkable", true},
              {"advanced_button", "checked", false},
              {"advanced_button", "arrowType", int(Qt::RightArrow)},
              {"advanced_button", "toolButtonStyle", int(Qt::ToolButtonTextBesideIcon)},
              {"advanced_button", "styleSheet", "QToolButton { border: none; }"},
              {"tablature_options_groupbox", "title", "Tablature Options"},
              {"num_frets_spinbox", "minimum", 0},
              {"num_frets_spinbox", "maximum", 500},
              {"num_frets_spinbox", "value", 0},
              {"num_strings_spinbox", "minimum", 1},
              {"num_strings_spinbox", "maximum", 100},
              {"num_strings_spinbox", "value", 1},
              {"num_strings_label", "styleSheet", "QLabel { margin-left: 15px; }"},
              {"bass_and_treble_checkbox", "text", "Treble && bass"},
              {"bass_and_treble_checkbox", "checked", true},
              {"clef_assignment_groupbox", "title", ""},
              {"clef_by_key_radiobutton", "checked", true},
              {"treble_start_spinbox", "minimum", 1},
              {"treble_start_spinbox", "maximum", 88},
              {"treble_start_spinbox", "value", 40},
              {"treble_start_label", "text", "C4"},
              {"note_group_combobox", "count", 0},
              {"clef_combobox", "count", 0},
              {"octave_shift_spinbox", "minimum", -10},
              {"octave_shift_spinbox", "maximum", 10},
              {"semitone_shift_spinbox", "minimum", -11},
              {"semitone_shift_spinbox", "maximum", 11},
              {"custom_note_range_group", "title", "Written Note Range (after transposing)"},
              {"custom_note_range_group", "checkable", false},
              {"custom_note_range_group", "font", range_font},
              {"lowest_note_spinbox", "minimum", 1},
              {"lowest_note_spinbox", "maximum", 77},
              {"lowest_note_spinbox", "value", 1},
              {"highest_note_spinbox", "minimum", 12},
              {"highest_note_spinbox", "maximum", 88},
              {"highest_note_spinbox", "value", 88},
              {"lowest_note_label", "text", "(A0)"},
              {"highest_note_label", "text", "(C8)"},
              {"move_within_range_radio_button", "checked", true},
              {"reset_button", "sizePolicy", Policy(P::Fixed, P::Fixed)},
              {"constant_volume_spinbox", "enabled", false},
              {"constant_volume_spinbox", "maximum", 127},
              {"constant_volume_spinbox", "value", 64},
              {"midi_tempos_auto_radio_button", "checked", true},
              {"midi_instrument_spinbox", "minimum", 1},
              {"midi_instrument_spinbox", "maximum", 128},
              {"midi_instrument_spinbox", "value", 1},
              {"midi_instrument_label", "text", ""},
              {"midi_lowest_note_spinbox", "maximum", 77},
              {"midi_highest_note_spinbox", "minimum", 12},
              {"custom_note_range_group_2", "title", "Filter notes (after transposing)"},
              {"custom_note_range_group_2", "font", range_font},
              {"midi_move_within_range_radio_button", "checked", true},
              {"make_default_checkbox", "checked", false},
              {"pvxd_compact_checkbox", "checked", false},
              {"mono_audio_checkbox", "checked", false},
              {"buttonBox", "standardButtons", int(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)}});
  const Ui_SaveAsDialog& f = host.form;
  // With this constraint the layout writes its own minimum and maximum size onto the dialog each
  // time it is activated. The height test below depends on it.
  EXPECT_EQ(f.verticalLayout->sizeConstraint(), QLayout::SetMinAndMaxSize);
  // The wider left margin, 20 against 9 on the right, sets the advanced options in from the edge
  // of the group around them.
  EXPECT_EQ(f.verticalLayout_8->contentsMargins().left(), 20);
  EXPECT_EQ(f.verticalLayout_8->contentsMargins().top(), 0);
  EXPECT_EQ(f.verticalLayout_8->contentsMargins().right(), 9);
  EXPECT_EQ(f.horizontalLayout_13->spacing(), 2);
  // The label sits inside custom_note_range_group, whose font is not bold, so it cannot inherit
  // this and must have the bold set on itself.
  EXPECT_TRUE(f.lowest_note_label->font().bold());
  // The format list's placeholders stand in ExportFormat order.
  QStringList formats;
  for (int i = 0; i < f.format_combobox->count(); ++i) formats << f.format_combobox->itemText(i);
  // Joining the texts checks number, order and wording at once. Counted from 0, the CSV item is
  // row 4 here, equal to its format value. The export dialog leaves out the project format, which
  // moves CSV up to row 3, so there a row no longer equals a format.
  EXPECT_EQ(formats.join(QStringLiteral("|")),
            "MusicXML Sheet Music (.xml)|PDF (.pdf)|MIDI (.mid)|Partivox Project (.pvxd)|"
            "Spectrogram Amplitudes (.csv)");
  // Each exclusive set is its own parent's: the MIDI range choice leaves the sheet one alone.
  host.show();
  // Radio buttons under one parent uncheck each other, so this click may only affect the buttons
  // of custom_note_range_group_2.
  form_checks::Click(f.midi_remove_outside_notes_radio_button);
  EXPECT_TRUE(f.midi_remove_outside_notes_radio_button->isChecked());
  EXPECT_TRUE(f.move_within_range_radio_button->isChecked());
  // timing_groupBox lies in the same midi_options_box as the clicked button's group, yet it is a
  // parent of its own, so its choice stays as well.
  EXPECT_TRUE(f.midi_tempos_auto_radio_button->isChecked());
}

TEST(SaveAsForm, TheDialogIsAsTallAsWhatItShows) {
  FormHost host;
  host.show();
  // Lets the pending layout and resize events run. Without this the heights below could still be
  // those from before the layout was applied.
  QApplication::processEvents();
  EXPECT_LT(host.height(), 2527);
  // Equal limits mean the height is fixed by the contents.
  EXPECT_EQ(host.minimumHeight(), host.maximumHeight());
  // Both heights are taken while everything is visible, as the baseline for the checks after
  // hiding.
  const int all = host.height();
  const int pvxd = host.form.pvxd_options_groupbox->height();
  host.form.pvxd_options_groupbox->hide();
  QApplication::processEvents();
  // A layout skips hidden widgets and puts its spacing only between visible ones, so the group
  // takes one gap away with it. For example, with a height of 900, a group of 80 and a spacing of
  // 6, the dialog must end at 814.
  EXPECT_EQ(host.height(), all - pvxd - host.form.verticalLayout->spacing());
  // The user can widen the dialog but not change its height.
  host.resize(host.width() + 200, host.height() + 300);
  QApplication::processEvents();
  // The extra 300 is cut off because resize() cannot go past the maximum height, so the expected
  // value is the same as before the resize.
  EXPECT_EQ(host.height(), all - pvxd - host.form.verticalLayout->spacing());
  // The bare form shows these options even though advanced_button starts unchecked, so there is
  // height to lose here. They are nested in options_groupbox, so the change has to pass through
  // that group's layout before it reaches the dialog.
  host.form.advanced_options->hide();
  QApplication::processEvents();
  EXPECT_LT(host.height(), all - pvxd);
}
