#pragma once
// The gallery's forms: each builds one form into a fresh host, applies the language texts
// and puts in the sample values that the form's dialog would show, so the picture is what a
// user meets. Most hosts are plain QDialog/QWidget with no dialog behaviour; the dialogs
// that are built (note menu, shortcuts) are shown as their own classes make them.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "model/language/Strings.h"

struct GalleryForm {
  QString file_name;  // of the PNG, without folder
  std::function<std::unique_ptr<QWidget>(const partivox_strings::Strings&)> build;
};

std::vector<GalleryForm> GalleryForms();
