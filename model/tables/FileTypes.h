#pragma once
// Integer codes of output formats and input file kinds, shared by the dialogs, the job's
// output paths and the writers. Pure functions; callable from any thread.
#include <QString>
#include <cstdint>

// What an output file holds; the codes are stored in preferences and job settings.
enum ExportFormat : int32_t {
  EXPORT_MUSICXML = 0,
  EXPORT_PDF = 1,
  EXPORT_MIDI = 2,
  EXPORT_PVXD = 3,
  EXPORT_CSV = 4,
};

// What an input file holds, told from its name (FileTypeFromName) or from its name and its
// first bytes (FileTypeOfFile).
enum InputFileType : int32_t {
  INPUT_AUDIO = 0,
  INPUT_PVXD = 1,
  INPUT_MIDI = 2,
  INPUT_MUSICXML = 3,
};

// File-name extension (no dot) of an export format; any unknown code gives "csv".
QString ExportTypeExtension(int format);

// The export format a file name's extension stands for (any letter case): xml and musicxml,
// pdf, mid and midi, pvxd, csv; -1 for any other name.
int ExportTypeOfName(const QString& path);

// The input kind from the lower-cased ending of a path; anything unrecognised is audio.
InputFileType FileTypeFromName(const QString& path);
// As FileTypeFromName, except that a file whose name says audio but whose bytes begin with a
// Standard MIDI File's header ("MThd") is MIDI: whatever its name, it takes the MIDI road
// and its limits, never the platform decoder; and one that opens as a MusicXML score (XML
// whose root is a score, or a compressed .mxl archive) is MusicXML. Reads the first
// kilobytes of a regular file only; any other file, or one that cannot be read, keeps the
// kind of its name.
InputFileType FileTypeOfFile(const QString& path);
