#pragma once
class QWidget;

// Closes the main window ahead of the updater, through its own close handling (the question
// about unsaved edits first). Closing the last window would otherwise quit the application
// and take the updater's window with it; the updater road quits once it is done. True when
// the window closed.
bool CloseWindowForUpdate(QWidget* window);
