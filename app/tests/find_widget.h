// For the window tests: a window's widget found by its object name, as the windows keep
// their widgets private.
#pragma once

#include <QWidget>

namespace velmora {

template <typename T>
T* Widget(QWidget* window, const char* name) {
  T* widget = window->findChild<T*>(QLatin1String(name));
  if (!widget) qFatal("%s has no widget named %s", qPrintable(window->objectName()), name);
  return widget;
}

}  // namespace velmora
