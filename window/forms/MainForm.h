#pragma once
// The main window's form (made by uic from MainWindow.ui beside this header) and the fixed
// list of its actions whose shortcuts the user may change.
#include <QList>

#include "ui_MainWindow.h"

// The 45 actions of the shortcut list, in the order the preferences and the keyboard-shortcuts
// dialog use: open, save, save as, export, undo, redo, the editor and playback commands, the
// selection and clipboard commands, note groups 0 to 14, and last the shortcuts dialog itself.
QList<QAction*> ShortcutActions(const Ui_MainWindow& form);
