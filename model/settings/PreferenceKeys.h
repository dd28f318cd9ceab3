#pragma once
#include <functional>
#include <vector>

#include <QVariant>

struct Preferences;

// One key of "Preferences.ini" bound to its member: get gives the value to write, set stores
// a read value converted to the member's type (a text that does not convert gives 0, false or
// empty, never the default).
struct PreferenceKey {
  const char* key;
  std::function<QVariant(const Preferences&)> get;
  std::function<void(Preferences&, const QVariant&)> set;
};

// Every written key in file order, from default_song_folder to show_advanced_save_options.
// The first kViewerAndFolderKeyCount (the three folders, the outside program and the two
// viewer flags) are read by Preferences::Load with rules of their own.
const std::vector<PreferenceKey>& PreferenceKeyTable();
constexpr size_t kViewerAndFolderKeyCount = 6;

// Registers the "QList<int>" stream operators the INI form needs for string_keys, and its
// equality so that values of string_keys compare as lists.
void RegisterPreferenceTypes();
