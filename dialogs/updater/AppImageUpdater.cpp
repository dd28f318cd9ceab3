#include "dialogs/updater/AppImageUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

#include "dialogs/forms/TextDisplayForm.h"

AppImageUpdater::AppImageUpdater(QWidget* parent)
    : AppImageUpdater(QCoreApplication::applicationDirPath(), parent) {}

AppImageUpdater::AppImageUpdater(const QString& tool_folder, QWidget* parent) : TextDisplay(parent) {
  tool_path_ = QDir(tool_folder).filePath(QString::fromLatin1(kToolName));
  app_image_path_ = QString::fromUtf8(qgetenv("APPIMAGE"));
  if (app_image_path_.isEmpty()) std::printf("No APPIMAGE variable!\n");
  std::printf("update_tool_path=%s, app_image_path=%s\n", tool_path_.toUtf8().constData(),
              app_image_path_.toUtf8().constData());
  std::fflush(stdout);

  process.setProcessChannelMode(QProcess::MergedChannels);
  // An argument list: the image path reaches the tool whole, spaces and all.
  process.start(tool_path_, QStringList{app_image_path_}, QIODevice::ReadWrite);
  end_.started = process.waitForStarted(kStartWaitMs);
  if (!end_.started) {
    close();
    // A close before the window is shown does not last; end the modal run once it begins.
    QTimer::singleShot(0, this, &QWidget::close);
  }

  // The tool's words as they are: output that looks like markup must not be rendered.
  ui->label->setTextFormat(Qt::PlainText);

  // The label's new size reaches the scroll bar only once the layout has run, after
  // AppendOutput returns; follow the end then too, or the view lags a chunk behind.
  QScrollBar* bar = ui->scrollArea->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [bar](int, int maximum) { bar->setValue(maximum); });
  connect(&process, &QProcess::readyReadStandardOutput, this, &AppImageUpdater::AppendOutput);
  connect(&process, &QProcess::readyReadStandardError, this, &AppImageUpdater::AppendOutput);
  connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
          &AppImageUpdater::OnProcessFinished);
}

AppImageUpdater::~AppImageUpdater() {
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
  }
}

void AppImageUpdater::AppendOutput() {
  // A byte-for-byte swap: each carriage return (a progress line drawn again) becomes a line.
  QByteArray chunk = process.readAll();
  chunk.replace('\r', '\n');
  ui->label->setText(ui->label->text() + QString::fromUtf8(chunk));
  QScrollBar* bar = ui->scrollArea->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void AppImageUpdater::OnProcessFinished(int exit_code, QProcess::ExitStatus exit_status) {
  end_.finished = true;
  end_.exit_code = exit_code;
  end_.exit_status = exit_status;
  // A failed update stays on screen, its error readable, until the user closes the window.
  if (UpdateSucceeded(end_)) close();
}

QString AppImageUpdater::Output() const { return ui->label->text(); }
