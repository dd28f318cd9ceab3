// An export from the real window through the real dialog, as a musician makes one: Ctrl+E,
// a name typed, OK. The file written holds what its extension says, and the log names that
// format: a name ending in another format's extension first selects that format and shows its
// options, and the next OK writes it; any other name gets the chosen format's extension.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/outputs/SpectrogramCsv.h"
#include "common/PipeReader.h"
#include "common/TimeScale.h"
#include "desktop/FileDialogsWiring.h"
#include "engine/audio/OggVorbisEncode.h"
#include "dialogs/driving/ModalDriver.h"
#include "dialogs/forms/Forms.h"
#include "dialogs/saveas/SaveAsDialog.h"
#include "model/tables/FileTypes.h"
#include "window/EditableJobFixture.h"
#include "window/StandInPdfPage.h"

namespace {

// What the export dialog showed after the first OK.
struct FirstOk {
  bool stayed_open = false;
  int format = -1;
  bool sheet_options = false;
  bool midi_options = false;
  QString name;
};

class ExportByName : public EditableJobFixture {
 protected:
  MainWindow& MakeWiredWindow() {
    manager_->SetPdfRenderer(StandInPdfPage);
    MainWindow& w = MakeTextedWindow();
    w.file_dialogs_ = FileDialogsFor(&w, manager_.get());
    return w;
  }

  // Ctrl+E (or the keys given) on the window; in the dialog the name typed over the offered
  // one, then OK, and once more OK if the dialog is still open.
  FirstOk ExportTyping(MainWindow& w, const QString& name, Qt::Key key = Qt::Key_E,
                       Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    FirstOk seen;
    bool dialog_came = false;
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      auto* dialog = qobject_cast<SaveAsDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      dialog_came = true;
      const Ui_SaveAsDialog& f = dialog->Form();
      QLineEdit* field = f.filename_lineedit;
      QTest::mouseClick(field, Qt::LeftButton);
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, name);
      QPushButton* ok = f.buttonBox->button(QDialogButtonBox::Ok);
      modal::Click(ok);
      if (!dialog->isVisible()) return;
      seen.stayed_open = true;
      seen.format = dialog->FormatIndex();
      seen.sheet_options = f.options_groupbox->isVisible();
      seen.midi_options = f.midi_options_box->isVisible();
      seen.name = field->text();
      modal::Click(ok);
      // A dialog that would not close ends here, so the test fails instead of waiting.
      if (dialog->isVisible()) dialog->reject();
    });
    timer->start();
    QTest::keyClick(w.windowHandle(), key, modifiers);
    QApplication::processEvents();
    EXPECT_TRUE(dialog_came) << "the keys showed no save dialog: " << LogTexts().join(QLatin1Char('\n')).toStdString();
    if (!dialog_came) {
      timer->stop();
      timer->deleteLater();
    }
    return seen;
  }

  static QByteArray Head(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray();
  }
  // The PDF comes from the page after the dialog has closed.
  static QByteArray HeadOnceWritten(const QString& path) {
    for (int i = 0; i < 200 && Head(path).isEmpty(); ++i) QTest::qWait(10);
    return Head(path);
  }
};

}  // namespace

TEST_F(ExportByName, TheFileWrittenIsWhatItsExtensionSays) {
  MainWindow& w = MakeWiredWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}, {47, 3.0, 0.9f}});
  emit manager_->FinishedJob(job);  // processing over: the file commands work
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
  ASSERT_EQ(w.Form()->action_export->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
  struct Case {
    const char* typed;
    const char* written;  // the file's name in the folder
    int format;
    const char* word;  // the log's name of the format
    const char* head;  // how the file begins (none: as the song's spectrogram in CSV)
  };
  const Case cases[] = {
      {"take.mid", "take.mid", EXPORT_MIDI, "midi", "MThd"},
      {"take two.MIDI", "take two.MIDI", EXPORT_MIDI, "midi", "MThd"},
      {"take.pdf", "take.pdf", EXPORT_PDF, "pdf", "%PDF-"},
      {"take.csv", "take.csv", EXPORT_CSV, "spectrogram_csv", nullptr},
      {"take.musicxml", "take.musicxml", EXPORT_MUSICXML, "sheet_music", "<?xml"},
      {"take.xml", "take.xml", EXPORT_MUSICXML, "sheet_music", "<?xml"},
      // No extension, or one of no format: the chosen format's is added, nothing typed goes.
      {"Nocturne", "Nocturne.xml", EXPORT_MUSICXML, "sheet_music", "<?xml"},
      {"take.v2", "take.v2.xml", EXPORT_MUSICXML, "sheet_music", "<?xml"},
      {"take.mp3", "take.mp3.xml", EXPORT_MUSICXML, "sheet_music", "<?xml"},
  };
  QDir folder(root_.filePath(QStringLiteral("exports")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // As after reopening a project: the list offers MusicXML, whatever the last export was.
    job->export_format = EXPORT_MUSICXML;
    job->last_export_path.clear();
    const QString typed = folder.filePath(QString::fromUtf8(c.typed));
    const QString written = folder.filePath(QString::fromUtf8(c.written));
    QApplication::setActiveWindow(&w);  // back from the last export's dialog
    const FirstOk seen = ExportTyping(w, typed);
    const bool other_format = c.format != EXPORT_MUSICXML;
    // Another format's extension: that format is shown before anything is written.
    EXPECT_EQ(seen.stayed_open, other_format);
    if (other_format) {
      EXPECT_EQ(seen.format, c.format);
      EXPECT_EQ(seen.midi_options, c.format == EXPORT_MIDI);
      EXPECT_EQ(seen.sheet_options, c.format == EXPORT_PDF);
      EXPECT_EQ(seen.name, typed) << "the name stays as typed";
    }
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Saved: format=%1, filename=").arg(QLatin1String(c.word)) + written))
        << LogTexts().filter(QStringLiteral("Saved")).join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QFile::exists(written)) << c.written;
    const QByteArray head = c.head ? QByteArray(c.head) : SpectrogramCsvBytes(job->spectrogram).left(5);
    EXPECT_TRUE(HeadOnceWritten(written).startsWith(head)) << c.written << " begins " << Head(written).toStdString();
    if (written != typed) {
      EXPECT_FALSE(QFile::exists(typed));
    }
  }
}

