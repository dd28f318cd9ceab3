/*
 * Turns a live form into text that a test can compare, checks its properties against a table, and
 * lists or clicks its widgets. The picture comes from mutual recursion: a layout joins its items,
 * an item is a nested layout, a spacer or a widget, and a widget goes down into its own layout
 * only where it is a container. No state is kept between calls.
 */
#include "common/FormChecks.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTest>
#include <gtest/gtest.h>

namespace form_checks {
namespace {

QString PolicyName(QSizePolicy::Policy p) {
  switch (p) {
    case QSizePolicy::Fixed: return QStringLiteral("Fix");
    case QSizePolicy::Minimum: return QStringLiteral("Min");
    case QSizePolicy::Maximum: return QStringLiteral("Max");
    case QSizePolicy::Preferred: return QStringLiteral("Pref");
    case QSizePolicy::Expanding: return QStringLiteral("Exp");
    case QSizePolicy::MinimumExpanding: return QStringLiteral("MinExp");
    case QSizePolicy::Ignored: return QStringLiteral("Ign");
  }
  return QStringLiteral("?");
}

// An unnamed object leaves the space at the end, so a layout without a name reads "QHBoxLayout
// [...]".
QString Describe(QObject* object) {
  return QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName();
}

QString Tree(const QLayout* layout);
QString WidgetTree(QWidget* widget);

QString ItemTree(QLayoutItem* item) {
  if (QLayout* nested = item->layout()) return Tree(nested);
  if (QSpacerItem* spacer = item->spacerItem()) {
    const QSize hint = spacer->sizeHint();
    const QSizePolicy policy = spacer->sizePolicy();
    return QStringLiteral("<spacer %1x%2 %3/%4>")
        .arg(hint.width())
        .arg(hint.height())
        .arg(PolicyName(policy.horizontalPolicy()), PolicyName(policy.verticalPolicy()));
  }
  return WidgetTree(item->widget());
}

// Containers that a form fills show what they hold; a composite widget such as a button box
// keeps its own inner layout to itself.
QString WidgetTree(QWidget* widget) {
  QString text = Describe(widget);
  // Compared by identity, so that a QLabel, though it derives from QFrame, is not opened. A scroll
  // area keeps its content in widget() rather than in a layout, and so has a branch of its own.
  const QMetaObject* meta = widget->metaObject();
  if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
    if (scroll->widget()) text += QLatin1Char('{') + WidgetTree(scroll->widget()) + QLatin1Char('}');
  } else if (widget->layout() && (qobject_cast<QGroupBox*>(widget) || meta == &QFrame::staticMetaObject ||
                                  meta == &QWidget::staticMetaObject)) {
    text += QLatin1Char('{') + Tree(widget->layout()) + QLatin1Char('}');
  }
  return text;
}

QString Tree(const QLayout* layout) {
  QStringList items;
  for (int i = 0; i < layout->count(); ++i) items << ItemTree(layout->itemAt(i));
  return Describe(const_cast<QLayout*>(layout)) + QLatin1Char('[') + items.join(QStringLiteral(", ")) +
         QLatin1Char(']');
}

}  // namespace

std::string LayoutTree(const QLayout* layout) { return Tree(layout).toStdString(); }

void ExpectProperties(QWidget* host, const std::vector<Expected>& expected) {
  for (const Expected& e : expected) {
    // findChild searches at every depth. A name not found fails its own row only: the rows after
    // it are still checked.
    QObject* object = *e.object ? host->findChild<QObject*>(QString::fromLatin1(e.object)) : host;
    if (!object) {
      ADD_FAILURE() << "no object named " << e.object;
      continue;
    }
    const QVariant actual = object->property(e.property);
    const QString where = QStringLiteral("%1.%2").arg(QString::fromLatin1(*e.object ? e.object : "host"),
                                                      QString::fromLatin1(e.property));
    // The expected value's type picks the comparison: against a string the property is turned to
    // text first, so an int 5 matches "5".
    if (!actual.isValid()) {
      ADD_FAILURE() << where.toStdString() << " does not exist";
    } else if (e.value.userType() == QMetaType::QSizePolicy) {
      EXPECT_EQ(actual.value<QSizePolicy>(), e.value.value<QSizePolicy>()) << where.toStdString();
    } else if (e.value.userType() == QMetaType::QString) {
      EXPECT_EQ(actual.toString(), e.value.toString()) << where.toStdString();
    } else {
      EXPECT_EQ(actual, e.value) << where.toStdString() << ": " << actual.toString().toStdString()
                                 << " vs " << e.value.toString().toStdString();
    }
  }
}

std::string FocusChain(QWidget* host) {
  QStringList names;
  // The chain is a ring, so the walk ends on coming back to the host.
  for (QWidget* w = host->nextInFocusChain(); w && w != host; w = w->nextInFocusChain()) {
    // A spin box's inner editor, which would list the box a second time.
    if (w->objectName() == QLatin1String("qt_spinbox_lineedit")) continue;
    // Visible to the host means not hidden below it, so the host itself need not be on screen.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(host)) {
      names << (w->objectName().isEmpty() ? w->property("text").toString().remove(QLatin1Char('&'))
                                          : w->objectName());
    }
  }
  return names.join(QStringLiteral(", ")).toStdString();
}

void Click(QAbstractButton* button) {
  // A width of 200 gives x = 8, one of 10 gives x = 5, so the point stays inside a narrow button.
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(qMin(8, button->width() / 2), button->height() / 2));
}

QSizePolicy Policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical, int hstretch, int vstretch) {
  QSizePolicy policy(horizontal, vertical);
  policy.setHorizontalStretch(hstretch);
  policy.setVerticalStretch(vstretch);
  return policy;
}

}  // namespace form_checks
