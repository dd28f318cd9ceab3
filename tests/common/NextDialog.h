#pragma once
// Answers a modal dialog that a window command is about to open: its loop runs inside the
// command, so the answer waits on a timer for the dialog to show.
#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `steps` on the next modal dialog of type T once it shows.
template <typename T>
void OnNextDialog(const std::function<void(T*)>& steps) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, steps]() {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    steps(dialog);
  });
  timer->start();
}
