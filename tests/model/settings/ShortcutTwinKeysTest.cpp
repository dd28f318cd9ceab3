// Return and the number pad's Enter are one key to a user: an action bound to one answers the
// other too, but only while no other action holds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QKeySequence>
#include <QStringList>

#include "model/settings/ShortcutKeys.h"

namespace {

// The keys each shortcut answers, each as "A; B" in portable text.
std::vector<std::string> Answered(const QStringList& shortcuts) {
  std::vector<QKeySequence> sequences;
  for (const QString& text : shortcuts) sequences.push_back(QKeySequence::fromString(text, QKeySequence::PortableText));
  std::vector<std::string> answered;
  for (const QList<QKeySequence>& keys : KeysAnswered(sequences))
    answered.push_back(QKeySequence::listToString(keys, QKeySequence::PortableText).toStdString());
  return answered;
}

}  // namespace

TEST(ShortcutTwinKeys, ATwinGoesOnlyWhereNoOtherActionHoldsIt) {
  const struct {
    const char* name;
    QStringList shortcuts;
    std::vector<std::string> answered;
  } cases[] = {
      {"the defaults: the tap answers both", {"Return", "2", ""}, {"Return; Enter", "2", ""}},
      {"Enter bound alone answers Return too", {"Enter", "Q"}, {"Enter; Return", "Q"}},
      {"Enter bound to another action is that action's", {"Return", "Enter"}, {"Return", "Enter"}},
      {"the other way round", {"Enter", "Return"}, {"Enter", "Return"}},
      {"two actions on Return: neither takes Enter", {"Return", "Return", "2"}, {"Return", "Return", "2"}},
      {"a twin is for a bare key only", {"Ctrl+Return", "Num+Enter", "Shift+Enter"},
       {"Ctrl+Return", "Num+Enter", "Shift+Enter"}},
      {"Ctrl+Enter elsewhere leaves the bare twin free", {"Return", "Ctrl+Enter"}, {"Return; Enter", "Ctrl+Enter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Answered(c.shortcuts), c.answered);
  }
}
