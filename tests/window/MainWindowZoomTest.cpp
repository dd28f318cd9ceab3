// Zooming the editor from the window's controls: the Ctrl+wheel over the plots keeps the time
// and key under the pointer where they are, the sliders (dragged or moved by keys) keep the
// middle of the view.
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>

#include "EditableJobFixture.h"

namespace {

class WindowZoom : public EditableJobFixture {
 protected:
  // Time (s) and key under a viewport point of the plots.
  static std::pair<double, double> TimeAndKeyAt(MainWindow& w, const QPoint& at) {
    DisplayManager& d = *w.Display();
    const QPointF scene = d.plots_view_->mapToScene(at);
    return {d.plots_manager_.XToTime(scene.x()), d.plots_manager_.YToKey(scene.y())};
  }

  // Two pixels, in seconds and in keys, at the current zoom.
  static std::pair<double, double> TwoPixels(MainWindow& w, const TranscriptionJob& job) {
    const DisplayManager& d = *w.Display();
    return {2.0 * job.spectrogram.time_step / d.pixels_per_frame_,
            2.0 / (d.pixels_per_bin_ * job.spectrogram.bins_per_key)};
  }

  static void CtrlWheel(MainWindow& w, const QPoint& at, const QPoint& angle) {
    QWidget* viewport = w.Display()->plots_view_->viewport();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
    QApplication::processEvents();
  }
};

}  // namespace

TEST_F(WindowZoom, TheWheelKeepsThePointUnderThePointer) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {}, {}, 60.0);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  f.horizontal_zoom_slider->setValue(60);
  f.vertical_zoom_slider->setValue(40);
  d.CenterOn(d.key_extent_px_ - d.plots_manager_.KeyToY(50.0), d.plots_manager_.TimeToX(31.3));
  QApplication::processEvents();
  QWidget* viewport = d.plots_view_->viewport();
  // Off the middle, towards the upper left; in and out along each axis (Ctrl+Alt turns the
  // wheel into the horizontal one), and both at once.
  const QPoint at(viewport->width() / 4, viewport->height() / 3);
  for (const QPoint& angle : {QPoint(120, 0), QPoint(0, 120), QPoint(-120, 0), QPoint(0, -120), QPoint(120, 120)}) {
    SCOPED_TRACE(testing::Message() << "wheel " << angle.x() << "," << angle.y());
    const int h = f.horizontal_zoom_slider->value(), v = f.vertical_zoom_slider->value();
    const auto [time, key] = TimeAndKeyAt(w, at);
    CtrlWheel(w, at, angle);
    ASSERT_TRUE(f.horizontal_zoom_slider->value() != h || f.vertical_zoom_slider->value() != v);
    const auto [time_after, key_after] = TimeAndKeyAt(w, at);
    const auto [seconds, keys] = TwoPixels(w, *job);
    EXPECT_NEAR(time_after, time, seconds);
    EXPECT_NEAR(key_after, key, keys);
  }
}

TEST_F(WindowZoom, SlidersAndTheirKeysKeepTheMiddle) {
  MainWindow& w = MakeTextedWindow();
  auto job = ShowJob(w, {}, {}, 60.0);
  const Ui_MainWindow& f = *w.Form();
  DisplayManager& d = *w.Display();
  f.horizontal_zoom_slider->setValue(50);
  f.vertical_zoom_slider->setValue(50);
  d.CenterOn(d.key_extent_px_ - d.plots_manager_.KeyToY(50.0), d.plots_manager_.TimeToX(31.3));
  QApplication::processEvents();
  const QPoint middle = d.plots_view_->viewport()->rect().center();
  struct Step {
    QSlider* slider;
    Qt::Key key;  // Qt::Key_unknown: the handle dragged to `value`
    int value;
  };
  for (const Step& s : {Step{f.horizontal_zoom_slider, Qt::Key_PageUp, 0}, Step{f.horizontal_zoom_slider, Qt::Key_unknown, 190},
                        Step{f.horizontal_zoom_slider, Qt::Key_PageDown, 0}, Step{f.vertical_zoom_slider, Qt::Key_PageUp, 0},
                        Step{f.vertical_zoom_slider, Qt::Key_PageUp, 0}, Step{f.vertical_zoom_slider, Qt::Key_unknown, 30},
                        Step{f.vertical_zoom_slider, Qt::Key_PageDown, 0}}) {
    SCOPED_TRACE(testing::Message() << s.slider->objectName().toStdString() << " key " << s.key << " value " << s.value);
    const int before = s.slider->value();
    const auto [time, key] = TimeAndKeyAt(w, middle);
    if (s.key == Qt::Key_unknown) {
      s.slider->setSliderDown(true);
      s.slider->setSliderPosition(s.value);
      s.slider->setSliderDown(false);
    } else {
      s.slider->setFocus();
      QTest::keyClick(s.slider, s.key);
    }
    QApplication::processEvents();
    ASSERT_NE(s.slider->value(), before);
    const auto [time_after, key_after] = TimeAndKeyAt(w, middle);
    const auto [seconds, keys] = TwoPixels(w, *job);
    EXPECT_NEAR(time_after, time, seconds);
    EXPECT_NEAR(key_after, key, keys);
  }
}
