#pragma once
// A controller on real widgets, laid out as the main window lays them out, and small jobs
// with a spectrogram, beats and notes for it to show.
#include <QDir>
#include <QWidget>
#include <memory>

#include "app/language/LanguageStrings.h"
#include "editor/display/DisplayManager.h"
#include "model/pitch/NoteNames.h"

class PlotsGraphicsView;
class QSpacerItem;
class SideGraphicsView;

namespace editor_test {

class EditorFixture {
 public:
  explicit EditorFixture(QSize size = QSize(1000, 600));
  ~EditorFixture();

  QWidget window_;
  PlotsGraphicsView* plots_view_;
  SideGraphicsView* below_view_;
  SideGraphicsView* beside_view_;
  QSpacerItem* spacer_;
  LanguageStrings strings_{QDir(QStringLiteral("/nonexistent")), QString()};
  NoteNames note_names_;
  std::unique_ptr<DisplayManager> display_;
};

// A job of `seconds` with beats every 0.5 s (4/4), spectrogram and beats ready, and a
// combined spectrogram of 4 bins per key at 10 ms frames whose magnitudes rise with time.
std::shared_ptr<TranscriptionJob> MakeShownJob(double seconds = 10.0);

// Adds notes to the job and marks its notes ready.
void AddNotes(TranscriptionJob& job, const std::vector<std::pair<int, double>>& key_and_start);

}  // namespace editor_test
