// For the window tests: a picture of a window for a look by eye, and the check that it
// wears the program's dark theme.
#pragma once

#include <QPalette>
#include <QTest>
#include <QWidget>

namespace velmora::window_test {

// Saves a picture of `window` when VELMORA_SCREENSHOT_DIR is set (a run under Xvfb).
inline void SaveScreenshot(QWidget* window, const char* name) {
  const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QTest::qWait(300);
  window->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

// True when the widget's window background and its lists' base are dark.
inline bool LooksDark(const QWidget* w) {
  return w->palette().color(QPalette::Window).lightness() < 80 &&
         w->palette().color(QPalette::Base).lightness() < 80 &&
         w->palette().color(QPalette::WindowText).lightness() > 160;
}

}  // namespace velmora::window_test
