#pragma once
// Qt's INI reader parses a whole section at the first read and throws std::bad_alloc on a
// stored value whose length field is absurd (a list of 0x7fffffff entries), so one damaged
// line would end every start. These helpers find such lines and read around them.
#include <QString>
#include <QStringList>

// True when every key of the file at path can be read (a missing file reads as empty).
bool SettingsFileReadable(const QString& path);

// Writes to copy_path the file at path without its unreadable lines, each tested on its
// own, and returns the keys of the lines it left out.
QStringList WriteReadableSettingsCopy(const QString& path, const QString& copy_path);

// Makes copy_path a copy of the file at path that Qt's reader can read whole: the file as it
// is, or without its unreadable lines; nothing when it is missing, empty when it is no
// regular file. False when a file that is there could not be copied.
bool CopyReadableSettings(const QString& path, const QString& copy_path);
