// The window's set-up: job connections, the application's look, stored geometry, title.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QStyleFactory>

#include "app/manager/JobManager.h"
#include "model/job/TranscriptionJob.h"
#include "model/tables/AppConstants.h"
#include "window/core/WindowCore.h"

namespace {

// Wraps the lines in one style sheet block, giving each the indent and a line break but adding no
// punctuation, so every line must bring its own semicolon. The selector and closing brace stay
// unindented.
QString Rule(const QString& selector, const QStringList& lines, const QString& indent) {
  QString rule = selector + QStringLiteral(" {\n");
  for (const QString& line : lines) rule += indent + line + QLatin1Char('\n');
  return rule + QStringLiteral("}\n");
}

// A gradient value spread over lines: the first line, then one stop a line, indented further
// (the rule adds its own indent to every line).
QStringList Gradient(const QString& first, const QStringList& stops, const QString& indent) {
  // The text is joined unchecked: `first` leaves its bracket open, each stop but the last ends in
  // a comma, and the last closes the bracket with `);`. With a stop indent of four and a rule
  // indent of two, a stop ends up six spaces in.
  QStringList lines{first};
  for (const QString& stop : stops) lines << indent + stop;
  return lines;
}

// Starts from a default palette, so roles not set here keep its colours. `All` writes the active,
// inactive and disabled groups alike, so the disabled greys have to come after it or they would be
// overwritten.
void ApplyDarkPalette() {
  QPalette palette;
  const QColor text(QStringLiteral("#e6e6e6"));
  const QColor grey(QStringLiteral("#828282"));
  palette.setBrush(QPalette::All, QPalette::Window, QColor(53, 53, 53));
  palette.setBrush(QPalette::All, QPalette::WindowText, text);
  palette.setBrush(QPalette::All, QPalette::Base, QColor(25, 25, 25));
  palette.setBrush(QPalette::All, QPalette::AlternateBase, QColor(53, 53, 53));
  palette.setBrush(QPalette::All, QPalette::Text, text);
  palette.setBrush(QPalette::All, QPalette::Button, QColor(53, 53, 53));
  palette.setBrush(QPalette::All, QPalette::ButtonText, text);
  palette.setBrush(QPalette::All, QPalette::BrightText, QColor(Qt::red));
  palette.setBrush(QPalette::All, QPalette::Link, QColor(42, 130, 218));
  palette.setBrush(QPalette::All, QPalette::Highlight, QColor(42, 130, 218));
  palette.setBrush(QPalette::All, QPalette::HighlightedText, QColor(Qt::black));
  // Only these roles differ when disabled. Button text keeps its bright colour, which is why the
  // style sheet greys disabled push buttons itself.
  palette.setBrush(QPalette::Disabled, QPalette::Highlight, grey);
  palette.setBrush(QPalette::Disabled, QPalette::Text, grey);
  palette.setBrush(QPalette::Disabled, QPalette::Light, QColor(Qt::transparent));
  QApplication::setPalette(palette);
}

}  // namespace

