#pragma once
// Stand-in hosts for the forms: each builds its form in its constructor, as the dialogs do,
// and records every call of its by-name slots and of accept()/reject(), so the tests see what
// setupUi connects and whether a start value reached a slot.
#include <QDialog>
#include <QStringList>
#include <QTime>
#include <QWidget>
#include <string>

#include "dialogs/forms/Forms.h"

// Records calls; `during_setup` keeps what was recorded while setupUi ran.
struct CallLog {
  QStringList calls;
  QStringList during_setup;
  void Add(const QString& call) { calls << call; }
  std::string Calls() const { return calls.join(QStringLiteral(", ")).toStdString(); }
  std::string DuringSetup() const { return during_setup.join(QStringLiteral(", ")).toStdString(); }
  void SetupDone() {
    during_setup = calls;
    calls.clear();
  }
};

// A dialog host whose accept() and reject() are logged; they then behave as QDialog's.
template <typename Form>
class DialogHost : public QDialog {
 public:
  explicit DialogHost(const QString& name = QString()) {
    if (!name.isEmpty()) setObjectName(name);
    form.setupUi(this);
    log.SetupDone();
  }
  void accept() override {
    log.Add(QStringLiteral("accept"));
    QDialog::accept();
  }
  void reject() override {
    log.Add(QStringLiteral("reject"));
    QDialog::reject();
  }
  Form form;
  CallLog log;
};

class OpenDialogHost : public QDialog {
  Q_OBJECT
 public:
  explicit OpenDialogHost(const QString& name = QString());
  void accept() override;
  void reject() override;
  Ui_OpenDialog form;
  CallLog log;
 private slots:
  void on_audio_browse_button_clicked();
  void on_spectrogram_only_checkbox_toggled(bool checked);
  void on_start_time_timeedit_timeChanged(QTime time);
  void on_stop_time_timeedit_timeChanged(QTime time);
};

class BulkProcessDialogHost : public QDialog {
  Q_OBJECT
 public:
  explicit BulkProcessDialogHost(const QString& name = QString());
  void accept() override;
  void reject() override;
  Ui_BulkProcessDialog form;
  CallLog log;
 private slots:
  void on_browse_button_clicked();
};

class PreferencesDialogHost : public QDialog {
  Q_OBJECT
 public:
  explicit PreferencesDialogHost(const QString& name = QString());
  void accept() override;
  void reject() override;
  Ui_PreferencesDialog form;
  CallLog log;
 private slots:
  void on_save_folder_browse_button_clicked();
  void on_external_program_button_clicked();
  void on_auto_open_sheet_music_checkbox_toggled(bool checked);
  void on_auto_check_for_updates_checkbox_toggled(bool checked);
  void on_send_usage_checkbox_toggled(bool checked);
  void on_thread_count_slider_sliderMoved(int position);
  void on_thread_count_slider_valueChanged(int value);
  void on_ui_scale_slider_valueChanged(int value);
};

class StringKeyTuningHost : public QWidget {
  Q_OBJECT
 public:
  explicit StringKeyTuningHost(const QString& name = QString());
  Ui_StringKeyTuningWidget form;
  CallLog log;
 private slots:
  void on_key_idx_spinbox_valueChanged(int value);
};

// The note menu's host is a plain widget with no by-name slots.
class NoteMenuHost : public QWidget {
 public:
  explicit NoteMenuHost(const QString& name = QString()) {
    if (!name.isEmpty()) setObjectName(name);
    form.setupUi(this);
  }
  Ui_NoteMenu form;
};
