/*
 * A null title, the default argument, counts as empty and yields application_name.
 */
#include "app/manager/MessageBoxTitle.h"

#include <QMessageBox>

#include "model/tables/AppConstants.h"

void SetMessageBoxTitle(QMessageBox& box, const QString& title) {
  box.setWindowTitle(title.isEmpty() ? application_name : title);
}
