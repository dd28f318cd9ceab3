/*
 * Builds the about, feedback and updater windows with sample content, ready for the gallery to
 * grab. The about and feedback dialogs take the address of the texts, which must outlive them; the
 * updater window uses none.
 */
#include "GalleryHelpDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include "dialogs/about/AboutDialog.h"
#include "dialogs/feedback/FeedbackDialog.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/forms/TextDisplayForm.h"
#include "dialogs/updater/TextDisplay.h"

namespace {

using partivox_strings::Strings;

std::unique_ptr<QWidget> AboutWorking(const Strings& texts) { return std::make_unique<AboutDialog>(&texts); }

std::unique_ptr<QWidget> FeedbackTyped(const Strings& texts) {
  auto dialog = std::make_unique<FeedbackDialog>(&texts);
  dialog->Form()->feedback_textedit->setPlainText(QString::fromUtf8(
      "The downbeats of my Chopin nocturne recording were found one beat late from bar 17 on.\n\n"
      "Also, could the sheet music show the pedal marks? Merci beaucoup — Zoë"));
  dialog->Form()->email_textedit->setText(QStringLiteral("pianist@example.org"));
  return dialog;
}

std::unique_ptr<QWidget> FeedbackFull(const Strings& texts) {
  auto dialog = std::make_unique<FeedbackDialog>(&texts);
  // Grows past the 999 characters kept. Sizes count UTF-16 units, so the clef takes two: the first
  // pass adds 23, the second numbers its bar 23 / 25 = 0 again, and the third, at 46, gives bar 1.
  QString text;
  while (text.size() < 1200) text += QString::fromUtf8("Bar %1 sounds wrong \xf0\x9d\x84\x9e. ").arg(text.size() / 25);
  dialog->Form()->feedback_textedit->setPlainText(text);  // cut back to 999 characters
  dialog->Form()->email_textedit->setText(QString(90, 'm'));
  return dialog;
}

// The updater window as the update tool's output leaves it: the same text that the window
// appends, carriage returns already turned into lines, scrolled to the end.
std::unique_ptr<QWidget> UpdaterWorking(const Strings&) {
  auto window = std::make_unique<TextDisplay>();
  QString output = QStringLiteral("Checking for updates...\nFetching release information for update channel\n");
  // Eleven lines, 0% to 100%; arg replaces %1 and leaves the last percent sign as text.
  for (int p = 0; p <= 100; p += 10) output += QStringLiteral("Updating: %1%\n").arg(p);
  output += QStringLiteral("Verifying signature...\nSignature valid.\nUpdate successful. New file created: "
                           "/home/musician/Applications/Partivox-x86_64.AppImage\n");
  window->Form()->label->setText(output);
  // Shown before scrolling because the scroll bar's maximum depends on the layout; set earlier,
  // the value would be clamped to an outdated range. The gallery's own show() then finds the
  // window already visible.
  window->show();
  window->Form()->scrollArea->verticalScrollBar()->setValue(window->Form()->scrollArea->verticalScrollBar()->maximum());
  return window;
}

}  // namespace

std::vector<GalleryForm> GalleryHelpDialogs() {
  return {
      {QStringLiteral("about_dialog_working.png"), AboutWorking},
      {QStringLiteral("feedback_dialog_typed.png"), FeedbackTyped},
      {QStringLiteral("feedback_dialog_full.png"), FeedbackFull},
      {QStringLiteral("updater_window.png"), UpdaterWorking},
  };
}