// A device or a named pipe typed as the name, in the export of every format and in Save As:
// written into under its own name, no question asked, and still that node afterwards.
TEST_F(ExportByName, ADeviceOrAPipeIsWrittenIntoAndStaysWhatItWas) {
  MainWindow& w = MakeWiredWindow();
  auto job = ShowJob(w, {{40, 1.0, 0.9f}, {44, 2.0, 0.9f}, {47, 3.0, 0.9f}});
  emit manager_->FinishedJob(job);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, testtime::Ms(5000)));
  // A project holds the song's audio; a short stream of its shape stands for it encoded.
  const std::vector<std::int16_t> silence(4410);
  ASSERT_TRUE(EncodeOggVorbis(silence.data(), silence.size(), 1, 44100, 3.0f, job->encoded_audio));
  job->channel_count = 1;
  job->sample_rate = 44100;
  job->frame_count = 10 * 44100;  // the shown job's ten seconds
  struct Case {
    int format;
    const char* word;  // the log's name of the format
    QByteArray head;   // how the bytes begin; empty: as the song's spectrogram in CSV
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Case cases[] = {
      {EXPORT_MUSICXML, "sheet_music", "<?xml", Qt::Key_E, ctrl},
      {EXPORT_MIDI, "midi", "MThd", Qt::Key_E, ctrl},
      {EXPORT_PDF, "pdf", "%PDF-", Qt::Key_E, ctrl},
      {EXPORT_CSV, "spectrogram_csv", {}, Qt::Key_E, ctrl},
      {EXPORT_PVXD, "pvxd", QByteArray("\0\1\0\0\0\4\0\0\0\x09", 10), Qt::Key_S, ctrl | Qt::ShiftModifier},
  };
  QDir folder(root_.filePath(QStringLiteral("nodes")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
  QStringList made;
  for (const bool device : {false, true}) {
    // A device node can be made only by root; the pipes need no one.
    if (device && geteuid() != 0) continue;
    for (const Case& c : cases) {
      const QString name = QStringLiteral("%1-%2").arg(device ? "device" : "pipe", c.word);
      SCOPED_TRACE(name.toStdString());
      const QString path = folder.filePath(name);
      const QByteArray native = QFile::encodeName(path);
      ASSERT_EQ(device ? mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) : mkfifo(native.constData(), 0600), 0);
      made << name;
      std::unique_ptr<PipeReader> reader;
      if (!device) reader = std::make_unique<PipeReader>(path);
      job->export_format = c.format;  // the export dialog opens in that format
      job->last_export_path.clear();
      QApplication::setActiveWindow(&w);
      const FirstOk seen = ExportTyping(w, path, c.key, c.modifiers);
      EXPECT_FALSE(seen.stayed_open) << "asked: " << seen.name.toStdString();
      QTest::qWait(testtime::Ms(100));  // the PDF comes from the page after the dialog has closed
      EXPECT_TRUE(LogTexts().contains(QStringLiteral("Saved: format=%1, filename=").arg(QLatin1String(c.word)) + path))
          << LogTexts().filter(QStringLiteral("Save")).join(QLatin1Char('\n')).toStdString();
      struct stat info {};
      ASSERT_EQ(lstat(native.constData(), &info), 0);
      EXPECT_EQ(info.st_mode & S_IFMT, mode_t(device ? S_IFCHR : S_IFIFO));
      if (!reader) continue;
      const QByteArray got = reader->Stop();
      const QByteArray head = c.head.isEmpty() ? SpectrogramCsvBytes(job->spectrogram).left(16) : c.head;
      EXPECT_TRUE(got.startsWith(head)) << "the pipe got " << got.size() << " bytes: " << got.left(16).toHex().toStdString();
    }
  }
  made.sort();
  EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), made);
}
