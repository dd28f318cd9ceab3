#pragma once
// Shared pieces of the chore tests: a private data folder, a back end with the real
// language files, and a hand that answers the next message box.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/manager/JobManager.h"
#include "app/start/QueuedTypes.h"
#include "common/TestHome.h"
#include "common/TestPaths.h"

namespace chore_test {

struct SeenBox {
  int count = 0;
  QString text;
  QString title;
};

// Answers every message box that opens while the object lives, recording the last one.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_) return;
      last_ = box;
      ++seen.count;
      seen.text = box->text();
      seen.title = box->windowTitle();
      QAbstractButton* button = box->button(answer_);
      if (button) {
        button->click();
      } else {
        box->reject();
      }
    });
    timer_.start(5);
  }

  SeenBox seen;

 private:
  QMessageBox::StandardButton answer_;
  QTimer timer_;
  // The box answered last, while it lives: a later box may be made at the same address
  // (two boxes in frames of the same shape), and it is a new box all the same.
  QPointer<QMessageBox> last_;
};

// A windowed back end in a home of its own, with the program's language files.
struct ChoreFixture {
  ChoreFixture() {
    RegisterQueuedTypes();
    // An earlier test of this process may have asked the application to quit (a headless job
    // that ended): until the application's own loop has run once, every message box would
    // return at once. One short run clears that.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
  std::unique_ptr<JobManager> MakeManager(bool headless = false) {
    return std::make_unique<JobManager>(headless, testpaths::BinaryDir() + QStringLiteral("/bin"));
  }
  TestHome home;
};

inline QString Qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace chore_test
