// An accepted update in a window with unsaved edits: the window's save question comes before
// the updater, and keeping the edits keeps the program running.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "WindowFixture.h"
#include "common/UpdateOffer.h"
#include "app/chores/WindowClose.h"
#include "model/job/TranscriptionJob.h"

namespace {

class UpdateRoadWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    manager_->SetServiceRequestsForTesting(UpdateAlwaysOffered());
    DesktopActions actions;
    actions.can_update_image = [] { return true; };
    actions.run_appimage_updater = [this] {
      ++updater_runs_;
      return UpdateToolRun();
    };
    manager_->SetDesktopActionsForTesting(actions);
  }
  void TearDown() override {
    manager_->SetWindowCloser(nullptr);
    WindowFixture::TearDown();
  }

  // OK to the update question; the save question (which has no OK) gets save_answer.
  void AnswerBoxes(QMessageBox::StandardButton save_answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this, save_answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_box_) return;
      last_box_ = box;
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        ++save_questions_;
        box->button(save_answer)->click();
      }
    });
    timer_.start(5);
  }

  // A finished song with unsaved edits in w, which the update road closes through its own
  // close handling.
  std::shared_ptr<TranscriptionJob> ShowFinishedJobWithEdits(MainWindow& w) {
    manager_->SetWindowCloser([&w] { return CloseWindowForUpdate(&w); });
    auto job = manager_->CreateJob();
    job->input_filename = root_.filePath("in/song.wav");
    emit manager_->StartedJob(job);
    emit manager_->FinishedJob(job);
    job->SetHasUnsavedChanges(true, false);
    return job;
  }

  int updater_runs_ = 0;
  int save_questions_ = 0;
  QTimer timer_;
  QPointer<QMessageBox> last_box_;  // while it lives: a later box may take its address
};

TEST_F(UpdateRoadWindowTest, TheSaveQuestionComesFirstAndKeepingTheEditsKeepsTheProgram) {
  MainWindow& w = MakeWindow();
  w.show();
  auto job = ShowFinishedJobWithEdits(w);

  AnswerBoxes(QMessageBox::Cancel);
  EXPECT_FALSE(manager_->CheckForUpdates(true));
  EXPECT_EQ(save_questions_, 1);
  EXPECT_EQ(updater_runs_, 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(job->has_unsaved_changes);
}

TEST_F(UpdateRoadWindowTest, DroppingTheEditsClosesTheWindowBeforeTheUpdater) {
  MainWindow& w = MakeWindow();
  w.show();
  bool window_open_at_update = true;
  DesktopActions actions;
  actions.can_update_image = [] { return true; };
  actions.run_appimage_updater = [this, &w, &window_open_at_update] {
    ++updater_runs_;
    window_open_at_update = w.isVisible();
    return UpdateToolRun();
  };
  manager_->SetDesktopActionsForTesting(actions);
  auto job = ShowFinishedJobWithEdits(w);

  AnswerBoxes(QMessageBox::No);
  EXPECT_TRUE(manager_->CheckForUpdates(true));
  EXPECT_EQ(save_questions_, 1);
  EXPECT_EQ(updater_runs_, 1);
  EXPECT_FALSE(window_open_at_update);
  // The updater's quit request waits for an application loop: let it pass.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

}  // namespace
