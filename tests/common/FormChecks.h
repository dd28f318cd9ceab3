#pragma once
// Helpers for the form tests: a one-line picture of a layout tree (classes, object names,
// nesting, spacers) to compare with what a form must build, and a table check of properties.
#include <QAbstractButton>
#include <QLayout>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <string>
#include <vector>

namespace form_checks {

// "QVBoxLayout verticalLayout[QLabel a, QGroupBox g{QVBoxLayout l[...]}, <spacer 20x40 Min/Exp>]".
// Spacers show their size hint and policies (Fix, Min, Max, Pref, Exp, MinExp, Ign).
std::string LayoutTree(const QLayout* layout);

// One expected property: the object by name ("" for the host), the property, the value.
struct Expected {
  const char* object;
  const char* property;
  QVariant value;
};

// Adds a test failure naming the object and property for every mismatch or missing object.
void ExpectProperties(QWidget* host, const std::vector<Expected>& expected);

// Object names (button texts for unnamed buttons) of the widgets that Tab visits, in order.
std::string FocusChain(QWidget* host);

// A left click near the button's left edge, on its indicator or text: a radio button or check
// box is often wider than what it draws, and its middle may be no part of it.
void Click(QAbstractButton* button);

// A size policy value as setupUi gives it (both stretch factors as named).
QSizePolicy Policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical, int hstretch = 0,
                   int vstretch = 0);

}  // namespace form_checks
