#include "dialogs/viewer/ViewerWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <exception>
#include <iostream>

#include "dialogs/viewer/ScorePageText.h"
#include "model/settings/AppPaths.h"
#include "model/util/PathText.h"

namespace {

const char kBlankPage[] = "<html><body style=\"background-color:#222222;\"></body></html>";
// What the page's title says when it could not read or lay out the score.
const char kPageFailedPrefix[] = "failed: ";

// What a print in progress keeps alive until the web engine reports its end: the printer
// it draws on and the page (with its profile) that draws.
struct PrintInProgress {
  std::shared_ptr<QWebEngineProfile> profile;
  std::shared_ptr<QWebEnginePage> page;
  std::shared_ptr<QPrinter> printer;
};

}  // namespace

ViewerWidget::ViewerWidget(AppPaths* app_paths, const QString& temp_dir, bool visible,
                           bool print_when_saved, const QString& pdf_path, LogFunction log)
    : QWidget(nullptr),
      app_paths_(app_paths),
      printer_(std::make_shared<QPrinter>(QPrinter::ScreenResolution)) {
  log(QStringLiteral("Initializing ViewerWidget"));
  const QDir folder(temp_dir);
  print_when_saved_ = print_when_saved;
  pdf_path_ = pdf_path.length() > 0 ? pdf_path : folder.absoluteFilePath(QStringLiteral("output.pdf"));
  xml_path_ = folder.absoluteFilePath(QStringLiteral("temp.xml"));
  log(QStringLiteral("Creating QWebEngineView"));
  view_ = std::make_shared<QWebEngineView>();
  log(QStringLiteral("Creating QWebEngineProfile"));
  // No storage name: an off-the-record profile of this widget alone, nothing kept on disk.
  profile_ = std::make_shared<QWebEngineProfile>();
  log(QStringLiteral("Creating QWebEnginePage"));
  page_ = std::make_shared<QWebEnginePage>(profile_.get());
  if (page_->settings() == nullptr) {
    log(QStringLiteral("SETTINGS IS NULL!"));
  } else {
    log(QStringLiteral("Enabling Plugins"));
    page_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  }
  log(QStringLiteral("Setting the web page"));
  view_->setPage(page_.get());
  log(QStringLiteral("Connecting downloadRequested. Profile=") +
      QString::number(qint64(reinterpret_cast<quintptr>(page_->profile())), 10));
  connect(profile_.get(), &QWebEngineProfile::downloadRequested, this,
          &ViewerWidget::OnDownloadRequested);
  connect(page_.get(), &QWebEnginePage::titleChanged, this, &ViewerWidget::OnTitleChanged);
  log(QStringLiteral("Creating QVBoxLayout"));
  auto* layout = new QVBoxLayout;
  layout->addWidget(view_.get(), 0);
  setLayout(layout);
  setMinimumWidth(1024);
  setMaximumWidth(1024);
  if (!visible) setWindowOpacity(0.0);
  log(QStringLiteral("Clearing"));
  if (visible && pdf_path.isEmpty()) Clear();
  log(QStringLiteral("Finished creating QWebEngineView"));
}

ViewerWidget::~ViewerWidget() {
  // The view goes before its page, and the page before its profile.
  view_.reset();
  page_.reset();
}

void ViewerWidget::LoadXml(bool print) {
  download_finished_ = false;
  print_when_saved_ = print;
  view_->stop();
  QDir dir(app_paths_->resources_path);
  dir.cd(QStringLiteral("viewer"));
  const QString page_path = dir.absoluteFilePath(QStringLiteral("index.html"));
  const QUrl base_url = QUrl::fromLocalFile(page_path);
  const QString page_template = ReadTextFile(page_path);
  if (page_template.isEmpty()) {
    // Without its page nothing would ever answer; say so at once rather than after the
    // render's time limit. Queued, so the caller holds the widget before it hears.
    QTimer::singleShot(0, this, [this, page_path]() {
      emit SaveFailed(QStringLiteral("the sheet-music page could not be read: ") + page_path);
    });
    return;
  }
  const QString page_text = ScorePageText(page_template, xml_path_);
  try {
    view_->setHtml(page_text, base_url);
  } catch (const std::exception& e) {
    emit Message(e.what(), false);
    std::cerr << "Error setting internal viewer: " << e.what() << std::endl;
  }
}

void ViewerWidget::Print() {
  QPrintDialog dialog(printer_.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  printer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Point, QMarginsF(0, 0, 0, 0)));
  auto keep = std::make_shared<PrintInProgress>(PrintInProgress{profile_, page_, printer_});
  QWebEnginePage* page = view_->page();
  page->print(printer_.get(), [keep](bool) {
    // Released from the event loop, not inside the page's own call.
    QTimer::singleShot(0, [keep]() {});
  });
}

void ViewerWidget::Clear() { view_->setHtml(QString::fromLatin1(kBlankPage), QUrl()); }

void ViewerWidget::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void ViewerWidget::OnDownloadRequested(QWebEngineDownloadItem* download) {
  if (download->page() != page_.get() || download->state() != QWebEngineDownloadItem::DownloadRequested)
    return;
  // The engine writes "<name>.download" and renames it once whole; an interrupted download
  // (a full disk) leaves it behind. Removed then, unless a file of that name was there before.
  const QString partial = pdf_path_ + QStringLiteral(".download");
  const bool partial_is_ours = !QFileInfo(partial).exists() && !QFileInfo(partial).isSymLink();
  connect(download, &QWebEngineDownloadItem::finished, this, [this, download, partial, partial_is_ours]() {
    const bool completed = download->state() == QWebEngineDownloadItem::DownloadCompleted;
    if (!completed && partial_is_ours) QFile::remove(partial);
    OnDownloadFinished(completed, completed ? QString() : download->interruptReasonString());
  });
  // The whole path at once: the page's suggested name does not count.
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  download->setPath(QString(pdf_path_));
  QT_WARNING_POP
  download->accept();
}

void ViewerWidget::OnDownloadFinished(bool completed, const QString& reason) {
  if (download_finished_) return;
  download_finished_ = true;
  if (print_when_saved_) {
    print_when_saved_ = false;
    Print();
  }
  if (completed) {
    emit Saved();
  } else {
    emit SaveFailed(QStringLiteral("the PDF download ended unfinished: ") + reason);
  }
}

void ViewerWidget::OnTitleChanged(const QString& title) {
  // A page that cannot show its score starts no download: the load ends here, without a
  // print, since there is nothing to print.
  if (download_finished_ || !title.startsWith(QLatin1String(kPageFailedPrefix))) return;
  download_finished_ = true;
  print_when_saved_ = false;
  emit SaveFailed(QStringLiteral("the sheet-music page could not show the score: ") +
                  title.mid(int(qstrlen(kPageFailedPrefix))));
}
