/*
 * Builds the rows of the instrument list by hand, one brace list per row. Names are copied from
 * the language table passed in; the numbers are fixed here. The lists fill the struct's fields by
 * position, so a reordered field of the same type would still compile and silently shift the
 * values. The dialog inserts the rows in this order.
 */
#include "dialogs/saveas/InstrumentPresets.h"

// The key range is in written pitch, while the string keys are open sounding keys. For the guitar,
// the lowest string 19 plus a 12-key octave shift gives 31, and the top string 43 + 19 frets + 12
// gives 74.
std::vector<InstrumentPreset> BuildInstrumentPresets(const partivox_strings::Strings& t) {
  // The custom row uses this empty list too although it allows tablature, so an empty list does
  // not mean that tablature is ruled out.
  const std::vector<int32_t> none;
  // The lowest string is the third, 39, not the last, so code must not take these lists as sorted.
  // Both ukulele rows share the tuning and differ in frets and highest key.
  const std::vector<int32_t> ukulele{48, 43, 39, 46};  // A4 E4 C4 G4: re-entrant tuning
  // name, program, keys, treble, bass, octave and semitone shift, tablature, strings, frets
  return {
      {t.INSTRUMENT_PIANO, 1, 0, 87, true, true, 0, 0, false, none, 0},
      {t.INSTRUMENT_GUITAR, 25, 31, 74, true, false, 1, 0, true, {43, 38, 34, 29, 24, 19}, 19},
      {t.INSTRUMENT_BASS_GUITAR, 33, 19, 58, false, true, 1, 0, true, {22, 17, 12, 7}, 24},
      {t.INSTRUMENT_RECORDER_SOPRANO, 75, 51, 77, true, false, -1, 0, false, none, 0},
      {t.INSTRUMENT_VIOLIN, 41, 34, 84, true, false, 0, 0, false, none, 0},
      {t.INSTRUMENT_CELLO, 43, 15, 63, false, true, 0, 0, false, none, 0},
      {t.INSTRUMENT_DOUBLE_BASS, 44, 15, 51, false, true, 1, 0, false, none, 0},
      {t.INSTRUMENT_HARP, 47, 3, 82, true, true, 0, 0, false, none, 0},
      {t.INSTRUMENT_SOPRANO_SAX, 65, 37, 68, true, false, 0, 2, false, none, 0},
      {t.INSTRUMENT_ALTO_SAX, 66, 37, 68, true, false, 0, 9, false, none, 0},
      {t.INSTRUMENT_TENOR_SAX, 67, 37, 68, true, false, 1, 2, false, none, 0},
      {t.INSTRUMENT_BARI_SAX, 68, 37, 68, true, false, 1, 9, false, none, 0},
      {t.INSTRUMENT_FLUTE, 74, 39, 75, true, false, 0, 0, false, none, 0},
      {t.INSTRUMENT_ALTO_FLUTE, 74, 39, 75, true, false, 0, 5, false, none, 0},
      {t.INSTRUMENT_PICCOLO, 73, 41, 75, true, false, -1, 0, false, none, 0},
      {t.INSTRUMENT_B_FLAT_CLARINET, 72, 31, 74, true, false, 0, 2, false, none, 0},
      {t.INSTRUMENT_A_CLARINET, 72, 31, 74, true, false, 0, 3, false, none, 0},
      {t.INSTRUMENT_ALTO_CLARINET, 72, 30, 70, true, false, 0, 9, false, none, 0},
      {t.INSTRUMENT_BASS_CLARINET, 72, 30, 70, true, false, 1, 2, false, none, 0},
      {t.INSTRUMENT_OBOE, 69, 30, 70, true, false, 0, 0, false, none, 0},
      {t.INSTRUMENT_OBOE_DAMORE, 69, 30, 67, true, false, 0, 3, false, none, 0},
      {t.INSTRUMENT_ENGLISH_HORN, 70, 38, 68, true, false, 0, 7, false, none, 0},
      {t.INSTRUMENT_BASSOON, 71, 13, 54, false, true, 0, 0, false, none, 0},
      {t.INSTRUMENT_TRUMPET, 57, 33, 70, true, false, 0, 2, false, none, 0},
      {t.INSTRUMENT_FRENCH_HORN, 61, 27, 70, true, false, 0, 7, false, none, 0},
      {t.INSTRUMENT_TENOR_TROMBONE, 58, 19, 52, false, true, 0, 0, false, none, 0},
      {t.INSTRUMENT_SOPRANO_UKULELE, 25, 39, 60, true, false, 0, 0, true, ukulele, 15},
      {t.INSTRUMENT_CONCERT_UKULELE, 25, 39, 63, true, false, 0, 0, true, ukulele, 18},
      // The user's own settings: only its tablature choice is applied.
      {t.CUSTOM, 1, 37, 72, true, true, 0, 0, true, none, 0},
  };
}
