#pragma once
// Text and path helpers shared by the window, the dialogs and the pipeline. They keep no
// state and may be called from any thread.
#include <QString>
#include <QStringList>

// a followed by b.
QString JoinText(const QString& a, const QString& b);

// The path with the text after the last "." of its file name replaced by suffix (given
// without the dot); a file name without a dot gets the suffix appended directly.
QString ReplaceSuffix(const QString& path, const QString& suffix);

// The absolute path within folder of the input's base name (up to its first ".") followed by
// "." and extension.
QString OutputPathInFolder(const QString& input_path, const QString& folder,
                           const QString& extension);

// True when the path's last part names a folder rather than a file: "newdir/", "newdir/.",
// "..". A writer would make the folder and then find no file to write.
bool NamesAFolder(const QString& path);

// Creates the folder of every path, with its missing parents. Failures are left to the
// writer that opens the file next, which reports them with the path.
void MakeParentFolders(const QStringList& paths);

// The song title made from a file's base name: "_" becomes a blank and every blank-separated
// word of two or more characters starts upper case; runs of blanks survive.
QString TitleFromFileName(const QString& name);

// The non-empty lines of text; CR, LF and CR LF all end a line.
QStringList SplitLines(const QString& text);

// The whole file decoded as UTF-8, or the empty text (with one line on standard output
// naming the path and the error) when it cannot be opened.
QString ReadTextFile(const QString& path);
