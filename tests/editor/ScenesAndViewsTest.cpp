// The scenes turn presses, moves and releases into signals and keep them from the items; the
// plots view turns Ctrl+wheel into a zoom request instead of scrolling.
#include <QGraphicsRectItem>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "editor/scenes/PlotsScene.h"
#include "editor/views/PlotsGraphicsView.h"
#include "editor/views/SideGraphicsView.h"

namespace {

// An item that would take the mouse if the scene let it.
class GreedyItem : public QGraphicsRectItem {
 public:
  explicit GreedyItem(QRectF r) : QGraphicsRectItem(r) { setAcceptedMouseButtons(Qt::AllButtons); }
  int presses = 0;

 protected:
  // The event stays accepted, so a scene that passed a press on would count here and also make
  // this item its mouse grabber.
  void mousePressEvent(QGraphicsSceneMouseEvent*) override { ++presses; }
};

// The scene is far larger than the 400 x 300 view, which gives the scroll bars a range to move in,
// and the item covers all of it, so a press anywhere lands on the item. The scene owns the item
// once it is added.
struct ViewWithScene : ::testing::Test {
  void SetUp() override {
    scene.setSceneRect(0, 0, 4000, 3000);
    item = new GreedyItem(QRectF(0, 0, 4000, 3000));
    scene.addItem(item);
    view.setScene(&scene);
    view.resize(400, 300);
    view.show();
    // Handles the pending show and resize events, so that the view is laid out before a test reads
    // scroll values or maps points.
    QApplication::processEvents();
  }
  // Sends one wheel event to the viewport, where a scroll area receives its input. Only the angle
  // delta is set, with 120 units to a usual wheel notch; the pixel delta stays null.
  void Wheel(Qt::KeyboardModifiers modifiers, QPoint delta) {
    const QPoint pos = view.viewport()->rect().center();
    QWheelEvent event(pos, view.viewport()->mapToGlobal(pos), QPoint(), delta, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &event);
    wheel_accepted = event.isAccepted();
  }

  // Declared before the view, so it is destroyed after it and the view never outlives the scene it
  // shows.
  PlotsScene scene;
  GreedyItem* item = nullptr;
  PlotsGraphicsView view;
  bool wheel_accepted = false;
};

TEST_F(ViewWithScene, PressMoveReleaseBecomeSignalsAndNoItemSeesThem) {
  struct Event {
    double x, y;
    int button, modifiers;
  };
  std::vector<Event> down, up;
  int moves = 0;
  QObject::connect(&scene, &SideScene::MouseDown,
                   [&](double x, double y, Qt::MouseButton b, Qt::KeyboardModifiers m) {
                     down.push_back({x, y, int(b), int(m)});
                   });
  QObject::connect(&scene, &SideScene::MouseMove,
                   [&](double, double, Qt::KeyboardModifiers) { ++moves; });
  QObject::connect(&scene, &SideScene::MouseUp, [&](double x, double y, Qt::MouseButton b) {
    up.push_back({x, y, int(b), 0});
  });
  QWidget* vp = view.viewport();
  QTest::mousePress(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 60));
  // A move is caused by no button, so the first button argument is NoButton, while the second, the
  // set of held buttons, says that the left one is still down.
  QMouseEvent drag(QEvent::MouseMove, QPointF(80, 90), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &drag);
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(80, 90));
  QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  ASSERT_EQ(down.size(), 2u);
  ASSERT_EQ(up.size(), 2u);
  // A lower bound, because the window system may deliver moves of its own besides the one sent
  // here.
  EXPECT_GE(moves, 1);
  const QPointF scene_point = view.mapToScene(QPoint(50, 60));
  EXPECT_DOUBLE_EQ(down[0].x, scene_point.x());
  EXPECT_DOUBLE_EQ(down[0].y, scene_point.y());
  EXPECT_EQ(down[0].button, int(Qt::LeftButton));
  EXPECT_EQ(down[0].modifiers, int(Qt::ShiftModifier));
  EXPECT_EQ(down[1].button, int(Qt::RightButton));
  EXPECT_EQ(up[1].button, int(Qt::RightButton));
  EXPECT_EQ(item->presses, 0);
  // A grabber would receive the later moves and releases directly, so none may be left behind by
  // either press.
  EXPECT_EQ(scene.mouseGrabberItem(), nullptr);
}

