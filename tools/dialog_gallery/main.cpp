// dialog_gallery OUTDIR [--language FILE]
// Renders every dialog form, the dialogs themselves in working states, and the main window's
// form on each of its two tabs, to OUTDIR/<form>.png on the offscreen platform, with the texts of the English language file of
// the checkout or of FILE ("{}" gives the empty table, as a language file that lacks every key
// would), in the look the program gives itself (Fusion, dark palette). Each picture has the
// window title drawn above the form, since an offscreen grab has no frame. Prints each form's
// keyboard-focus order.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <string>

#include "GalleryDialogs.h"
#include "GalleryForms.h"
#include "GalleryHelpDialogs.h"
#include "tools/common/Usage.h"
#include "window/core/WindowCore.h"

namespace {

bool LoadTexts(const QString& path, partivox_strings::Strings& texts) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read language file %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
  }
  try {
    texts.LoadJson(file.readAll().toStdString());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "language file %s is not a JSON object of texts: %s\n", qPrintable(path), e.what());
    return false;
  }
  return true;
}

// The look that the main window gives the whole application: Fusion with a dark palette and
// its style sheet.
void UseProgramLook(QApplication& app) {
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette = app.palette();
  const QColor window(53, 53, 53), text(QStringLiteral("#e6e6e6")), blue(42, 130, 218);
  const QColor disabled(QStringLiteral("#828282"));
  palette.setColor(QPalette::All, QPalette::Window, window);
  palette.setColor(QPalette::All, QPalette::WindowText, text);
  palette.setColor(QPalette::All, QPalette::Base, QColor(25, 25, 25));
  palette.setColor(QPalette::All, QPalette::AlternateBase, window);
  palette.setColor(QPalette::All, QPalette::Text, text);
  palette.setColor(QPalette::All, QPalette::Button, window);
  palette.setColor(QPalette::All, QPalette::ButtonText, text);
  palette.setColor(QPalette::All, QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::All, QPalette::Link, blue);
  palette.setColor(QPalette::All, QPalette::Highlight, blue);
  palette.setColor(QPalette::All, QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
  app.setPalette(palette);
  // Off push buttons and lists take their grey from the sheet, as in the program.
  app.setStyleSheet(WindowCore::ApplicationStyleSheet());
}

QImage WithTitleBar(QWidget& window) {
  const QImage content = window.grab().toImage();
  const int bar = 28;
  QImage image(content.width(), content.height() + bar, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(20, 20, 20));
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawText(QRect(8, 0, image.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
  p.drawImage(0, bar, content);
  return image;
}

QString FocusOrder(QWidget& window) {
  QStringList names;
  for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
    // A spin box's inner line edit follows its spin box; it is no stop of its own.
    if (w->objectName() == QLatin1String("qt_spinbox_lineedit")) continue;
    if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(&window) && w->isEnabled())
      names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + ":" +
                                                w->property("text").toString()
                                          : w->objectName());
  }
  return names.join(QStringLiteral(", "));
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv, true)) {
    return PrintUsage(
        "usage: dialog_gallery OUTDIR [--language FILE]\n"
        "Renders every dialog form, the dialogs in working states and the main window's form\n"
        "to OUTDIR/<form>.png, with the texts of the checkout's English language file or\n"
        "FILE.\n");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  UseProgramLook(app);
  const QStringList args = app.arguments().mid(1);
  QString out_dir;
  QString language = QStringLiteral(PX_SOURCE_DIR "/resources/languages/English.json");
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--language") && i + 1 < args.size()) {
      language = args[++i];
    } else if (out_dir.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      out_dir = args[i];
    } else {
      out_dir.clear();
      break;
    }
  }
  if (out_dir.isEmpty()) {
    std::fprintf(stderr, "usage: dialog_gallery OUTDIR [--language FILE]\n");
    return 2;
  }
  partivox_strings::Strings texts;
  if (!LoadTexts(language, texts)) return 1;
  if (!QDir().mkpath(out_dir)) {
    std::fprintf(stderr, "cannot create folder %s\n", qPrintable(out_dir));
    return 1;
  }
  std::vector<GalleryForm> entries = GalleryForms();
  for (GalleryForm& entry : GalleryDialogs()) entries.push_back(std::move(entry));
  for (GalleryForm& entry : GalleryHelpDialogs()) entries.push_back(std::move(entry));
  for (const GalleryForm& entry : entries) {
    std::unique_ptr<QWidget> window = entry.build(texts);
    window->show();
    QApplication::processEvents();
    const QString path = QDir(out_dir).filePath(entry.file_name);
    if (!WithTitleBar(*window).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s (%dx%d): %s\n", qPrintable(entry.file_name), window->width(), window->height(),
                qPrintable(FocusOrder(*window)));
  }
  return 0;
}