QString WindowCore::ApplicationStyleSheet() {
  const QString two(2, QLatin1Char(' '));
  const QString four(4, QLatin1Char(' '));
  // Shared by both slider handle rules. The negative margins let the handle stand out 2 pixels
  // above and below the groove.
  const QStringList handle_tail{QStringLiteral("border: 1px solid #000;"), QStringLiteral("width: 10px;"),
                                QStringLiteral("margin-top: -2px;"), QStringLiteral("margin-bottom: -2px;"),
                                QStringLiteral("border-radius: 4px;")};
  const QStringList bar_stops{QStringLiteral("stop: 0 rgb(31,30,31),"), QStringLiteral("stop: 0.75 rgb(54, 53, 54),"),
                              QStringLiteral("stop: 1 rgb(58,57,58));")};
  const QStringList handle_stops{QStringLiteral("stop: 0 rgb(122,121,122),"),
                                 QStringLiteral("stop: 0.25 rgb(100, 99, 100),"),
                                 QStringLiteral("stop: 1 rgb(88,87,88));")};
  const QStringList handle_border{QStringLiteral("border-radius: 5px;"), QStringLiteral("border-width: 1px;"),
                                  QStringLiteral("border: 1px solid rgb(31,30,31);")};
  // Both gradients are left open for the stops to finish. This one runs left to right, over the
  // width of a vertical bar; `down` runs top to bottom, over the height of a horizontal one.
  const QString across = QStringLiteral("background-color: QLinearGradient(x1: 0, y1: 0, x2: 1, y2: 0,");
  const QString down = QStringLiteral("background-color: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1,");

  QString sheet = QStringLiteral("\n");
  sheet += Rule(QStringLiteral("QToolTip"),
                {QStringLiteral("color: #000000;"), QStringLiteral("background-color: #FFF8E1;"),
                 QStringLiteral("border: 1px solid black;")},
                two);
  sheet += Rule(QStringLiteral("QSlider::handle"),
                Gradient(QStringLiteral("background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1,"),
                         {QStringLiteral("stop: 0 rgb(142, 142, 142),"), QStringLiteral("stop: 0.3 rgb(100, 100, 100),"),
                          QStringLiteral("stop: 1 rgb(88, 88, 88));")},
                         four) +
                    handle_tail,
                two);
  // A disabled handle matches the plain handle rule as well; this selector is the more specific,
  // so its radial background wins.
  sheet += Rule(QStringLiteral("QSlider::handle:disabled"),
                Gradient(QStringLiteral("background: QRadialGradient(cx:0, cy:0, radius: 1, fx:0.5, fy:0.5, stop:0 #aaa,"),
                         {QStringLiteral("stop:1 #999);")}, four) +
                    handle_tail,
                two);
  sheet += Rule(QStringLiteral("QScrollBar:vertical"), Gradient(across, bar_stops, four) << QStringLiteral("width: 14px;"),
                four);
  sheet += Rule(QStringLiteral("QScrollBar:horizontal"),
                Gradient(down, bar_stops, four) << QStringLiteral("height: 14px;"), four);
  // The minimum length keeps the handle big enough to grab when the content is very long and its
  // proportional size would shrink to almost nothing.
  sheet += Rule(QStringLiteral("QScrollBar::handle:vertical"),
                Gradient(across, handle_stops, four) << QStringLiteral("min-height: 20px;")
                                                      << QStringLiteral("margin: 14px 0;") << handle_border,
                four);
  sheet += Rule(QStringLiteral("QScrollBar::handle:horizontal"),
                Gradient(down, handle_stops, four) << QStringLiteral("min-width: 20px;")
                                                    << QStringLiteral("margin: 0 14px;") << handle_border,
                four);
  sheet += Rule(QStringLiteral("QPushButton:disabled"), {QStringLiteral("color: #888;")}, four);
  // A list draws its text in the palette's button text, which stays bright when off: the
  // measure panel's off key and time lists looked like ones that take a click.
  sheet += Rule(QStringLiteral("QComboBox:disabled"), {QStringLiteral("color: #888;")}, four);
  // An empty box: a filled black square read as a ticked one on the dark panel.
  sheet += Rule(QStringLiteral("QCheckBox::indicator:unchecked"),
                {QStringLiteral("background-color: #191919;"), QStringLiteral("border: 1px solid #A0A0A0;")}, four);
  // A ticked box in the same outlined square: the style's own tick square had no border and
  // came out smaller than the empty one beside it.
  sheet += Rule(QStringLiteral("QCheckBox::indicator:checked"),
                {QStringLiteral("background-color: #191919;"), QStringLiteral("border: 1px solid #A0A0A0;"),
                 QStringLiteral("image: url(:/images/check);")},
                four);
  return sheet + QStringLiteral("\n\n");
}

