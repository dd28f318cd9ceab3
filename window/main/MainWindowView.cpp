// View controls that keep no preference: the notes' opacity, the harmonic-lines shortcut and
// the side panel's visibility.
#include "editor/display/DisplayManager.h"
#include "window/forms/MainForm.h"
#include "window/main/MainWindow.h"

void MainWindow::on_notes_opacity_slider_valueChanged(int value) {
  // A fixed divisor: the slider's left end makes the notes fully transparent.
  display_manager_->SetLayerOpacity(PlotLayer::Notes, value / 100.0);
}

void MainWindow::on_action_toggle_harmonic_lines_triggered() {
  // The check box's own handler moves the layer and the preference.
  ui_->mouse_harmonic_lines_checkbox->setChecked(!ui_->mouse_harmonic_lines_checkbox->isChecked());
}

void MainWindow::on_action_settings_panel_checkbox_toggled(bool checked) {
  LogStep(QStringLiteral("Show settings: value=%1").arg(checked ? 1 : 0));
  ui_->side_panel_scroll_area->setVisible(checked);
}
