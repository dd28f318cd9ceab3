/*
 * Registers itself by slot name as Qt's handler for file addresses and lists them.
 */
#include "DesktopFiles.h"

#include <QDesktopServices>

DesktopFiles::DesktopFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }

DesktopFiles::~DesktopFiles() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

void DesktopFiles::Open(const QUrl& url) { opened << url; }
