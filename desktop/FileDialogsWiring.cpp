/*
 * Fills the hooks through which the window runs its modal dialogs; each hook builds its dialog on
 * the stack, runs it to its end and hands any result back through its return value or out
 * parameters. The lambdas hold plain pointers to the window and into the manager, so both must
 * outlive the returned hooks.
 */
#include "desktop/FileDialogsWiring.h"

#include "app/manager/JobManager.h"
#include "dialogs/bulk/BulkOutputPaths.h"
#include "dialogs/bulk/BulkProcessDialog.h"
#include "dialogs/open/OpenDialog.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "window/core/WindowCore.h"

FileDialogs FileDialogsFor(WindowCore* window, JobManager* manager) {
  const partivox_strings::Strings* strings = &manager->language_strings_;
  Preferences* preferences = &manager->preferences_;
  FileDialogs dialogs;
  dialogs.run_open = [window, strings, preferences](const QString& path, std::shared_ptr<TranscriptionJob> job) {
    OpenDialog dialog(path, strings, std::move(job), preferences);
    // Its complaints (a file that does not exist) are shown like every other message.
    QObject::connect(&dialog, qOverload<std::string, bool>(&OpenDialog::Message), window, &WindowCore::Message);
    dialog.exec();
  };
  dialogs.run_bulk = [window, strings, preferences](const QStringList& inputs, int* format, QStringList* outputs) {
    BulkProcessDialog dialog(inputs, strings, preferences);
    QObject::connect(&dialog, qOverload<std::string, bool>(&BulkProcessDialog::Message), window,
                     &WindowCore::Message);
    // The folder is looked up once more, since it can vanish between Ok and here. On false neither
    // out parameter has been written, so the caller must not read them.
    if (dialog.exec() != QDialog::Accepted || !dialog.SaveFolderExists()) return false;
    *format = dialog.FormatIndex();
    // Inputs with the same base name would write one file over the other.
    *outputs = BulkOutputPaths(inputs, dialog.SaveFolder(), *format);
    return true;
  };
  dialogs.run_save_as = [window](std::shared_ptr<TranscriptionJob> job, bool export_mode, bool settings_only) {
    SaveAsDialog dialog(std::move(job), export_mode, settings_only, &window->note_names_);
    return dialog.exec() == QDialog::Accepted;
  };
  return dialogs;
}
