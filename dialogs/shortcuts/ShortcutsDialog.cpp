/*
 * Builds a grid row for each action, lets the user edit the sequences there and hands them back to
 * the actions on OK. The row number is the only link between the two: action k sits in grid row k
 * + 1, so the action list must keep its size and order while the dialog exists. Edits stay in the
 * editors, and RowShortcuts reads them afresh for the twin labels, the duplicate check and the
 * final assignment. A passed check leads through QDialog::accept and its accepted signal to
 * ApplyShortcuts.
 */
#include "dialogs/shortcuts/ShortcutsDialog.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "app/manager/MessageBoxTitle.h"
#include "dialogs/forms/FormTexts.h"
#include "model/settings/Preferences.h"
#include "model/settings/ShortcutKeys.h"

namespace {

// Null for an empty cell as well as for a cell that holds some other widget.
QKeySequenceEdit* EditorAt(QGridLayout* grid, int row, int column) {
  QLayoutItem* item = grid->itemAtPosition(row, column);
  return item ? qobject_cast<QKeySequenceEdit*>(item->widget()) : nullptr;
}

QString TwinText(const QKeySequence& twin) {
  return QStringLiteral("/ ") + twin.toString(QKeySequence::NativeText);
}

// The width of the widest twin `label` can show: Enter beside Return, or Return beside Enter.
int WidestTwin(QLabel* label) {
  // Measured on the label itself, so its own font and margins count; the trial text is cleared
  // afterwards.
  int widest = 0;
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    label->setText(TwinText(QKeySequence(key)));
    widest = std::max(widest, label->sizeHint().width());
  }
  label->clear();
  return widest;
}

}  // namespace

ShortcutsDialog::ShortcutsDialog(QSize icon_size, const partivox_strings::Strings* strings, std::vector<QAction*>& actions,
                                 Preferences* preferences, QWidget* parent)
    : QDialog(parent),
      actions_(&actions),
      preferences_(preferences),
      strings_(strings),
      ui_(new Ui_ShortcutsDialog) {
  ui_->setupUi(this);
  grid_layout_ = ui_->grid_layout;
  // Tied to accepted, which QDialog::accept emits, so an OK refused in accept() below changes no
  // action.
  connect(this, &QDialog::accepted, this, &ShortcutsDialog::ApplyShortcuts);
  if (strings_) form_texts::ApplyShortcutsDialogTexts(*ui_, *this, *strings_);

  // Adding 0.5 rounds to the nearest pixel: a factor of 1.25 gives 13, and the integer halves
  // below make that 6 between columns and 3 between rows.
  const int margin = int(preferences_->ui_scale_factor * 10 + 0.5);
  ui_->verticalLayout->setContentsMargins(margin, margin, margin, margin);
  ui_->verticalLayout->setSpacing(margin);
  grid_layout_->setColumnMinimumWidth(gap_column_, margin);
  grid_layout_->setHorizontalSpacing(margin / 2);
  grid_layout_->setVerticalSpacing((margin / 2) / 2);
  qDebug() << "layout size" << grid_layout_->children().size();

  // A named local because texts may refer to it until the constructor ends.
  const partivox_strings::Strings empty;
  const partivox_strings::Strings& texts = strings_ ? *strings_ : empty;
  int row = 1;
  QWidget* previous = ui_->scrollArea;  // Tab walks the rows in order, then OK and Cancel
  for (QAction* action : *actions_) {
    // text() returns a copy, so stripping the mnemonic mark leaves the action's own text alone.
    // The widgets made in this loop have no parent until the grid takes them.
    grid_layout_->addWidget(new QLabel(action->text().remove(QLatin1Char('&'))), row, description_column_);
    auto* editor = new QKeySequenceEdit(QKeySequence::fromString(
        action->shortcut().toString(QKeySequence::PortableText), QKeySequence::NativeText));
    grid_layout_->addWidget(editor, row, shortcut_column_);
    auto* clear = new QPushButton;
    clear->setIcon(QIcon(QStringLiteral(":/images/undo_arrow")));
    clear->setIconSize(icon_size);
    clear->setToolTip(form_texts::Text(texts.GUI_LABEL_ClEAR_SHORTCUT));
    connect(clear, &QPushButton::clicked, editor, &QKeySequenceEdit::clear);
    grid_layout_->addWidget(clear, row, clear_column_);
    auto* twin = new QLabel;
    grid_layout_->addWidget(twin, row, twin_column_);
    // Room for the widest twin from the start: the fields keep their width while a key typed
    // makes a twin appear or go.
    if (row == 1) grid_layout_->setColumnMinimumWidth(twin_column_, WidestTwin(twin));
    // A sequence set or cleared tells at once; one typed once the editor ends it.
    connect(editor, &QKeySequenceEdit::keySequenceChanged, this, &ShortcutsDialog::ShowTwinKeys);
    connect(editor, &QKeySequenceEdit::editingFinished, this, &ShortcutsDialog::ShowTwinKeys);
    // Each call puts its second widget right after its first, so the chain has to be built in row
    // order, with previous carrying the last clear button on to the next row.
    QWidget::setTabOrder(previous, editor);
    QWidget::setTabOrder(editor, clear);
    previous = clear;
    ++row;
  }
  // These rows come after the actions' rows, beyond the range RowShortcuts reads, so they take no
  // part in the duplicate check.
  const std::pair<std::string, std::string> fixed_rows[] = {
      {texts.GUI_TIP_VERTICAL_ZOOM, "Ctrl+" + texts.GUI_SCROLL},
      {texts.GUI_TIP_HORIZONTAL_ZOOM, "Ctrl+Alt+" + texts.GUI_SCROLL},
  };
  for (const auto& fixed : fixed_rows) {
    grid_layout_->addWidget(new QLabel(form_texts::Text(fixed.first)), row, description_column_);
    grid_layout_->addWidget(new QLabel(form_texts::Text(fixed.second)), row, shortcut_column_);
    ++row;
  }

  QWidget::setTabOrder(previous, ui_->buttonBox);
  // Needed once by hand: the editors got their first sequences before their signals were
  // connected. It waits for the full grid because a twin depends on all the rows.
  ShowTwinKeys();
  // The fitted size comes first, so that a stored geometry overrides it and a failed restore still
  // leaves a usable size.
  adjustSize();
  restoreGeometry(preferences_->shortcuts_window_geometry);
}

