#pragma once
// One output folder and one output format for a batch of input files. The folder starts as
// the default save folder and changes only through the folder chooser; the format starts as
// the stored export format. Ok with a folder that does not exist reports it and keeps the
// dialog open, so the user can choose another; Ok with an existing folder stores it as the
// default save folder and the inputs' folder as the default song folder. The caller reads
// SaveFolderExists, FormatIndex and SaveFolder after exec. GUI thread only.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

#include "model/language/Strings.h"

struct Preferences;
class Ui_BulkProcessDialog;

class BulkProcessDialog : public QDialog {
  Q_OBJECT

 public:
  // inputs: at least one path; only the last one's folder is kept.
  BulkProcessDialog(const QStringList& inputs, const partivox_strings::Strings* strings,
                    Preferences* preferences, QWidget* parent = nullptr);
  ~BulkProcessDialog() override;

  void accept() override;

  // The ExportFormat of the checked format button.
  int FormatIndex() const;
  // The folder field's text, unchanged.
  QString SaveFolder() const;
  // An empty field names the working folder and so exists.
  bool SaveFolderExists() const;
  // The canonical folder of the last input, empty when that file does not exist.
  const QString& InputFolder() const { return input_folder_; }

  Ui_BulkProcessDialog* Form() const { return ui_; }

 signals:
  void Message(std::string message, bool is_fatal_error = false);

 private slots:
  void on_browse_button_clicked();

 private:
  void ApplyToPreferences();

  const partivox_strings::Strings* strings_;
  Preferences* preferences_;
  QString input_folder_;
  Ui_BulkProcessDialog* ui_;
};
