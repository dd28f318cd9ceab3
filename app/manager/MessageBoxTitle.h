#pragma once
// Every message box of the program carries a title: its own, or the program's name. A box
// left without one showed a bare frame, and the same text came titled or not by the path
// that raised it.
#include <QString>

class QMessageBox;

// Sets the box's window title to `title`, or to the program's name when that is empty.
void SetMessageBoxTitle(QMessageBox& box, const QString& title = QString());
