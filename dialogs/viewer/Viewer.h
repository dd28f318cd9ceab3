#pragma once
// The sheet-music window: a non-modal dialog with a save and a print button above one
// ViewerWidget that shows a MusicXML file. GUI thread only. Its owner shows it, answers
// Save with its export command and Message with its message handling. Closing it (title
// bar, Escape or close()) hides it and emits Closing, so an owner that keeps it can let go
// of it instead of showing it again.
#include <QDialog>
#include <QSize>
#include <QString>
#include <memory>
#include <string>

class AppPaths;
class LanguageStrings;
class Ui_Viewer;
class ViewerWidget;

class Viewer : public QDialog {
  Q_OBJECT

 public:
  // Starts loading the page; `print` opens the print dialog once the page has handed back
  // its PDF. `disable_save` disables the save button for the window's whole life.
  Viewer(AppPaths* app_paths, QWidget* parent, LanguageStrings* strings, const QString& xml_path,
         const QString& temp_dir, bool disable_save, bool print, QSize icon_size);
  ~Viewer() override;

  ViewerWidget* Widget() const { return viewer_widget_.get(); }
  Ui_Viewer* Form() const { return ui_; }

  void done(int result) override;

 signals:
  void Save();
  void Closing(Viewer* viewer);
  void Message(const std::string& message, bool is_fatal_error = false);

 private slots:
  void on_save_button_clicked();
  void on_print_button_clicked();

 private:
  std::unique_ptr<ViewerWidget> viewer_widget_;
  Ui_Viewer* ui_ = nullptr;
};
