#include "model/PitchSpelling.h"

#include "model/AccidentalSymbols.h"

std::string PitchSpelling::Text() const {
  // Only the sign counts: "C" with 2 gives "C#" when symbols is null.
  if (accidental > 0) return name + (symbols ? symbols->sharp : std::string("#"));
  if (accidental < 0) return name + (symbols ? symbols->flat : std::string("b"));
  return name;
}
