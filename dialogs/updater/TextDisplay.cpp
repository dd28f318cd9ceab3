/*
 * Ties the form's lifetime to the dialog's: built in the constructor, deleted in the destructor.
 */
#include "dialogs/updater/TextDisplay.h"

#include "dialogs/forms/TextDisplayForm.h"

TextDisplay::TextDisplay(QWidget* parent) : QDialog(parent), ui(new Ui_TextDisplay) { ui->setupUi(this); }

TextDisplay::~TextDisplay() { delete ui; }
