#pragma once
// Shows the sheet-music page for one MusicXML file in a web view with its own off-the-record
// profile, and takes the PDF that the page hands back as a download into its PDF path. GUI
// thread only; each widget has one owner (a viewer window, or the PDF renderer) and shares
// no web object. A load ends once: Saved when the PDF was written, SaveFailed when the
// download broke off or the page could not lay the score out, so neither passes for a
// saved PDF. A pending print runs first either way.
#include <QPrinter>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class AppPaths;
class QResizeEvent;
class QWebEngineDownloadItem;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class ViewerWidget : public QWidget {
  Q_OBJECT

 public:
  using LogFunction = std::function<void(const QString& text)>;

  // `app_paths` must outlive the widget. An empty `pdf_path` means "output.pdf" in
  // `temp_dir`. A widget that is not `visible` is never shown: its page renders without a
  // view on screen. `log` hears the construction steps only.
  ViewerWidget(AppPaths* app_paths, const QString& temp_dir, bool visible, bool print_when_saved,
               const QString& pdf_path, LogFunction log);
  ~ViewerWidget() override;

  // Starts showing the file at xml_path_; the page then hands back its PDF. `print` asks for
  // the print dialog once that PDF has been handed back.
  void LoadXml(bool print);
  // The print dialog; accepted, the page prints on A4 portrait without margins. Returns when
  // the dialog has closed; the printer and the page stay alive until the printing has ended,
  // also when the widget goes first.
  void Print();
  // The blank dark page; the load in progress, if any, is left to end by itself.
  void Clear();

  const QString& PdfPath() const { return pdf_path_; }
  QWebEnginePage* Page() const { return page_.get(); }
  QPrinter* Printer() const { return printer_.get(); }

  // The MusicXML file the next load shows ("temp.xml" in the temporary folder by default).
  QString xml_path_;

 signals:
  void Saved();
  void Message(const std::string& message, bool is_fatal_error = false);
  // The load ended without a PDF; `reason` is for the log.
  void SaveFailed(QString reason);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnDownloadRequested(QWebEngineDownloadItem* download);
  void OnDownloadFinished(bool completed, const QString& reason);
  void OnTitleChanged(const QString& title);

  AppPaths* app_paths_;
  bool download_finished_ = false;
  QString pdf_path_;
  std::shared_ptr<QWebEngineView> view_;
  std::shared_ptr<QWebEnginePage> page_;
  std::shared_ptr<QWebEngineProfile> profile_;
  // Shared with a print in progress, which may outlive the widget.
  std::shared_ptr<QPrinter> printer_;
  bool print_when_saved_ = false;
};
