/*
 * Joins the name with its accidental text; only the sign of accidental counts, not its size.
 */
#include "model/pitch/PitchSpelling.h"

#include "model/pitch/AccidentalSymbols.h"

std::string PitchSpelling::Text() const {
  if (accidental > 0) return name + (symbols ? symbols->sharp : std::string("#"));
  if (accidental < 0) return name + (symbols ? symbols->flat : std::string("b"));
  return name;
}
