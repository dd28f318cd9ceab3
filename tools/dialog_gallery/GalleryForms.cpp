#include "GalleryForms.h"

#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "dialogs/forms/FormTexts.h"
#include "dialogs/notemenu/NoteMenu.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "dialogs/shortcuts/ShortcutsDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/StringsProvider.h"
#include "model/pitch/NoteNames.h"
#include "model/settings/Preferences.h"
#include "model/tables/AppVersion.h"
#include "model/tables/FileTypes.h"
#include "window/forms/MainForm.h"

namespace {

using partivox_strings::Strings;
using form_texts::Text;

// The form record, kept as a child of its host so that the two go together.
template <typename Form>
struct FormHolder : QObject {
  Form form;
};

template <typename Form, typename Host>
struct Built {
  std::unique_ptr<Host> host = std::make_unique<Host>();
  Form* form = nullptr;
  Built() {
    auto* holder = new FormHolder<Form>;
    holder->setParent(host.get());
    form = &holder->form;
    form->setupUi(host.get());
  }
};

std::unique_ptr<QWidget> OpenDialogPicture(const Strings& texts) {
  Built<Ui_OpenDialog, QDialog> b;
  form_texts::ApplyOpenDialogTexts(*b.form, *b.host, texts);
  b.form->resolution_spinbox->setMinimum(4);
  b.form->resolution_spinbox->setValue(4);
  b.form->time_step_spinbox->setMaximum(10);
  b.form->time_step_spinbox->setValue(10);
  b.form->filename_lineedit->setText(QStringLiteral("/home/musician/Music/Nocturne in E flat.flac"));
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> BulkProcessDialogPicture(const Strings& texts) {
  Built<Ui_BulkProcessDialog, QDialog> b;
  form_texts::ApplyBulkProcessDialogTexts(*b.form, *b.host, texts);
  b.form->save_folder_lineedit->setText(QStringLiteral("/home/musician/Scores"));
  b.host->adjustSize();
  return std::move(b.host);
}

// The real note menu over a job's note, as the editor opens it: an E flat made by the
// user (score 1.00) on track 3 with velocity 80. The job goes with the menu.
std::unique_ptr<QWidget> NoteMenuPicture(const Strings& texts, double ui_scale) {
  auto job = std::make_shared<TranscriptionJob>(nullptr, nullptr);
  Note note(42, 12.375, 12.75);
  note.probability = Note::kUserProbability;
  note.group = 3;
  note.volume = 80;
  job->note_data.SetNotes({}, {note});
  auto menu = std::make_unique<NoteMenu>(&job->note_data.Notes()[0], &texts, QStringLiteral("E\u266D4"), job,
                                         ui_scale);
  menu->hide();
  return menu;
}

std::unique_ptr<QWidget> PreferencesDialogPicture(const Strings& texts) {
  Built<Ui_PreferencesDialog, QDialog> b;
  form_texts::ApplyPreferencesDialogTexts(*b.form, *b.host, texts);
  b.form->default_save_folder_line_edit->setText(QStringLiteral("/home/musician/Scores"));
  b.form->thread_count_slider->setMaximum(8);
  b.form->thread_count_slider->setValue(6);
  b.form->thread_count_label->setText(Text(texts.NUMBER_OF_CORES) + QStringLiteral(" (%1)").arg(6));
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> FeedbackDialogPicture(const Strings& texts) {
  Built<Ui_FeedbackDialog, QDialog> b;
  form_texts::ApplyFeedbackDialogTexts(*b.form, *b.host, texts);
  // The dialog trades Ok for a Send button.
  b.form->buttonBox->removeButton(b.form->buttonBox->button(QDialogButtonBox::Ok));
  b.form->buttonBox->addButton(Text(texts.GUI_BUTTON_SEND), QDialogButtonBox::ActionRole);
  b.host->adjustSize();
  return std::move(b.host);
}

std::unique_ptr<QWidget> AboutDialogPicture(const Strings& texts) {
  Built<Ui_AboutDialog, QDialog> b;
  form_texts::ApplyAboutDialogTexts(*b.form, *b.host, texts);
  b.form->about_label->setText(
      form_texts::AboutText(QStringLiteral("Partivox"), VersionString(), false, texts));
  b.form->button_box->removeButton(b.form->button_box->button(QDialogButtonBox::Cancel));
  b.host->adjustSize();
  b.host->layout()->setSizeConstraint(QLayout::SetFixedSize);
  return std::move(b.host);
}

// The real shortcuts dialog over the main window form's 45 actions, with the texts the
// window gives them. The form, the list and the preferences live in a child of the dialog,
// so they outlast the dialog's destructor, which stores its geometry.
struct ShortcutsSource : QObject {
  QMainWindow window;
  Ui_MainWindow form;
  std::vector<QAction*> actions;
  Preferences preferences;
};

std::unique_ptr<QWidget> ShortcutsDialogPicture(const Strings& texts, bool scrolled_to_end) {
  auto* source = new ShortcutsSource;
  source->form.setupUi(&source->window);
  for (QAction* action : ShortcutActions(source->form)) source->actions.push_back(action);
  auto dialog = std::make_unique<ShortcutsDialog>(QSize(15, 15), &texts, source->actions, &source->preferences);
  source->setParent(dialog.get());
  dialog->resize(dialog->width(), 640);
  if (scrolled_to_end) {
    // Once shown and laid out: the last rows, where the two zoom gestures stand.
    QScrollBar* bar = dialog->findChild<QScrollArea*>()->verticalScrollBar();
    QTimer::singleShot(0, bar, [bar] { bar->setValue(bar->maximum()); });
  }
  return dialog;
}

std::unique_ptr<QWidget> StringKeyTuningPicture(const Strings&) {
  Built<Ui_StringKeyTuningWidget, QWidget> b;
  return std::move(b.host);
}

// What a save-as dialog needs around it; a child of the dialog, so it outlives the job the
// dialog holds.
struct SaveAsContext : QObject, StringsProvider {
  explicit SaveAsContext(const Strings& texts) : texts_(std::make_shared<const Strings>(texts)) {
    preferences.default_save_folder = QStringLiteral("/home/musician/Scores");
  }
  std::shared_ptr<const Strings> Snapshot() const override { return texts_; }
  std::shared_ptr<const Strings> texts_;
  Preferences preferences;
  NoteNames note_names;
};

// A piano piece in two note groups, left hand low and right hand high.
void FillSampleJob(TranscriptionJob& job) {
  job.input_filename = QStringLiteral("/home/musician/Music/Nocturne in E flat.flac");
  job.sheet_title = QStringLiteral("Nocturne in E flat");
  job.channel_count = 2;
  std::vector<Note> notes;
  for (int i = 0; i < 8; ++i) {
    Note left;
    left.key = 22 + i % 4;
    left.group = 1;
    left.start_time = i * 0.5;
    Note right;
    right.key = 46 + i;
    right.group = 2;
    right.start_time = i * 0.5;
    notes.push_back(left);
    notes.push_back(right);
  }
  job.note_data.SetNoteList(notes);
}

// The dialog as the window opens it for the sample job, with the job's format and settings.
std::unique_ptr<QWidget> SaveAsDialogPicture(const Strings& texts, bool export_mode, bool settings_only,
                                             int format, bool advanced,
                                             const std::function<void(ExportSettings&)>& adjust = nullptr) {
  auto* context = new SaveAsContext(texts);
  context->preferences.show_advanced_save_options = advanced;
  auto job = std::make_shared<TranscriptionJob>(context, &context->preferences);
  FillSampleJob(*job);
  job->export_format = format;
  if (adjust) adjust(job->export_settings);
  auto dialog = std::make_unique<SaveAsDialog>(job, export_mode, settings_only, &context->note_names);
  context->setParent(dialog.get());
  return dialog;
}

// The main window's form as it stands before the window's own set-up and language pass,
// at a size a laptop screen would give it.
std::unique_ptr<QWidget> MainWindowFormPicture(int tab) {
  Built<Ui_MainWindow, QMainWindow> b;
  b.form->editor_tabs->setCurrentIndex(tab);
  b.host->resize(1000, 1100);
  return std::move(b.host);
}

}  // namespace

std::vector<GalleryForm> GalleryForms() {
  return {
      {QStringLiteral("open_dialog.png"), OpenDialogPicture},
      {QStringLiteral("bulk_process_dialog.png"), BulkProcessDialogPicture},
      {QStringLiteral("note_menu.png"), [](const Strings& texts) { return NoteMenuPicture(texts, 1.0); }},
      {QStringLiteral("note_menu_scaled.png"), [](const Strings& texts) { return NoteMenuPicture(texts, 1.5); }},
      {QStringLiteral("preferences_dialog.png"), PreferencesDialogPicture},
      {QStringLiteral("feedback_dialog.png"), FeedbackDialogPicture},
      {QStringLiteral("about_dialog.png"), AboutDialogPicture},
      {QStringLiteral("shortcuts_dialog.png"), [](const Strings& texts) { return ShortcutsDialogPicture(texts, false); }},
      {QStringLiteral("shortcuts_dialog_end.png"),
       [](const Strings& texts) { return ShortcutsDialogPicture(texts, true); }},
      {QStringLiteral("string_key_tuning_widget.png"), StringKeyTuningPicture},
      {QStringLiteral("save_as_dialog_project.png"),
       [](const Strings& t) { return SaveAsDialogPicture(t, false, false, EXPORT_PVXD, false); }},
      {QStringLiteral("export_dialog_musicxml.png"),
       [](const Strings& t) {
         return SaveAsDialogPicture(t, true, false, EXPORT_MUSICXML, true, [](ExportSettings& s) {
           s.assign_clef_by_track = true;
           s.lowest_note_idx = 15;
           s.highest_note_idx = 75;
         });
       }},
      {QStringLiteral("export_dialog_pdf_guitar_tablature.png"),
       [](const Strings& t) {
         return SaveAsDialogPicture(t, true, false, EXPORT_PDF, true, [&t](ExportSettings& s) {
           s.instrument = t.INSTRUMENT_GUITAR;
           s.tablature = true;
           s.treble_clef_start_key_idx = -1;
           s.octave_shift = 1;
           s.lowest_note_idx = 31;
           s.highest_note_idx = 74;
         });
       }},
      {QStringLiteral("export_dialog_pdf_closed.png"),
       [](const Strings& t) { return SaveAsDialogPicture(t, true, false, EXPORT_PDF, false); }},
      {QStringLiteral("export_dialog_midi.png"),
       [](const Strings& t) {
         return SaveAsDialogPicture(t, true, false, EXPORT_MIDI, false, [](ExportSettings& s) {
           s.midi_use_constant_midi_volume = true;
           s.midi_constant_volume = 90;
           s.midi_instrument = 40;
           s.midi_lowest_note_idx = 20;
         });
       }},
      {QStringLiteral("export_dialog_csv.png"),
       [](const Strings& t) { return SaveAsDialogPicture(t, true, false, EXPORT_CSV, false); }},
      {QStringLiteral("sheet_music_settings_dialog.png"),
       [](const Strings& t) { return SaveAsDialogPicture(t, true, true, EXPORT_MIDI, true); }},
      {QStringLiteral("main_window_form.png"), [](const Strings&) { return MainWindowFormPicture(0); }},
      {QStringLiteral("main_window_form_measures.png"), [](const Strings&) { return MainWindowFormPicture(1); }},
  };
}
