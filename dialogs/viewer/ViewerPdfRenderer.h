#pragma once
// The PDF renderer of the job manager (PdfRenderer): a hidden ViewerWidget loads the score,
// and its page hands the PDF back. GUI thread only.
#include "app/outputs/PdfRenderer.h"

// The widget is never shown: its page renders without a view on screen, so no window
// flashes up and no display is needed. It deletes itself once the render has ended.
QObject* RenderPdfThroughViewer(AppPaths* app_paths, const QString& temp_dir, const QString& xml_path,
                                const QString& pdf_path, PdfRenderEnded ended);