ShortcutsDialog::~ShortcutsDialog() {
  // Taken while the window still exists, whether it was accepted, cancelled or closed.
  preferences_->shortcuts_window_geometry = saveGeometry();
  // Frees just the struct of pointers; the widgets are the dialog's children and go with it.
  delete ui_;
}

std::vector<QKeySequence> ShortcutsDialog::RowShortcuts() const {
  std::vector<QKeySequence> shortcuts;
  for (int row = 1; row <= int(actions_->size()); ++row) {
    QKeySequenceEdit* editor = EditorAt(grid_layout_, row, shortcut_column_);
    // A row without an editor still adds an empty sequence, which keeps index k matched to action
    // k.
    shortcuts.push_back(editor ? editor->keySequence() : QKeySequence());
  }
  return shortcuts;
}

void ShortcutsDialog::ShowTwinKeys() {
  const std::vector<QList<QKeySequence>> keys = KeysAnswered(RowShortcuts());
  for (size_t k = 0; k < keys.size(); ++k) {
    QLayoutItem* item = grid_layout_->itemAtPosition(int(k) + 1, twin_column_);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    if (!label) continue;
    // The twin a row answers besides its own key, gone as soon as another row takes it.
    label->setText(keys[k].size() > 1 ? TwinText(keys[k][1]) : QString());
  }
}

QString ShortcutsDialog::ActionsAnswering(const QKeySequence& key) const {
  const std::vector<QList<QKeySequence>> keys = KeysAnswered(RowShortcuts());
  QStringList names;
  for (size_t k = 0; k < keys.size(); ++k) {
    // A row's list can include a twin besides its own key, so this may match on either.
    if (keys[k].contains(key)) names << (*actions_)[k]->text().remove(QLatin1Char('&'));
  }
  return names.join(QStringLiteral(", "));
}

// Stops at the first sequence met twice and returns before QDialog::accept, so the dialog stays
// open with the edits intact. Rows left empty are skipped: any number of actions may go without a
// shortcut.
void ShortcutsDialog::accept() {
  std::set<QString> seen;
  const std::vector<QKeySequence> shortcuts = RowShortcuts();
  for (const QKeySequence& shortcut : shortcuts) {
    const QString text = shortcut.toString(QKeySequence::PortableText);
    if (text.isEmpty()) continue;
    // insert reports false in second when the text is already there, so two rows with Ctrl+S fail
    // at the lower one.
    if (!seen.insert(text).second) {
      // Which actions the key would reach, so that the user sees which rows to change.
      QMessageBox box;
      SetMessageBoxTitle(box);
      box.setText(form_texts::Text(strings_ ? strings_->DUPLICATE_SHORTCUT_KEYS : std::string()) + text +
                  QStringLiteral(" (") + ActionsAnswering(shortcut) + QLatin1Char(')'));
      box.exec();
      return;
    }
  }
  QDialog::accept();
}

// Both lists run in action order, which pairs sequence k with action k.
void ShortcutsDialog::ApplyShortcuts() {
  SetShortcutsOf(QList<QAction*>(actions_->begin(), actions_->end()), RowShortcuts());
}
