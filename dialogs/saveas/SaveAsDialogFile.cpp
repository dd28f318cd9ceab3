// The file row: the format step, the file-name label, the file chooser, and OK with the
// format the name asks for and the overwrite question.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "dialogs/saveas/SaveAsDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/FileTypes.h"
#include "model/util/OutputFile.h"

namespace {

QString Text(const std::string& entry) { return QString::fromStdString(entry); }

// A suffix that reads as a file type ("xml", "mp3"), not as the end of a title such as
// "Op. 9" or "No.2", whose dot belongs to the name.
bool LooksLikeExtension(const QString& suffix) {
  if (suffix.isEmpty() || suffix.size() > 8) return false;
  bool letter = false;
  for (const QChar c : suffix) {
    if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    letter = letter || c.isLetter();
  }
  return letter;
}

// The name as typed when it ends in the format's own extension; otherwise the format's
// extension added after it, so that what the file holds is what its name says. Nothing typed
// is dropped: "Take.v2" becomes "Take.v2.xml", not "Take.xml". A device or a pipe ("/dev/null")
// is written into under its own name: with an extension it would be a new file beside it.
QString WithFormatsExtension(const QString& path, int format) {
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty() || ExportTypeOfName(path) == format || OutputKindOf(path) == OutputKind::kStream) return path;
  return path + (name.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + ExportTypeExtension(format);
}

// A name without a folder (or with one relative to nothing) lies in the given folder.
QString InFolder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty() || !QDir::isRelativePath(path)) return path;
  return QDir::cleanPath(QDir(folder).filePath(path));
}

QString ChooserFilter(int format) {
  switch (format) {
    case EXPORT_MUSICXML: return QStringLiteral("MusicXML (*.xml)");
    case EXPORT_PDF: return QStringLiteral("PDF (*.pdf)");
    case EXPORT_MIDI: return QStringLiteral("MIDI (*.mid)");
    case EXPORT_PVXD: return QStringLiteral("PVXD (*.pvxd)");
    default: return QStringLiteral("CSV (*.csv)");
  }
}

}  // namespace

QString SaveAsDialog::WithExtension(const QString& path, const QString& extension) {
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty()) return path;  // nothing typed, or only a folder
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return path + QLatin1Char('.') + extension;
  const QString suffix = name.mid(dot + 1);
  if (suffix.isEmpty()) return path + extension;  // "song." already has its dot
  if (!LooksLikeExtension(suffix)) return path + QLatin1Char('.') + extension;
  return path.left(path.size() - suffix.size()) + extension;
}

void SaveAsDialog::on_format_combobox_currentIndexChanged(int) {
  const int format = FormatIndex();
  ui_->filename_lineedit->setText(WithExtension(ui_->filename_lineedit->text(), ExportTypeExtension(format)));
  ShowOptionsOf(format);
}

std::vector<std::pair<QWidget*, bool>> SaveAsDialog::GroupsShownFor(int format) const {
  const bool sheet = format == EXPORT_MUSICXML || format == EXPORT_PDF;
  return {{ui_->options_groupbox, sheet},
          {ui_->midi_options_box, format == EXPORT_MIDI},
          {ui_->pvxd_options_groupbox, format == EXPORT_PVXD},
          {ui_->make_default_checkbox, sheet || format == EXPORT_MIDI || format == EXPORT_CSV}};
}

void SaveAsDialog::ShowOptionsOf(int format) {
  // The old groups go first: a group shown lays the dialog out at once, and with the old one
  // still in it the dialog would for a moment be as tall as both and move up to stay on the
  // screen.
  const auto groups = GroupsShownFor(format);
  for (const auto& [group, shown] : groups)
    if (!shown) group->setVisible(false);
  for (const auto& [group, shown] : groups)
    if (shown) group->setVisible(true);
}

void SaveAsDialog::on_filename_lineedit_textChanged(const QString& text) {
  // The highlighted name is the one that OK replaces without asking.
  if (!text.isEmpty() && !QDir::isRelativePath(text)) folder_shown_ = QFileInfo(text).absolutePath();
  const bool own_file = text == initial_path_;
  ui_->filename_label->setText(Text(own_file ? strings_->GUI_SAVE_FILENAME_AUTO_OVERWRITE : strings_->GUI_SAVE_FILENAME));
  const QString style = own_file ? QStringLiteral("color: #fbc567") : QString();
  ui_->filename_lineedit->setStyleSheet(style);
  ui_->filename_label->setStyleSheet(style);
}

void SaveAsDialog::on_browse_button_clicked() {
  const QString filter = ChooserFilter(FormatIndex());
  QString selected = filter;
  // The chooser asks no overwrite question of its own: OK asks it.
  const QString chosen = QFileDialog::getSaveFileName(this, browse_caption_, ui_->filename_lineedit->text(), filter,
                                                      &selected, QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) ui_->filename_lineedit->setText(chosen);
}

bool SaveAsDialog::ConfirmOverwrite() const {
  QMessageBox box(QMessageBox::Question, Text(strings_->GUI_WINDOW_TITLE_CONFIRM),
                  Text(strings_->CONFIRM_OVERWRITE_FILE), QMessageBox::Yes | QMessageBox::No, nullptr,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setInformativeText(ui_->filename_lineedit->text());
  box.button(QMessageBox::Yes)->setText(Text(strings_->YES));
  box.button(QMessageBox::No)->setText(Text(strings_->NO));
  // Enter or Escape keeps the file: only a deliberate Yes replaces it.
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void SaveAsDialog::accept() {
  if (sheet_settings_only_) {
    QDialog::accept();
    return;
  }
  const QString typed = InFolder(ui_->filename_lineedit->text(), folder_shown_);
  // A name that ends in another format's extension asks for that format: it is chosen and its
  // options shown, and the dialog stays open, so the user sees what the next OK writes.
  const int named = ExportTypeOfName(typed);
  if (named >= 0 && named != FormatIndex()) {
    for (int i = 0; i < ui_->format_combobox->count(); ++i) {
      if (FormatOfItem(i) != named) continue;
      ui_->format_combobox->setCurrentIndex(i);
      ui_->filename_lineedit->setText(typed);  // "take.midi" stays as typed
      return;
    }
  }
  // Any other name gets the chosen format's extension, so the file opens as what it holds.
  const QString path = WithFormatsExtension(typed, FormatIndex());
  if (path != ui_->filename_lineedit->text()) ui_->filename_lineedit->setText(path);
  const QFileInfo info(path);
  // A link counts even when it points nowhere: writing there would replace what it names.
  // Writing into a device or a pipe replaces nothing.
  const bool taken = !path.isEmpty() && (info.exists() || info.isSymLink()) && OutputKindOf(path) != OutputKind::kStream;
  if (taken && path != initial_path_ && !ConfirmOverwrite()) return;
  if (export_mode_) job_->last_export_path = path;
  QDialog::accept();
}
