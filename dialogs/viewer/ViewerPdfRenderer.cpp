/*
 * Starts a hidden widget that owns itself and turns whichever of its three signals arrives into a
 * call of the ended callback, followed by its deletion.
 */
#include "dialogs/viewer/ViewerPdfRenderer.h"

#include "dialogs/viewer/ViewerWidget.h"

QObject* RenderPdfThroughViewer(AppPaths* app_paths, const QString& temp_dir, const QString& xml_path,
                                const QString& pdf_path, PdfRenderEnded ended) {
  // No parent and no owner: the deleteLater calls below are what frees it.
  auto* viewer = new ViewerWidget(app_paths, temp_dir, false, false, pdf_path, [](const QString&) {});
  viewer->xml_path_ = xml_path;
  QObject::connect(viewer, &ViewerWidget::Saved, viewer, [viewer, ended]() {
    ended(true, QString());
    viewer->deleteLater();
  });
  QObject::connect(viewer, &ViewerWidget::SaveFailed, viewer, [viewer, ended](const QString& reason) {
    ended(false, reason);
    viewer->deleteLater();
  });
  QObject::connect(viewer, &ViewerWidget::Message, viewer,
                   [viewer, ended](const std::string& message, bool) {
                     ended(false, QString::fromStdString(message));
                     viewer->deleteLater();
                   });
  // Comes after the connections, because LoadXml can emit Message before it returns. The pointer
  // returned is still valid then, since deleteLater waits for the event loop.
  viewer->LoadXml(false);
  return viewer;
}
