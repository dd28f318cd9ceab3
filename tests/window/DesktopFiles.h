#pragma once
// Stands in for the desktop's program for files while it lives: the file addresses the
// window asks the desktop to open are collected, and nothing is opened.
#include <QList>
#include <QObject>
#include <QUrl>

class DesktopFiles : public QObject {
  Q_OBJECT

 public:
  DesktopFiles();
  ~DesktopFiles() override;
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url);
};
