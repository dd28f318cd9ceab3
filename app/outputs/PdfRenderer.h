#pragma once
// The hook through which the job manager has a score rendered to PDF on the GUI thread. The
// sheet-music page that lays the score out lives above app/, so the program installs the
// renderer at start-up (JobManager::SetPdfRenderer).
#include <QObject>
#include <QString>
#include <functional>

class AppPaths;

// Called at most once, when a render has ended: `saved` when the PDF stands at its path,
// else `problem` says why (for the log).
using PdfRenderEnded = std::function<void(bool saved, const QString& problem)>;

// Starts rendering the MusicXML file `xml_path` into `pdf_path` (empty: "output.pdf" in
// `temp_dir`) and returns the object that carries the render, which deletes itself when the
// render has ended; deleting it earlier gives the render up without a call of `ended`.
using PdfRenderer = std::function<QObject*(AppPaths* app_paths, const QString& temp_dir,
                                           const QString& xml_path, const QString& pdf_path,
                                           PdfRenderEnded ended)>;
