// The main window's widgets as tests find them: by object name.
#pragma once

#include "gui/browser/main_window.h"
#include "gui/controls/graphic_button.h"
#include "gui/controls/picture_slider.h"
#include "tests/find_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace velmora {

// Pane 0 is the source side; any other value picks the target side.
inline QListWidget* Files(QWidget* w, int pane) {
  return Widget<QListWidget>(w, pane == 0 ? "sourceFileList" : "targetFileList");
}
inline QListWidget* Folders(QWidget* w, int pane) {
  return Widget<QListWidget>(w, pane == 0 ? "sourceFolderList" : "targetFolderList");
}
inline QComboBox* Drives(QWidget* w, int pane) {
  return Widget<QComboBox>(w, pane == 0 ? "sourceDriveList" : "targetDriveList");
}
// These helpers only fix the widget type. Like Widget, they stop the test through qFatal when no
// child has that name.
inline GraphicButton* Button(QWidget* w, const char* name) { return Widget<GraphicButton>(w, name); }
inline PictureSlider* Slider(QWidget* w, const char* name) { return Widget<PictureSlider>(w, name); }
inline QLabel* Label(QWidget* w, const char* name) { return Widget<QLabel>(w, name); }

}  // namespace velmora
