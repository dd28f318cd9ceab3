#pragma once
// Where each input of a bulk batch writes its one output: the folder, the input's base name
// (up to its first ".") and the format's extension. Inputs whose names would meet (song.mp3
// and song.flac, or the same name from two folders) get " (2)", " (3)" ... before the
// extension, in list order, so no output of the batch overwrites another. Files already in the
// folder are replaced, as the dialog warns. Any thread.
#include <QString>
#include <QStringList>

QStringList BulkOutputPaths(const QStringList& inputs, const QString& folder, int format);
