// The dialog_gallery dev tool: one PNG per form, with the English file and with an empty
// table, and a clear failure for a language file it cannot use.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/TimeScale.h"

namespace {

// Names looked up in the output folder after a gallery run. A picture missing from this list is
// never checked, so a new form needs its file name added here.
const QStringList kPictures = {"open_dialog.png",        "bulk_process_dialog.png",
                               "note_menu.png",          "note_menu_scaled.png",
                               "preferences_dialog.png",
                               "feedback_dialog.png",    "about_dialog.png",
                               "shortcuts_dialog.png",   "shortcuts_dialog_end.png",
                               "string_key_tuning_widget.png",
                               "main_window_form.png",   "main_window_form_measures.png",
                               "save_as_dialog_project.png", "export_dialog_musicxml.png",
                               "export_dialog_pdf_guitar_tablature.png", "export_dialog_pdf_closed.png",
                               "export_dialog_midi.png", "export_dialog_csv.png",
                               "sheet_music_settings_dialog.png",
                               "open_dialog_long_path.png", "open_dialog_spectrogram_section.png",
                               "open_dialog_project.png", "bulk_process_dialog_project.png",
                               "preferences_dialog_working.png",
                               "about_dialog_working.png", "feedback_dialog_typed.png",
                               "feedback_dialog_full.png", "updater_window.png"};

// Gives the tool's exit code, or -1 if it could not start, ran past the scaled minute or crashed,
// so none of these passes for an expected 0, 1 or 2. After a timeout or failed start the two
// output strings stay untouched.
int RunGallery(const QStringList& args, QString* error_output = nullptr, QString* output = nullptr) {
  QProcess gallery;
  // The child gets exactly this environment, so it starts from a copy of the current one and
  // changes only the platform, which lets the tool draw without a display.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  gallery.setProcessEnvironment(env);
  gallery.start(QStringLiteral(PX_BINARY_DIR "/bin/dialog_gallery"), args);
  if (!gallery.waitForFinished(testtime::Ms(60000))) return -1;
  if (error_output) *error_output = QString::fromLocal8Bit(gallery.readAllStandardError());
  if (output) *output = QString::fromLocal8Bit(gallery.readAllStandardOutput());
  // An exit code means something only after a normal exit.
  return gallery.exitStatus() == QProcess::NormalExit ? gallery.exitCode() : -1;
}

// A failed open ends only this helper: the test is marked as failed but its caller runs on. The
// file is closed on return, so the bytes are on disk before the tool is started to read them.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(DialogGallery, WritesEveryFormWithEnglishAndWithAnEmptyTable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString empty_language = dir.filePath(QStringLiteral("Empty.json"));
  WriteFile(empty_language, "{}");
  // The first round passes no language option and writes to "english"; the second names the empty
  // table and writes to "empty". Separate folders keep both sets for the width comparison below.
  for (const QStringList& extra : {QStringList(), QStringList({"--language", empty_language})}) {
    const QString out = dir.filePath(extra.isEmpty() ? QStringLiteral("english") : QStringLiteral("empty"));
    ASSERT_EQ(RunGallery(QStringList({out}) + extra), 0);
    for (const QString& name : kPictures) {
      // A missing file and an undecodable one both load as a null image, so one check covers both.
      const QImage image(QDir(out).filePath(name));
      ASSERT_FALSE(image.isNull()) << name.toStdString();
      EXPECT_GE(image.width(), 80) << name.toStdString();
      EXPECT_GE(image.height(), 100) << name.toStdString();
    }
  }
  // The English texts are wider than none at all.
  const QImage english(dir.filePath(QStringLiteral("english/preferences_dialog.png")));
  const QImage empty(dir.filePath(QStringLiteral("empty/preferences_dialog.png")));
  // Strictly wider: if the tool ignored --language, both pictures would have the same width and
  // this would fail.
  EXPECT_GT(english.width(), empty.width());
}

TEST(DialogGallery, RefusesWhatItCannotUse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString broken = dir.filePath(QStringLiteral("Broken.json"));
  // Cut off after the key, so the file can be read but not parsed.
  WriteFile(broken, "{\"LANGUAGE\": ");
  struct Case {
    QStringList args;
    int exit_code;
    const char* says;
    bool on_standard_output;  // the usage asked for; everything else is an error
  };
  const QString out = dir.filePath(QStringLiteral("out"));
  for (const Case& c : {Case{{}, 0, "usage", true},
                        Case{{out, "--help"}, 0, "usage", true},
                        Case{{out, "--language"}, 2, "usage", false},
                        Case{{out, "--language", dir.filePath(QStringLiteral("missing.json"))}, 1, "cannot read", false},
                        Case{{out, "--language", broken}, 1, "not a JSON object", false}}) {
    QString errors, output;
    EXPECT_EQ(RunGallery(c.args, &errors, &output), c.exit_code) << c.args.join(' ').toStdString();
    // Only the asked-for usage is looked for on standard output; a lone "--language" exits with 2
    // and must print its usage on the error stream.
    const QString& said = c.on_standard_output ? output : errors;
    EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
  }
  // Checked after all the cases: neither a request for help nor a refused language file may leave
  // an output folder behind.
  EXPECT_FALSE(QDir(out).exists());
}
