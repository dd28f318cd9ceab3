/*
 * Each edit looks the note up afresh by identity and puts the index found into an undo action.
 * Lock, group and delete edits run through Apply, which carries out and records the action at
 * once; velocity edits write the volume directly and fold successive changes into one action.
 * own_edit_ mutes the NotesChanged watch while Apply runs, and closing_ makes sure that DeleteMe
 * is emitted no more than once, whichever path notices first that the note is gone.
 */
#include "dialogs/notemenu/NoteMenu.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "dialogs/forms/FormTexts.h"
#include "model/job/TranscriptionJob.h"
#include "model/notes/NoteGroups.h"

// Both note and job may be null. Without a note the identity keeps key -1, which Find rejects, and
// the fields show a default Note; an edit then changes nothing and asks for the menu to be closed.
NoteMenu::NoteMenu(const Note* note, const partivox_strings::Strings* strings, const QString& note_name,
                   std::shared_ptr<TranscriptionJob> job, double ui_scale_factor, QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()),
      strings_(strings),
      note_(note ? NoteIdentity(*note) : NoteIdentity()),
      job_(std::move(job)),
      ui_(new Ui_NoteMenu) {
  ui_->setupUi(this);
  setFocusPolicy(Qt::ClickFocus);
  // A window of its own with a title bar and close button only: no minimise or maximise,
  // above the main window, and a fixed-size frame.
  Qt::WindowFlags flags = windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  if (!parent) flags |= Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  setWindowFlags(flags | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

  // Adding 0.5 before the cut rounds to the nearest pixel: a factor of 1.33 gives 26.6, then 27.1,
  // so 27.
  const int icon_edge = int(ui_scale_factor * 20 + 0.5);
  const QSize icon_size(icon_edge, icon_edge);
  ui_->delete_button->setIconSize(icon_size);

  const Note shown = note ? *note : Note();
  {
    const QSignalBlocker quiet(ui_->midi_velocity_spinbox);
    ui_->midi_velocity_spinbox->setValue(shown.volume);
  }
  if (strings_) form_texts::ApplyNoteMenuTexts(*ui_, *this, *strings_);
  ui_->lock_button->setIconSize(icon_size);
  ui_->unlock_button->setIconSize(icon_size);
  ui_->note_info_label->setText(note_name + QStringLiteral("  ") +
                                QString::number(shown.start_time, 'g', 6) + QLatin1Char('s'));
  ui_->note_score_label->setText(QString::number(double(std::min(shown.probability, 1.0f)), 'f', 2));
  ui_->note_group_combobox->clear();
  for (int group = 0; group < kNoteGroupCount; ++group)
    ui_->note_group_combobox->addItem(QString::number(group));
  // A note's group counts from 1 and the rows from 0, so group 3 selects row 2; SetGroup adds the
  // 1 back.
  ui_->note_group_combobox->setCurrentIndex(shown.group - 1);

  // Connected only after the fields are filled, so the starting values do not reach the handlers
  // and record edits.
  connect(ui_->midi_velocity_spinbox, qOverload<int>(&QSpinBox::valueChanged), this, &NoteMenu::SetVelocity);
  connect(ui_->lock_button, &QAbstractButton::clicked, ui_->lock_button, [this] { SetLocked(true); },
          Qt::DirectConnection);
  connect(ui_->unlock_button, &QAbstractButton::clicked, ui_->unlock_button, [this] { SetLocked(false); },
          Qt::DirectConnection);
  connect(ui_->delete_button, &QAbstractButton::clicked, this, &NoteMenu::DeleteNote);
  connect(ui_->note_group_combobox, qOverload<int>(&QComboBox::currentIndexChanged), this, &NoteMenu::SetGroup);
  // Edits made elsewhere (the window's delete, paste, undo) may take the note away.
  if (job_)
    connect(&job_->note_data, &NoteData::NotesChanged, this, [this] {
      // Without the own_edit_ test, a NotesChanged sent during the menu's own delete would start
      // the closing from inside Apply.
      if (!own_edit_ && !NoteIndex()) CloseForGoneNote();
    });

  adjustSize();
  setFixedSize(size());
  show();
}

NoteMenu::~NoteMenu() { delete ui_; }

// The index holds only until the list next changes, since Find gives up its lock on return; look
// it up again for each edit.
std::optional<size_t> NoteMenu::NoteIndex() const {
  if (!job_) return std::nullopt;
  return note_.Find(job_->note_data);
}

std::optional<size_t> NoteMenu::FindOrClose() {
  std::optional<size_t> index = NoteIndex();
  if (!index) CloseForGoneNote();
  return index;
}

// Takes the identity again from the edited note, so the next lookup matches the note as it is now.
// The bounds test covers a list that became shorter meanwhile.
void NoteMenu::RememberNoteAt(size_t index) {
  auto lock = job_->note_data.Lock();
  const std::vector<Note>& notes = job_->note_data.Notes();
  if (index < notes.size()) note_ = NoteIdentity(notes[index]);
}

// Disables the controls even when closing has already begun. closing_ is set before the signal
// because the owner's slot may run inside the emit and lead back here.
void NoteMenu::CloseForGoneNote() {
  setEnabled(false);
  if (closing_) return;
  closing_ = true;
  emit DeleteMe();
}

void NoteMenu::Apply(const std::shared_ptr<UndoRedoAction>& action) {
  own_edit_ = true;
  job_->actions.DoAction(action);
  own_edit_ = false;
}

void NoteMenu::SetLocked(bool locked) {
  const std::optional<size_t> index = FindOrClose();
  if (!index) return;
  std::shared_ptr<UndoRedoAction> action = job_->MakeAction(NOTE_SET_LOCK);
  action->locks.emplace_back(locked, std::set<size_t>{*index});
  Apply(action);
  RememberNoteAt(*index);
}

void NoteMenu::SetGroup(int index) {
  if (index < 0) return;  // the list was emptied, not a choice
  const std::optional<size_t> note_index = FindOrClose();
  if (!note_index) return;
  std::shared_ptr<UndoRedoAction> action = job_->MakeAction(NOTE_SET_GROUP);
  action->groups.emplace_back(index + 1, std::set<size_t>{*note_index});
  Apply(action);
  RememberNoteAt(*note_index);
}

// The first change creates and records an action; later ones overwrite its value. Going from 60
// through 61 to 62 leaves one action holding 62, made while the note still had 60.
void NoteMenu::SetVelocity(int value) {
  const std::optional<size_t> index = FindOrClose();
  if (!index) return;
  NoteData& data = job_->note_data;
  // A new action starts when there is none yet, when it is no longer the queue's latest, or when
  // the note now sits at another index.
  const bool series_open = pending_volume_action_ && job_->actions.IsLatestAction(pending_volume_action_) &&
                           !pending_volume_action_->volumes.empty() &&
                           pending_volume_action_->volumes.back().second == *index;
  if (series_open) {
    {
      auto lock = data.Lock();
      data.NotesAt({*index}).front()->volume = value;
    }
    pending_volume_action_->volumes.back().first = value;
  } else {
    pending_volume_action_ = job_->MakeAction(NOTE_SET_VOLUME);  // snapshot before the change
    {
      auto lock = data.Lock();
      data.NotesAt({*index}).front()->volume = value;
    }
    pending_volume_action_->volumes.emplace_back(value, *index);
    // The volume is already written above, so the action is only added here and not carried out
    // with DoAction.
    job_->actions.AddAction(pending_volume_action_);
  }
  // A changed velocity is a change to save, as any other note edit.
  job_->SetHasUnsavedChanges(true, false);
}

void NoteMenu::DeleteNote() {
  // Uses NoteIndex and not FindOrClose, because the end of this method asks for closing whether or
  // not the note was still there.
  const std::optional<size_t> index = NoteIndex();
  if (index) {
    std::shared_ptr<UndoRedoAction> action = job_->MakeAction(CHANGE_NOTES);
    action->adapt_thresholds = true;
    action->remove_note_idxs.insert(*index);
    Apply(action);
  }
  // The owner closes the menu now and deletes it later; nothing of the menu is touched after.
  if (closing_) return;
  closing_ = true;
  emit DeleteMe();
}

void NoteMenu::RefreshVelocity() {
  const std::optional<size_t> index = FindOrClose();
  if (!index) return;
  int volume = 0;
  {
    auto lock = job_->note_data.Lock();
    volume = job_->note_data.Notes()[*index].volume;
  }
  // Unblocked, setValue would call SetVelocity and record the restored value as a new edit.
  const QSignalBlocker quiet(ui_->midi_velocity_spinbox);
  ui_->midi_velocity_spinbox->setValue(volume);
}
