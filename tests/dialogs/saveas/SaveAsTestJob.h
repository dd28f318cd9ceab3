/*
 * Sets up a transcription job and hands out save-as dialogs built on it. The constructor fills the
 * texts and preferences first and then creates the job, which gets this object as its source of
 * strings. A test changes the job or the preferences next and calls one of the three builders
 * last, so that the dialog opens on those values.
 */
#pragma once
// A job for the save-as dialog tests, with the English texts, its own preferences and the
// window's pitch names, and a dialog built on it as the window builds one.
#include <QComboBox>
#include <QFile>
#include <memory>
#include <vector>

#include "dialogs/saveas/SaveAsDialog.h"
#include "model/job/TranscriptionJob.h"
#include "model/language/StringsProvider.h"
#include "model/pitch/NoteNames.h"
#include "model/settings/Preferences.h"

// Must outlive its dialogs, so declare it before them: the job receives plain pointers to this
// object and its preferences, and each dialog one to the pitch names.
struct SaveAsTestJob : StringsProvider {
  SaveAsTestJob() {
    auto english = std::make_shared<partivox_strings::Strings>();
    QFile file(QStringLiteral(PX_SOURCE_DIR "/resources/languages/English.json"));
    // If the file cannot be opened, the texts stay as default-constructed and no error is raised
    // here.
    if (file.open(QIODevice::ReadOnly)) english->LoadJson(file.readAll().toStdString());
    texts = english;
    preferences.default_save_folder = QStringLiteral("/scores");
    job = std::make_shared<TranscriptionJob>(this, &preferences);
    job->input_filename = QStringLiteral("/music/song.flac");
    job->channel_count = 2;
  }
  std::shared_ptr<const partivox_strings::Strings> Snapshot() const override { return texts; }
  const partivox_strings::Strings& T() const { return *texts; }

  // Notes as (key, group) pairs.
  void SetNotes(const std::vector<std::pair<int, int>>& keys_and_groups) {
    std::vector<Note> notes;
    double t = 0.0;
    for (const auto& [key, group] : keys_and_groups) {
      Note note;
      note.key = key;
      note.group = group;
      // Start times rise by a quarter second, beginning at 0.25, so the notes are in time order.
      note.start_time = t += 0.25;
      notes.push_back(note);
    }
    job->note_data.SetNoteList(notes);
  }

  std::unique_ptr<SaveAsDialog> SaveAs() { return std::make_unique<SaveAsDialog>(job, false, false, &names); }
  std::unique_ptr<SaveAsDialog> Export() { return std::make_unique<SaveAsDialog>(job, true, false, &names); }
  std::unique_ptr<SaveAsDialog> SheetSettings() {
    return std::make_unique<SaveAsDialog>(job, true, true, &names);
  }

  std::shared_ptr<const partivox_strings::Strings> texts;
  Preferences preferences;
  NoteNames names;
  std::shared_ptr<TranscriptionJob> job;
};

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

inline QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}
