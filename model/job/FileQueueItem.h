#pragma once
// One row of the window's file-queue panel: a cancel button and a progress bar with the
// job's file name (and percentage) written over it. Holds its job, so the job outlives the
// row. Main thread only.
#include <memory>

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QResizeEvent;
class TranscriptionJob;

class FileQueueItem : public QWidget {
  Q_OBJECT

 public:
  FileQueueItem(std::shared_ptr<TranscriptionJob> job, QWidget* parent);
  ~FileQueueItem() override;

  // Shows "name: percent%"; -1 shows the name alone and leaves the bar as it is.
  void SetProgress(int percent);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CancelClicked();
  // Keeps the end of a name that is wider than the bar visible at its right edge.
  void PlaceLabel();

  QString base_name_;
  QProgressBar* progress_bar_;
  QLabel* label_;
  std::shared_ptr<TranscriptionJob> job_;
};
