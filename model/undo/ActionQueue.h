#pragma once
// A job's undo history: at most 40 done steps, undo restores an action's snapshot and redo
// runs its edit again; remembers the step last saved so the job's unsaved flag follows undo
// and redo. No lock: used on the main thread (the processing thread only calls Clear).
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "model/undo/UndoRedoAction.h"

class TranscriptionJob;

class ActionQueue : public QObject {
  Q_OBJECT

 public:
  explicit ActionQueue(TranscriptionJob* job);

  // Logs the step and runs it (redo true) or restores its snapshot (redo false).
  void ApplyAction(bool redo, const std::shared_ptr<UndoRedoAction>& action);
  // ApplyAction forward, then AddAction.
  void DoAction(const std::shared_ptr<UndoRedoAction>& action);
  // Records an action whose edit has already been applied (a committed gesture).
  void AddAction(const std::shared_ptr<UndoRedoAction>& action);
  // Applies the action forward without recording it.
  void ApplyOnly(const std::shared_ptr<UndoRedoAction>& action);
  void Undo();
  void Redo();
  void MarkSaved();
  void Clear();
  // True when nothing can be redone and the action is the newest done step.
  bool IsLatestAction(const std::shared_ptr<UndoRedoAction>& action) const;

 signals:
  void EnabledActionsChanged(bool undo_enabled, bool redo_enabled);
  void LogStep(QString message);

 private:
  void RunRedo(const UndoRedoAction& action);
  void RestoreSnapshot(const UndoRedoAction& action);
  void UpdateUnsavedFlag();
  void EmitEnabled();

  std::vector<std::shared_ptr<UndoRedoAction>> undo_actions_;
  std::vector<std::shared_ptr<UndoRedoAction>> redo_actions_;
  size_t max_actions_ = 40;
  TranscriptionJob* job_;
  std::shared_ptr<UndoRedoAction> saved_action_;
  bool saved_at_empty_ = false;
};
