/*
 * Pins down the fixed tables and small lookups the program relies on: piano key pitches and
 * letters, General MIDI names, file kinds, accidental signs and application texts. Most tests
 * compare values directly, while the header test writes real files to a temporary folder and asks
 * for the kind of each. Tables are indexed from 0, so piano key 0 is the lowest A and key 87 the
 * highest C.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "model/pitch/AccidentalSymbols.h"
#include "model/tables/AppConstants.h"
#include "model/tables/FileTypes.h"
#include "model/tables/GeneralMidiNames.h"
#include "model/tables/PianoKeys.h"

TEST(PianoKeys, StoredFrequenciesAreExact) {
  // ASSERT rather than EXPECT: a shorter table must end the test here, before the fixed indexes
  // below read past its end.
  ASSERT_EQ(key_frequencies.size(), 88u);
  EXPECT_EQ(key_frequencies[0], 27.5);
  EXPECT_EQ(key_frequencies[48], 440.0);
  EXPECT_EQ(key_frequencies[87], 4186.0);
  // Entries that deliberately differ from plain five-digit rounding.
  EXPECT_EQ(key_frequencies[6], 38.89);
  // Equal temperament gives 440 * 2^(25/12) = 1864.655 for key 73, which rounds to 1864.7; the
  // table holds 1864.6, so recomputing it from the formula would fail here.
  EXPECT_EQ(key_frequencies[73], 1864.6);
  // Strictly rising, so a repeated or swapped entry fails too. It starts at 1 because each key is
  // compared with the one below.
  for (size_t k = 1; k < key_frequencies.size(); ++k)
    EXPECT_LT(key_frequencies[k - 1], key_frequencies[k]) << "key " << k;
}

// A black key bears the letter of the white key below it: index 1 is A sharp and reads "A", index
// 11 is G sharp and reads "G". C comes at 3 and every 12 keys after, so 39 = 3 + 36 and 87 = 3 +
// 84.
TEST(PianoKeys, LetterNamesRepeatEveryOctave) {
  EXPECT_EQ(key_letter_names[0], "A");
  EXPECT_EQ(key_letter_names[1], "A");
  EXPECT_EQ(key_letter_names[3], "C");
  EXPECT_EQ(key_letter_names[11], "G");
  EXPECT_EQ(key_letter_names[39], "C");  // middle C
  EXPECT_EQ(key_letter_names[87], "C");
}

TEST(GeneralMidi, HasAllProgramsInOrder) {
  const auto names = GeneralMidiInstrumentNames();
  ASSERT_EQ(names.size(), 128u);
  EXPECT_EQ(names[0], "Acoustic Grand Piano");
  EXPECT_EQ(names[40], "Violin");
  EXPECT_EQ(names[127], "Gunshot");
}

TEST(FileTypes, ExportTypeExtension) {
  // Codes outside 0 to 3, negative ones included, come out as "csv".
  const std::pair<int, const char*> cases[] = {{0, "xml"}, {1, "pdf"}, {2, "mid"}, {3, "pvxd"},
                                               {4, "csv"}, {7, "csv"}, {-1, "csv"}};
  for (const auto& [code, ext] : cases) EXPECT_EQ(ExportTypeExtension(code), ext) << code;
}

// Case is ignored and only the last ending counts: "take.pvxd.mid" is MIDI, "take.midi.wav" audio.
// No ending, or an empty name, also gives audio.
TEST(FileTypes, FileTypeFromNameLooksOnlyAtTheEnding) {
  const std::pair<const char*, InputFileType> cases[] = {
      {"/music/Song.MusicXML", INPUT_MUSICXML},
      {"score.XmL", INPUT_MUSICXML},
      {"take.pvxd.mid", INPUT_MIDI},
      {"TAKE.MID", INPUT_MIDI},
      {"take.Midi", INPUT_MIDI},
      {"take.xml.pvxd", INPUT_PVXD},
      {"Take.PvXd", INPUT_PVXD},
      {"take.midi.wav", INPUT_AUDIO},
      {"/music/no_extension", INPUT_AUDIO},
      {"", INPUT_AUDIO},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(FileTypeFromName(name), type) << name;
}

// A Standard MIDI File is MIDI under any name that would send it to the audio decoders;
// a name that says project or score keeps its kind, and an unreadable file its name's.
TEST(FileTypes, FileTypeOfFileKnowsMidiByItsHeader) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    // Bytes with embedded zeros need an explicit length, or QByteArray stops at the first zero.
    // The archive rows build a ZIP local header: 4 signature bytes and 22 of filler reach offset
    // 26, where the name length stands (0x16 = 22 for "META-INF/container.xml"), then the extra
    // length and the name.
    QByteArray bytes;
    InputFileType type;
  } cases[] = {
      {"tune.mp3", QByteArray("MThd\0\0\0\6", 8), INPUT_MIDI},
      {"tune.MPC", QByteArray("MThd\0\0\0\6", 8), INPUT_MIDI},
      {"tune", QByteArray("MThd"), INPUT_MIDI},
      {"tune.mid", QByteArray("RIFF"), INPUT_MIDI},
      {"song.wav", QByteArray("RIFF\0\0\0\0WAVE"), INPUT_AUDIO},
      {"short.wav", QByteArray("MTh"), INPUT_AUDIO},
      {"take.pvxd", QByteArray("MThd"), INPUT_PVXD},
      {"score.xml", QByteArray("MThd"), INPUT_MUSICXML},
      // A score by its content, plain or compressed; other XML and other archives stay audio.
      {"score.mp3", QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise>\n"
                               "<score-partwise version=\"4.0\">"), INPUT_MUSICXML},
      {"timewise", QByteArray("  <?xml version=\"1.0\"?><score-timewise>"), INPUT_MUSICXML},
      {"score.wav", QByteArray("PK\x03\x04", 4) + QByteArray(22, '\0') +
                        QByteArray("\x16\0\0\0META-INF/container.xml", 26), INPUT_MUSICXML},
      {"feed.mp3", QByteArray("<?xml version=\"1.0\"?><rss/>"), INPUT_AUDIO},
      {"photos.wav", QByteArray("PK\x03\x04", 4) + QByteArray(22, '\0') +
                         QByteArray("\x06\0\0\0a.jpeg", 10), INPUT_AUDIO},
  };
  for (const auto& c : cases) {
    QFile file(dir.filePath(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    // Closing flushes the buffered bytes, so the check that reopens the file by name sees them.
    file.close();
    EXPECT_EQ(FileTypeOfFile(file.fileName()), c.type) << c.name;
  }
  EXPECT_EQ(FileTypeOfFile(dir.filePath("missing.mp3")), INPUT_AUDIO);
  // A named pipe is never opened: that would wait for a writer that never comes.
  const QString pipe = dir.filePath("pipe.mp3");
  ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(FileTypeOfFile(pipe), INPUT_AUDIO);
}

TEST(AccidentalSymbols, EachSymbolFallsBackOnItsOwn) {
  const std::string flat_sign = "\u266D";
  const std::string sharp_sign = "\u266F";
  // The predicate says which characters can be shown. Accepting the sharp alone shows that one
  // missing sign doesn't drag the other down to plain text.
  const AccidentalSymbols only_sharp([](QChar c) { return c.unicode() == 0x266F; });
  EXPECT_EQ(only_sharp.flat, "b");
  EXPECT_EQ(only_sharp.sharp, sharp_sign);
  const AccidentalSymbols none([](QChar) { return false; });
  EXPECT_EQ(none.flat, "b");
  EXPECT_EQ(none.sharp, "#");
  const AccidentalSymbols both([](QChar) { return true; });
  EXPECT_EQ(both.flat, flat_sign);
  EXPECT_EQ(both.sharp, sharp_sign);
}

TEST(AccidentalSymbols, FontAndDefaultGiveOneOfTheTwoForms) {
  // Which form comes out depends on the fonts of the machine, so either is accepted.
  for (const AccidentalSymbols& symbols : {AccidentalSymbols(), AccidentalSymbols(QFont())}) {
    EXPECT_TRUE(symbols.flat == "b" || symbols.flat == "\u266D");
    EXPECT_TRUE(symbols.sharp == "#" || symbols.sharp == "\u266F");
  }
}

TEST(AppConstants, Texts) {
  EXPECT_EQ(application_name, "Partivox");
  EXPECT_EQ(xml_indent, "  ");
  // The documentation address is joined on with no separator, so the slash must be here.
  EXPECT_TRUE(website_url.endsWith('/'));
  EXPECT_EQ(documentation_url, website_url + "documentation");
}
