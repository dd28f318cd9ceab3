// The language step after setupUi: which texts the table replaces, that an empty entry
// empties its widget, and that the form texts no entry replaces stay in every language.
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/FormChecks.h"
#include "FormHosts.h"
#include "dialogs/forms/FormTexts.h"

namespace {

// The path is built by joining string literals, so PX_SOURCE_DIR must itself be a string literal,
// and the file is read from the source tree at run time. A failed open is reported but does not
// end the function: readAll() then yields nothing and LoadJson is handed an empty string.
partivox_strings::Strings EnglishTable() {
  partivox_strings::Strings texts;
  QFile file(QStringLiteral(PX_SOURCE_DIR "/resources/languages/English.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  texts.LoadJson(file.readAll().toStdString());
  return texts;
}

// Each replaced text: with English it reads the file's entry (never empty), with the
// empty table it is empty.
struct Replaced {
  const char* object;
  const char* property;
  // A pointer to a field of the table rather than a text, so the same row can be resolved against
  // whichever table is at hand with `table.*(key)`.
  std::string partivox_strings::Strings::*key;
};

// Host is named by the caller and Apply is deduced from the lambda. Both passes are needed: the
// empty table exposes a widget the language step skips, because the text from setupUi would still
// be there, and English exposes a skipped widget whose form text is empty anyway, such as the
// title of abc_group_box in the preferences form.
template <typename Host, typename Apply>
void CheckReplacements(const std::vector<Replaced>& replaced, const std::vector<form_checks::Expected>& kept,
                       Apply apply) {
  const partivox_strings::Strings english = EnglishTable();
  const partivox_strings::Strings empty;
  for (const partivox_strings::Strings* texts : {&english, &empty}) {
    // A fresh host for each table, so that every pass starts from the texts setupUi gave and
    // nothing is left over from the pass before.
    Host host;
    apply(host, *texts);
    // The kept rows are copied and the same in both passes, which is what shows that they do not
    // depend on the language.
    std::vector<form_checks::Expected> expected = kept;
    for (const Replaced& r : replaced) {
      const std::string& entry = english.*(r.key);
      // Looked up in the English table in both passes. Were the entry empty, the two passes would
      // expect the same text and prove nothing about which table was used.
      EXPECT_FALSE(entry.empty()) << r.object << "." << r.property << " has no English text";
      // The address tells which pass is running. In the empty pass the expected value is a null
      // QString, which Qt compares equal to an empty one.
      expected.push_back({r.object, r.property, texts == &english ? QString::fromStdString(entry) : QString()});
    }
    form_checks::ExpectProperties(&host, expected);
  }
}

// `which` must be one of the box's standard buttons, since button() returns null for a button the
// box does not have.
QString ButtonText(QDialogButtonBox* box, QDialogButtonBox::StandardButton which) {
  return box->button(which)->text();
}

}  // namespace

using S = partivox_strings::Strings;

// A widget can be in both lists: audio_file_label has its text replaced while its tooltip stays as
// the form set it. Rows with an empty object name are about the host itself.
TEST(FormTexts, OpenDialog) {
  CheckReplacements<OpenDialogHost>(
      {{"", "windowTitle", &S::GUI_WINDOW_TITLE_OPEN_FILE},
       {"audio_file_label", "text", &S::AUDIO_FILE},
       {"time_options_groupbox", "title", &S::TIME_OPTIONS},
       {"full_song_radio_button", "text", &S::FULL_SONG},
       {"partial_song_radio_button", "text", &S::SECTION_OF_SONG},
       {"processing_groupbox", "title", &S::PROCESSING},
       {"find_notes_checkbox", "text", &S::FIND_NOTES},
       {"spectrogram_only_checkbox", "text", &S::SPECTROGRAM_ONLY},
       {"resolution_groupbox", "title", &S::DISPLAY_SETTINGS},
       {"resolution_label", "text", &S::FREQUENCY_RESOLUTION},
       {"time_step_label", "text", &S::TIME_STEP}},
      {{"audio_browse_button", "text", "..."},
       {"label", "text", "(mm:ss)"},
       {"label_2", "text", " - "},
       {"audio_file_label", "toolTip", "The audio file to process"},
       {"spectrogram_only_checkbox", "toolTip", "Only calculate the spectrogram"},
       {"start_time_timeedit", "displayFormat", "mm:ss"}},
      [](OpenDialogHost& host, const S& texts) { form_texts::ApplyOpenDialogTexts(host.form, host, texts); });
}

// The names of the file formats are the same in every language, so they are listed as kept
// although the title of the group around them is replaced.
TEST(FormTexts, BulkProcessDialog) {
  CheckReplacements<BulkProcessDialogHost>(
      {{"", "windowTitle", &S::BULK_PROCESSING},
       {"warning_label", "text", &S::OVERWRITE_WARNING},
       {"save_folder_label", "text", &S::SAVE_FOLDER},
       {"format_groupbox", "title", &S::FORMAT}},
      {{"browse_button", "text", "..."},
       {"xml_radio_button", "text", "XML"},
       {"pvxd_radio_button", "text", "PVXD"},
       {"midi_radio_button", "text", "MIDI"},
       {"pdf_radio_button", "text", "PDF"},
       {"csv_radio_button", "text", "CSV"}},
      [](BulkProcessDialogHost& host, const S& texts) {
        form_texts::ApplyBulkProcessDialogTexts(host.form, host, texts);
      });
}

// The three buttons carry their wording in the tooltip only. Their empty text rows would fail if
// the language step set a button's text instead of its tooltip.
TEST(FormTexts, NoteMenu) {
  CheckReplacements<NoteMenuHost>(
      {{"", "windowTitle", &S::NOTE_OPTIONS},
       {"lock_button", "toolTip", &S::GUI_LOCK_NOTES},
       {"unlock_button", "toolTip", &S::GUI_UNLOCK_NOTES},
       {"delete_button", "toolTip", &S::DELETE_NOTE},
       {"note_group_label", "text", &S::GUI_PANEL_MIDI_TRACK},
       {"probability_label", "text", &S::NOTE_SCORE}},
      {{"midi_velocity_label", "text", "MIDI Velocity"},
       {"lock_button", "text", ""},
       {"unlock_button", "text", ""},
       {"delete_button", "text", ""}},
      [](NoteMenuHost& host, const S& texts) { form_texts::ApplyNoteMenuTexts(host.form, host, texts); });
}

// The form leaves the title of abc_group_box empty, so only the English pass shows that it is
// filled in. The empty tooltips of the thread count widgets are listed as kept, so the language
// step must not add any.
TEST(FormTexts, PreferencesDialog) {
  CheckReplacements<PreferencesDialogHost>(
      {{"", "windowTitle", &S::GUI_WINDOW_TITLE_PREFERENCES},
       {"default_save_folder_label", "text", &S::DEFAULT_SAVE_FOLDER},
       {"sheet_music_viewer_groupbox", "title", &S::OPENING_SHEET_MUSIC},
       {"internal_viewer_radio_button", "text", &S::USE_INTERNAL_VIEWER},
       {"local_browser_radio_button", "text", &S::USE_LOCAL_BROWSER},
       {"external_program_radio_button", "text", &S::USE_EXTERNAL_PROGRAM},
       {"auto_open_sheet_music_checkbox", "text", &S::OPEN_SHEET_MUSIC_AUTO},
       {"auto_check_for_updates_checkbox", "text", &S::CHECK_FOR_UPDATES},
       {"send_usage_checkbox", "text", &S::SEND_USAGE_INFO},
       {"slower_label", "text", &S::FEWER_PROCESSORS},
       {"faster_label", "text", &S::MORE_PROCESSORS},
       {"ui_scaling_label", "text", &S::UI_SCALING},
       {"abc_group_box", "title", &S::GUI_NOTE_NAMES}},
      {{"save_folder_browse_button", "text", "..."},
       {"external_program_button", "text", "..."},
       {"abc_radio_button", "text", "A B C D E F G"},
       {"do_re_mi_radio_button", "text", "Do Re Mi Fa Sol La Si"},
       {"label_4", "text", "-"},
       {"label", "text", "+"},
       {"ui_scaling_value_label", "text", "(1.0)"},
       {"thread_count_label", "toolTip", ""},
       {"thread_count_slider", "toolTip", ""}},
      [](PreferencesDialogHost& host, const S& texts) {
        form_texts::ApplyPreferencesDialogTexts(host.form, host, texts);
      });
}

TEST(FormTexts, FeedbackAboutAndShortcutsDialogs) {
  // These hosts come from the DialogHost template, which has no by-name slots. A class template
  // cannot carry Q_OBJECT, so a form that needs such slots has a host class of its own.
  CheckReplacements<DialogHost<Ui_FeedbackDialog>>(
      {{"", "windowTitle", &S::GUI_WINDOW_TITLE_FEEDBACK},
       {"feedback_label", "text", &S::FEEDBACK_DESCRIPTION},
       {"email_label", "text", &S::FEEDBACK_EMAIL}},
      {}, [](DialogHost<Ui_FeedbackDialog>& host, const S& texts) {
        form_texts::ApplyFeedbackDialogTexts(host.form, host, texts);
      });
  // The language step changes only the title here. The label still reads "TextLabel" afterwards,
  // and the text that AboutText composes is tested on its own below.
  CheckReplacements<DialogHost<Ui_AboutDialog>>(
      {{"", "windowTitle", &S::GUI_WINDOW_TITLE_ABOUT}}, {{"about_label", "text", "TextLabel"}},
      [](DialogHost<Ui_AboutDialog>& host, const S& texts) {
        form_texts::ApplyAboutDialogTexts(host.form, host, texts);
      });
  CheckReplacements<DialogHost<Ui_ShortcutsDialog>>(
      {{"", "windowTitle", &S::GUI_MENU_KEYBOARD_SHORTCUTS},
       {"description_label", "text", &S::GUI_LABEL_SHORTCUT_DESCRIPTION},
       {"shortcut_label", "text", &S::GUI_LABEL_SHORTCUT}},
      {{"label", "text", ""}}, [](DialogHost<Ui_ShortcutsDialog>& host, const S& texts) {
        form_texts::ApplyShortcutsDialogTexts(host.form, host, texts);
      });
}

// A button box gives its standard buttons texts of its own, so an empty entry has to overwrite
// them rather than be passed over.
TEST(FormTexts, ButtonBoxesTakeTheTableTextsEvenWhenEmpty) {
  const S english = EnglishTable();
  const S empty;
  for (const S* texts : {&english, &empty}) {
    // The expected texts come from the table of the current pass, so the same checks serve both:
    // the first pass expects "OK" on the Ok button and the second an empty text.
    const QString ok = QString::fromStdString(texts->GUI_BUTTON_OK);
    const QString cancel = QString::fromStdString(texts->GUI_BUTTON_CANCEL);
    OpenDialogHost open;
    form_texts::ApplyOpenDialogTexts(open.form, open, *texts);
    EXPECT_EQ(ButtonText(open.form.buttonBox, QDialogButtonBox::Ok), ok);
    EXPECT_EQ(ButtonText(open.form.buttonBox, QDialogButtonBox::Cancel), cancel);
    PreferencesDialogHost preferences;
    form_texts::ApplyPreferencesDialogTexts(preferences.form, preferences, *texts);
    EXPECT_EQ(ButtonText(preferences.form.buttonBox, QDialogButtonBox::Ok), ok);
    DialogHost<Ui_FeedbackDialog> feedback;
    form_texts::ApplyFeedbackDialogTexts(feedback.form, feedback, *texts);
    EXPECT_EQ(ButtonText(feedback.form.buttonBox, QDialogButtonBox::Cancel), cancel);
  }
  // A fixed word from outside the table. The loop only compares buttons with table entries, and
  // would also hold if the English entry were empty.
  EXPECT_EQ(QString::fromStdString(english.GUI_BUTTON_OK), "OK");
}

TEST(FormTexts, AboutTextNamesProductVersionGpuUseAndTheCredits) {
  const S english = EnglishTable();
  const QString credits = QString::fromStdString(english.ABOUT_CREDITS);
  // Compared as a whole to fix the layout: product and version on the first line, a blank line,
  // the CUDA line with its yes or no, another blank line, then the credits.
  EXPECT_EQ(form_texts::AboutText("Partivox", "4.16.0", false, english),
            "Partivox 4.16.0\n\n" + QString::fromStdString(english.USING_CUDA) + ": " +
                QString::fromStdString(english.NO) + "\n\n" + credits);
  // Only the end is compared, because the flag affects just the word after the colon and the check
  // above covers what comes before it.
  EXPECT_TRUE(form_texts::AboutText("Partivox", "4.16.0", true, english)
                  .endsWith(": " + QString::fromStdString(english.YES) + "\n\n" + credits));
  // The licences ask for the samples' and the models' credits where the program is used.
  for (const char* credit : {"Salamander Grand Piano V3", "Alexander Holm", "CC BY 3.0", "JKU Linz", "CC BY-NC-SA 4.0"})
    EXPECT_TRUE(credits.contains(credit)) << credit;
}

// Qt 5.15 converts a picture of 128 KiB or more on its thread pool, and the pool's semaphore
// can still be written to after the converting call has returned: now and then a write into
// the caller's finished stack frame (seen as "stack smashing detected" as the window was made).
// Every compiled-in picture is converted on the calling thread.
TEST(CompiledInImages, EachIsConvertedOnTheCallingThread) {
  // Without the Subdirectories flag, only files directly under :/images are visited.
  QDirIterator pictures(QStringLiteral(":/images"), QDir::Files);
  int count = 0;
  while (pictures.hasNext()) {
    const QString path = pictures.next();
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // Must come before the size check: a picture that failed to load stays null through the
    // conversion and has 0 bytes, which would pass as small enough.
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    // ARGB32 takes 4 bytes a pixel, so the limit of 131072 bytes is 32768 pixels. A 181x181
    // picture has 32761 pixels or 131044 bytes and just fits; 182x182 would take 132496 bytes and
    // fail.
    EXPECT_LT(image.sizeInBytes(), 128 * 1024) << path.toStdString() << " " << image.width() << "x" << image.height();
    ++count;
  }
  // If no pictures were compiled into the test program, the loop would not run at all and the test
  // would pass without checking anything.
  EXPECT_GT(count, 0);
}

TEST(CompiledInImages, TheButtonIconsAreThere) {
  struct Case {
    const char* path;
    QSize size;
  };
  // The lock icons are 181 pixels square, the largest square that stays under the size limit of
  // the test above, so a larger replacement fails in both tests.
  for (const Case& c : {Case{":/images/lock_icon", {181, 181}}, Case{":/images/unlock_icon", {181, 181}},
                        Case{":/images/cancel_icon", {72, 72}}}) {
    const QImage image(QString::fromLatin1(c.path));
    ASSERT_FALSE(image.isNull()) << c.path;
    EXPECT_EQ(image.size(), c.size) << c.path;
    EXPECT_TRUE(image.hasAlphaChannel()) << c.path;
  }
}
