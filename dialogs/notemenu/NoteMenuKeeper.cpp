/*
 * Keeps at most one parentless menu alive and ties it to the job's NotesModified signal for as
 * long as it is open.
 */
#include "dialogs/notemenu/NoteMenuKeeper.h"

#include "model/job/TranscriptionJob.h"

NoteMenuKeeper::~NoteMenuKeeper() {
  // The menus are top-level windows without parent: they go with their keeper.
  if (menu_) delete menu_.data();
}

NoteMenu* NoteMenuKeeper::Open(const Note* note, const partivox_strings::Strings* strings, const QString& note_name,
                               std::shared_ptr<TranscriptionJob> job, double ui_scale_factor,
                               const QPoint& screen_position) {
  Close();
  // Fetched before std::move below empties job.
  NoteData* data = job ? &job->note_data : nullptr;
  menu_ = new NoteMenu(note, strings, note_name, std::move(job), ui_scale_factor, nullptr);
  menu_->move(screen_position);
  connect(menu_, &NoteMenu::DeleteMe, this, &NoteMenuKeeper::Close);
  if (data) notes_modified_ = connect(data, &NoteData::NotesModified, this, &NoteMenuKeeper::OnNotesModified);
  return menu_;
}

void NoteMenuKeeper::Close() {
  disconnect(notes_modified_);
  if (!menu_) return;
  NoteMenu* menu = menu_;
  // Forgotten before close(), so a nested call finds no menu. Deletion is deferred because this
  // slot can run inside the menu's own DeleteMe signal.
  menu_ = nullptr;
  menu->close();
  menu->deleteLater();
}

void NoteMenuKeeper::OnNotesModified() {
  if (menu_) menu_->RefreshVelocity();
}