TEST_F(ViewWithScene, ADoubleClickIsOnePressAndTwoReleases) {
  int downs = 0, ups = 0;
  QObject::connect(&scene, &SideScene::MouseDown,
                   [&](double, double, Qt::MouseButton, Qt::KeyboardModifiers) { ++downs; });
  QObject::connect(&scene, &SideScene::MouseUp, [&](double, double, Qt::MouseButton) { ++ups; });
  // The events a double click delivers: press, release, double-click, release.
  const QPointF at(40, 40);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // True for the double-click as well as the press: both report the left button as held, while a
    // release reports the state after it, with no button down.
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at.toPoint()), Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
  }
  // The double-click itself is the scene's own business (offered to items, which the
  // editor's never take); it is no second press for the controller.
  EXPECT_EQ(downs, 1);
  // The second release is reported although no press was reported before it, so a receiver of
  // MouseUp must cope with one that has no matching MouseDown.
  EXPECT_EQ(ups, 2);
}

TEST_F(ViewWithScene, MovesWithoutAButtonAreReported) {
  int moves = 0;
  QObject::connect(&scene, &SideScene::MouseMove,
                   [&](double, double, Qt::KeyboardModifiers) { ++moves; });
  // Qt delivers moves without a held button only to widgets with mouse tracking on, so this also
  // fails if the viewport loses it.
  QTest::mouseMove(view.viewport(), QPoint(120, 100));
  QTest::mouseMove(view.viewport(), QPoint(130, 110));
  EXPECT_GE(moves, 1);
}

TEST_F(ViewWithScene, LeavingTheViewIsReportedOnce) {
  QSignalSpy left(&scene, &PlotsScene::MouseLeftScene);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(view.viewport(), &leave);
  EXPECT_EQ(left.count(), 1);
  // The same departure can also show up as a hover event; sent straight to the scene, it must not
  // raise the count to two.
  QEvent hover_leave(QEvent::HoverLeave);
  QApplication::sendEvent(&scene, &hover_leave);
  EXPECT_EQ(left.count(), 1);
}

TEST_F(ViewWithScene, CtrlWheelZoomsWithoutScrolling) {
  QSignalSpy zoom(&view, &PlotsGraphicsView::Zoom);
  QSignalSpy scrolled(&view, &PlotsGraphicsView::Scrolled);
  const int before = view.verticalScrollBar()->value();
  // Only the Ctrl bit counts: Ctrl+Shift and Ctrl+Alt zoom too.
  for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                     Qt::ControlModifier | Qt::ShiftModifier,
                                     Qt::ControlModifier | Qt::AltModifier}) {
    Wheel(mods, QPoint(0, -120));
    // Qt offers an ignored wheel event to the parent widget next, which could then scroll, so the
    // zoom has to accept it.
    EXPECT_TRUE(wheel_accepted);
  }
  ASSERT_EQ(zoom.count(), 3);
  // The signal carries the two parts of the angle delta unchanged, x first: (0, -120) arrives as 0
  // and -120.
  EXPECT_EQ(zoom[0][0].toInt(), 0);
  EXPECT_EQ(zoom[0][1].toInt(), -120);
  EXPECT_EQ(view.verticalScrollBar()->value(), before);
  EXPECT_EQ(scrolled.count(), 0);
}

TEST_F(ViewWithScene, WheelWithoutCtrlScrolls) {
  QSignalSpy zoom(&view, &PlotsGraphicsView::Zoom);
  QSignalSpy scrolled(&view, &PlotsGraphicsView::Scrolled);
  const int before = view.verticalScrollBar()->value();
  Wheel(Qt::NoModifier, QPoint(0, -120));
  EXPECT_EQ(zoom.count(), 0);
  // Compared with the earlier value, not a fixed one, so the test does not depend on where the
  // view starts.
  EXPECT_NE(view.verticalScrollBar()->value(), before);
  EXPECT_GE(scrolled.count(), 1);
}

TEST(SideGraphicsViewTest, IgnoresTheWheel) {
  SideScene scene;
  scene.setSceneRect(0, 0, 4000, 3000);
  SideGraphicsView view;
  view.setScene(&scene);
  view.resize(200, 200);
  view.show();
  const int before = view.verticalScrollBar()->value();
  const QPoint pos(50, 50);
  QWheelEvent event(pos, view.mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &event);
  // Hiding the bars does not stop a view from scrolling: they keep their range and the wheel could
  // still move them. The value is therefore checked apart from the two policies.
  EXPECT_EQ(view.verticalScrollBar()->value(), before);
  EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

}  // namespace