// Needs the job manager, strings and preferences to be in place already, as it uses them without
// checking. The signals are connected first, then the look is set, and the stored geometry is
// applied last.
void WindowCore::InitWindow() {
  JobManager* manager = job_manager_.get();
  connect(manager, &JobManager::StartedJob, this, &WindowCore::StartedJob);
  connect(manager, &JobManager::CancelledJob, this, &WindowCore::CancelledJob);
  connect(manager, &JobManager::ProgressUpdate, this, &WindowCore::ProgressUpdate);
  // The signal's job is dropped, as FinishedJob() is called without one. Passing `this` as context
  // ends the connection when the window is destroyed.
  connect(manager, &JobManager::FinishedJob, this, [this](std::shared_ptr<TranscriptionJob>) { FinishedJob(); });
  connect(manager, &JobManager::SheetMusicReady, this, &WindowCore::SheetMusicReady);
  connect(strings_, &LanguageStrings::Message, this, &WindowCore::Message);
  // The style comes before the palette because changing the style can set the application's
  // palette back to the style's own colours. The application takes ownership of the created style.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  ApplyDarkPalette();
  // Where a rule of the sheet and the palette both colour a widget, the rule wins.
  qApp->setStyleSheet(ApplicationStyleSheet());
  RebuildRecentFiles();
  setAcceptDrops(true);
  // Geometry and state are stored separately and either may be empty, so each is tested by itself.
  // Only missing geometry leads to the fitted size.
  if (!preferences_->mainWindowGeometry.isEmpty()) {
    restoreGeometry(preferences_->mainWindowGeometry);
  } else {
    FitToScreen();
  }
  // The 0 is the state's version: restoreState() refuses data saved under another number, so the
  // saving side must use the same one.
  if (!preferences_->mainWindowState.isEmpty()) restoreState(preferences_->mainWindowState, 0);
  UpdateWindowTitle();
  SetEditingEnabled(false);
}

void WindowCore::FitToScreen() {
  // The form is laid out far larger than any screen; on a first start (nothing stored) the
  // window takes most of the screen it opens on, centred, so the status bar stays visible.
  QScreen* screen = QGuiApplication::screenAt(geometry().center());
  // No screen is found when the window's centre lies outside all of them; the primary one then
  // serves. With no screen at all the window keeps its size and place.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // Multiplying before dividing matters, as 9 / 10 alone is 0 in integers. The screen's limit
  // comes last so that it beats the minimum size: with 1920 by 1040 available, nine tenths is 1728
  // by 936; a minimum height of 1100 would raise that to 1100, then be cut to 1040.
  const QSize size = QSize(available.width() * 9 / 10, available.height() * 9 / 10)
                         .expandedTo(minimumSizeHint())
                         .boundedTo(available.size());
  resize(size);
  // Read after the resize, so that the centring uses the new size.
  const QRect frame = frameGeometry();
  // move() places the frame's top left corner, hence half the frame is taken off the centre. A
  // 1728 by 936 frame on a 1920 by 1040 area at the origin goes to (959 - 864, 519 - 468), which
  // is (95, 51).
  move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// Works the title out from the current state at each call and watches nothing, so it must be
// called again after the job, its project path, its unsaved mark or a running save changes.
// Without a job the title is the application's name.
void WindowCore::UpdateWindowTitle() {
  QString title = application_name;
  if (current_job_) {
    // A project file being written is named once it is there.
    const QString& project = saving_ && saving_job_ == current_job_.get()
                                 ? saving_named_before_
                                 : current_job_->output_paths[TranscriptionJob::kSlotProject];
    // A job with no project name yet goes by its input file. Only the last part of the path is
    // shown: `/music/song.wav` gives `song.wav`, or `song.wav*` with unsaved changes.
    title = QFileInfo(project.isEmpty() ? current_job_->input_filename : project).fileName();
    if (current_job_->has_unsaved_changes) title += QLatin1Char('*');
  }
  setWindowTitle(title);
}
