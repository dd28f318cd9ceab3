#pragma once
// A stand-in for the score page that lays out a PDF: the file it writes is a PDF header only,
// written at once, and its end is reported on the next turn of the event loop.
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include "app/outputs/PdfRenderer.h"

inline QObject* StandInPdfPage(AppPaths*, const QString&, const QString&, const QString& pdf_path,
                               PdfRenderEnded ended) {
  QFile pdf(pdf_path);
  const bool saved = pdf.open(QIODevice::WriteOnly) && pdf.write("%PDF-1.4\n") > 0;
  pdf.close();
  auto* render = new QObject;
  QTimer::singleShot(0, render, [render, ended, saved] {
    ended(saved, QString());
    render->deleteLater();
  });
  return render;
}
