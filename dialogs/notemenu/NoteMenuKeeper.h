#pragma once
// Holds the editor's one open note menu. The editor cannot reach the dialogs, so the window
// gives it a keeper (or a function that calls Open): on a right click without drag on a note
// it calls Open, at every mouse release in the note area and when it closes its job it calls
// Close. While a menu is open, the job's velocity changes by undo or redo refresh its field.
// Main thread only.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>

#include "dialogs/notemenu/NoteMenu.h"

class NoteMenuKeeper : public QObject {
  Q_OBJECT

 public:
  explicit NoteMenuKeeper(QObject* parent = nullptr) : QObject(parent) {}
  ~NoteMenuKeeper() override;

  // Closes any open menu, then opens one for `note` (an element of the job's note list) with
  // the top-left corner of its frame at `screen_position`, and keeps it.
  NoteMenu* Open(const Note* note, const partivox_strings::Strings* strings, const QString& note_name,
                 std::shared_ptr<TranscriptionJob> job, double ui_scale_factor, const QPoint& screen_position);
  // Closes the open menu, schedules its deletion and forgets it; nothing without one.
  void Close();
  // The job's NotesModified: the open menu shows its note's velocity again.
  void OnNotesModified();
  NoteMenu* OpenMenu() const { return menu_; }

 private:
  QPointer<NoteMenu> menu_;
  QMetaObject::Connection notes_modified_;
};
