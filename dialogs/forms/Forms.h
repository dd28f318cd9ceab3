#pragma once
// Every dialog form class, made by uic from the .ui files beside this header. A form is a
// plain record of pointers; its setupUi builds the widgets into the host, which owns them.
#include "ui_AboutDialog.h"
#include "ui_BulkProcessDialog.h"
#include "ui_FeedbackDialog.h"
#include "ui_NoteMenu.h"
#include "ui_OpenDialog.h"
#include "ui_PreferencesDialog.h"
#include "ui_SaveAsDialog.h"
#include "ui_ShortcutsDialog.h"
#include "ui_StringKeyTuningWidget.h"
#include "ui_Viewer.h"
