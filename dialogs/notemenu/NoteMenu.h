#pragma once
// The small window that the editor opens over one note: name, start time, score, MIDI track
// and velocity, with lock, unlock and delete buttons. Every control edits the note at once as
// an undoable step of the job's queue and marks the job unsaved. The menu finds its note
// again by identity before every edit, so an undo, redo or paste made meanwhile never makes
// it edit another note; when its note is gone it edits nothing and asks to be closed
// (DeleteMe). Modeless, top-level, fixed size, above the main window; main thread only.
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "dialogs/notemenu/NoteIdentity.h"
#include "model/language/Strings.h"

class TranscriptionJob;
class Ui_NoteMenu;
struct Note;
struct UndoRedoAction;

class NoteMenu : public QWidget {
  Q_OBJECT

 public:
  // `note` lies in the job's note list; the menu keeps only its identity, not the pointer.
  // Shows itself before it returns; building it records nothing and changes no note.
  NoteMenu(const Note* note, const partivox_strings::Strings* strings, const QString& note_name,
           std::shared_ptr<TranscriptionJob> job, double ui_scale_factor, QWidget* parent = nullptr);
  ~NoteMenu() override;

  // The handlers behind the controls.
  void SetLocked(bool locked);
  void SetGroup(int index);
  // Runs of changes while the menu stays open and nothing else was recorded are one step.
  void SetVelocity(int value);
  void DeleteNote();
  // Shows the note's velocity again (after undo or redo) without recording anything.
  void RefreshVelocity();

  // The index of the menu's note in the job's list now, if it is still there.
  std::optional<size_t> NoteIndex() const;
  Ui_NoteMenu* Form() const { return ui_; }

 signals:
  // The note was deleted, or is gone from the list: the owner closes and deletes the menu.
  void DeleteMe();

 private:
  // The note's index, or nothing after asking to be closed.
  std::optional<size_t> FindOrClose();
  void RememberNoteAt(size_t index);
  void CloseForGoneNote();
  // Applies and records an edit of the menu's own (the menu's watch stays quiet meanwhile).
  void Apply(const std::shared_ptr<UndoRedoAction>& action);

  const partivox_strings::Strings* strings_;
  NoteIdentity note_;
  std::shared_ptr<TranscriptionJob> job_;
  std::shared_ptr<UndoRedoAction> pending_volume_action_;
  Ui_NoteMenu* ui_;
  bool closing_ = false;
  bool own_edit_ = false;
};
