/*
 * Draws one queued job as a cancel button beside a progress bar with text laid over it. Every
 * change of text or size ends in PlaceLabel, because the label is a child of the bar that no
 * layout manages. A click goes straight to the job's Cancel and leaves the row as it is.
 */
#include "model/job/FileQueueItem.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "model/job/TranscriptionJob.h"

// base_name_ is declared before job_, so the file name is read while the parameter still holds its
// pointer; with the members swapped it would be read after the move.
FileQueueItem::FileQueueItem(std::shared_ptr<TranscriptionJob> job, QWidget* parent)
    : QWidget(parent),
      base_name_(QFileInfo(job->input_filename).baseName()),
      job_(std::move(job)) {
  // Rows keep their height: a full panel scrolls rather than squeezing them.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* cancel_button = new QToolButton(this);
  cancel_button->setIcon(QIcon(QStringLiteral(":/images/cancel_icon")));
  progress_bar_ = new QProgressBar(this);
  progress_bar_->setFormat(QString());
  layout->addWidget(cancel_button);
  layout->addWidget(progress_bar_);
  label_ = new QLabel(progress_bar_);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(cancel_button, &QToolButton::clicked, this, &FileQueueItem::CancelClicked);
  label_->setText(base_name_);
  PlaceLabel();
  progress_bar_->repaint();
  label_->repaint();
}

FileQueueItem::~FileQueueItem() = default;

void FileQueueItem::SetProgress(int percent) {
  QString text = base_name_;
  if (percent != -1) {
    progress_bar_->setValue(percent);
    text += QStringLiteral(": %1%").arg(percent);
  }
  label_->setText(text);
  PlaceLabel();
  progress_bar_->repaint();
  label_->repaint();
}

void FileQueueItem::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceLabel();
}

void FileQueueItem::CancelClicked() { job_->Cancel(job_); }

void FileQueueItem::PlaceLabel() {
  const QRect text = QFontMetrics(label_->font()).boundingRect(label_->text());
  const int bar_width = progress_bar_->width();
  // Text 150 pixels wide on a bar of 100 gets x = -50, so its first 50 pixels are clipped.
  const int x = text.width() <= bar_width ? 0 : bar_width - text.width();
  // The label lies on the bar, which can be lower than the row.
  const int y = (progress_bar_->height() - text.height()) / 2;
  label_->setGeometry(x, y, text.width(), text.height());
}
