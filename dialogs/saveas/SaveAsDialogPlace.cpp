// Where the dialog sits on the screen: it opens where every format of its list fits below and
// right of one top-left corner, so a change of format leaves every row above the options
// where it was; growing past the screen (advanced options, many strings) moves it back in.
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <map>

#include "dialogs/saveas/SaveAsDialog.h"

QSize SaveAsDialog::sizeHint() const {
  QSize hint = QDialog::sizeHint();
  hint.setWidth(std::max(hint.width(), widest_format_width_));
  return hint;
}

QSize SaveAsDialog::OptionsSizeOf(int format) const {
  // The dialog's column as its layout stacks it, with this format's groups in place of the
  // shown ones; nothing is shown or hidden for it, so no widget is laid out in passing.
  const auto groups = GroupsShownFor(format);
  const std::map<const QWidget*, bool> shown_for_format(groups.begin(), groups.end());
  const QVBoxLayout* column = ui_->verticalLayout;
  int width = 0, height = 0, rows = 0;
  for (int i = 0; i < column->count(); ++i) {
    QLayoutItem* item = column->itemAt(i);
    const QWidget* widget = item->widget();
    QSize hint;
    if (widget) {
      const auto found = shown_for_format.find(widget);
      if (found != shown_for_format.end() ? !found->second : widget->isHidden()) continue;
      hint = widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
    } else {
      if (item->isEmpty()) continue;
      hint = item->sizeHint();
    }
    width = std::max(width, hint.width());
    height += hint.height();
    ++rows;
  }
  return {width, height + std::max(rows - 1, 0) * column->spacing()};
}

QSize SaveAsDialog::LargestFormatSize() const {
  const QSize shown = OptionsSizeOf(FormatIndex());
  const QMargins margins = layout()->contentsMargins();
  QSize largest = size();
  for (int i = 0; i < ui_->format_combobox->count(); ++i) {
    const QSize other = OptionsSizeOf(FormatOfItem(i));
    largest = largest.expandedTo(
        {other.width() + margins.left() + margins.right(), size().height() + other.height() - shown.height()});
  }
  return largest;
}

void SaveAsDialog::showEvent(QShowEvent* event) {
  // Placed by Qt, centred at the shown format's size; a place given by the caller stays.
  const bool placed_by_qt = !event->spontaneous() && !testAttribute(Qt::WA_Moved);
  QDialog::showEvent(event);
  if (!placed_by_qt) return;
  const QSize largest = LargestFormatSize();
  const QPoint centre = geometry().center();
  widest_format_width_ = largest.width();
  if (width() < largest.width()) resize(largest.width(), height());
  const QScreen* shown_on = screen();
  if (!shown_on) return;
  const QRect area = shown_on->availableGeometry();
  const QSize frame = largest + (frameGeometry().size() - size());
  // Where the largest format would sit centred; taller or wider than the area, the top and
  // left edges (title bar, file name) stay in reach.
  QPoint corner(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2);
  corner.setX(std::max(std::min(corner.x(), area.right() + 1 - frame.width()), area.left()));
  corner.setY(std::max(std::min(corner.y(), area.bottom() + 1 - frame.height()), area.top()));
  move(corner);
  // As after Qt's own placing: not a place the caller chose.
  setAttribute(Qt::WA_Moved, false);
}

void SaveAsDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!isVisible()) return;
  const QScreen* shown_on = screen();
  if (!shown_on) return;
  const QRect area = shown_on->availableGeometry();
  const QRect frame = frameGeometry();
  QPoint corner = frame.topLeft();
  if (frame.bottom() > area.bottom()) corner.setY(area.bottom() - frame.height() + 1);
  if (frame.right() > area.right()) corner.setX(area.right() - frame.width() + 1);
  // Taller or wider than the area: the top and left edges (title bar, format row) win.
  corner.setY(std::max(corner.y(), area.top()));
  corner.setX(std::max(corner.x(), area.left()));
  if (corner != frame.topLeft()) move(corner);
}
