/*
 * Puts the real open, bulk process and preferences dialogs into states met in use. Each builder
 * goes through WithBacking, which creates the settings and job the dialog points to and then ties
 * them to it. The texts go in by address, so the caller must keep them until the widget is gone.
 */
#include "GalleryDialogs.h"

#include <QDir>
#include <QTime>

#include "dialogs/bulk/BulkProcessDialog.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/open/OpenDialog.h"
#include "dialogs/preferences/PreferencesDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/settings/Preferences.h"
#include "model/tables/FileTypes.h"

namespace {

using partivox_strings::Strings;

// What a dialog points to, kept as a child of the dialog so it lives as long.
struct Backing : QObject {
  Preferences preferences;
  // Declared after preferences, whose address it takes; members are destroyed in reverse, so this
  // hold on the job is released first.
  std::shared_ptr<TranscriptionJob> job = std::make_shared<TranscriptionJob>(nullptr, &preferences);
};

// The backing can get its parent only once the dialog exists. As a child it is deleted by the base
// class destructor, after Dialog's own destructor, which can therefore still use it.
template <typename Dialog, typename Make>
std::unique_ptr<QWidget> WithBacking(Make make) {
  auto* backing = new Backing;
  std::unique_ptr<Dialog> dialog = make(*backing);
  backing->setParent(dialog.get());
  return dialog;
}

const QString kLongPath = QStringLiteral(
    "/home/musician/Music/Recordings/2026/Spring recital/Chopin - Nocturne in E flat major, Op. 9 No. 2 "
    "(live take 3).flac");

std::unique_ptr<QWidget> OpenLongPath(const Strings& texts) {
  return WithBacking<OpenDialog>([&](Backing& b) {
    return std::make_unique<OpenDialog>(kLongPath, &texts, b.job, &b.preferences);
  });
}

std::unique_ptr<QWidget> OpenSpectrogramSection(const Strings& texts) {
  return WithBacking<OpenDialog>([&](Backing& b) {
    auto dialog = std::make_unique<OpenDialog>(QStringLiteral("/home/musician/Music/Etude.ogg"), &texts, b.job,
                                               &b.preferences);
    Ui_OpenDialog& ui = *dialog->Form();
    ui.spectrogram_only_checkbox->setChecked(true);
    // Hours, minutes, seconds: 1:30 to 3:05, a section of 95 seconds.
    ui.start_time_timeedit->setTime(QTime(0, 1, 30));
    ui.stop_time_timeedit->setTime(QTime(0, 3, 5));
    // A spin box clamps to its range at the time of the call, and 2 and 40 lie outside the limits
    // of 4 and 10 in the plain form's picture. Keep these after the checkbox, whose signal may
    // change the ranges.
    ui.resolution_spinbox->setValue(2);
    ui.time_step_spinbox->setValue(40);
    return dialog;
  });
}

std::unique_ptr<QWidget> OpenProject(const Strings& texts) {
  return WithBacking<OpenDialog>([&](Backing& b) {
    return std::make_unique<OpenDialog>(QStringLiteral("/home/musician/Scores/Sonata.PVXD"), &texts, b.job,
                                        &b.preferences);
  });
}

std::unique_ptr<QWidget> BulkProject(const Strings& texts) {
  return WithBacking<BulkProcessDialog>([&](Backing& b) {
    // Filled in before the dialog is built, so its constructor already finds them. This folder
    // follows the home of whoever runs the gallery, so the picture can differ between machines.
    b.preferences.default_save_folder = QDir::homePath() + QStringLiteral("/Scores");
    b.preferences.export_format_enum = EXPORT_PVXD;
    return std::make_unique<BulkProcessDialog>(QStringList({QStringLiteral("/home/musician/Music/one.mp3")}),
                                               &texts, &b.preferences);
  });
}

std::unique_ptr<QWidget> PreferencesWorking(const Strings& texts) {
  return WithBacking<PreferencesDialog>([&](Backing& b) {
    b.preferences.default_save_folder = QStringLiteral("/home/musician/Scores");
    b.preferences.external_viewer_path = QStringLiteral("/usr/bin/notation-editor");
    b.preferences.use_internal_viewer = false;
    b.preferences.open_sheet_music_after_processing = false;
    b.preferences.thread_count = 4;
    b.preferences.ui_scale_factor = 1.25;
    b.preferences.do_re_mi = true;
    return std::make_unique<PreferencesDialog>(&b.preferences, &texts);
  });
}

}  // namespace

std::vector<GalleryForm> GalleryDialogs() {
  return {
      {QStringLiteral("open_dialog_long_path.png"), OpenLongPath},
      {QStringLiteral("open_dialog_spectrogram_section.png"), OpenSpectrogramSection},
      {QStringLiteral("open_dialog_project.png"), OpenProject},
      {QStringLiteral("bulk_process_dialog_project.png"), BulkProject},
      {QStringLiteral("preferences_dialog_working.png"), PreferencesWorking},
  };
}
