/*
 * Builds the tables of note values, converting each length in quarters to whole divisions as the
 * type is constructed.
 */
#include "formats/sheet/NoteType.h"

NoteType::NoteType(QString type, double quarters, bool dotted, double divisions, bool triplet)
    : type(std::move(type)),
      quarters(quarters),
      duration(int32_t(quarters * divisions + 0.5)),
      dotted(dotted),
      triplet(triplet) {}

std::vector<NoteType> MakeNoteTypes(int divisions) {
  const double d = divisions;
  std::vector<NoteType> types;
  types.emplace_back(QStringLiteral("whole"), 4.0, false, d);
  // Below the whole note every type comes dotted first, then plain.
  const char* names[] = {"half", "quarter", "eighth", "16th", "32nd", "64th", "128th", "256th"};
  double quarters = 2.0;
  for (const char* name : names) {
    // The dotted half lasts 3 quarters, between the whole's 4 and the plain half's 2, so this
    // order keeps the list falling in length.
    types.emplace_back(QString::fromLatin1(name), quarters * 1.5, true, d);
    types.emplace_back(QString::fromLatin1(name), quarters, false, d);
    quarters /= 2.0;
  }
  return types;
}

std::vector<NoteType> MakeTripletNoteTypes(int divisions) {
  const double d = divisions;
  // At 24 divisions these last 8 and 16; at 16 they round to 5 and 11.
  return {NoteType(QStringLiteral("eighth"), 1.0 / 3.0, false, d, true),
          NoteType(QStringLiteral("quarter"), 2.0 / 3.0, false, d, true)};
}
