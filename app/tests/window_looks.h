// For the window tests: a picture of a window for a look by eye, the check that it wears
// the program's dark theme, and the check that a drop-down list shows its entries whole.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QStringList>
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

// Opens the box's drop-down list and returns the entries it cannot show whole (none when
// each is drawn as one text, tabs as spaces, and the list is as wide as its longest entry).
// A list drawn as menu items takes the text after a tab for a shortcut column and cuts it
// at the right edge.
inline QStringList EntriesCutInDropDown(QComboBox* box) {
  box->showPopup();
  QAbstractItemView* view = box->view();
  if (!QTest::qWaitForWindowExposed(view->window())) return {QStringLiteral("(no drop-down)")};
  const auto* drawn = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
  QStringList cut;
  for (int row = 0; row < box->count(); ++row) {
    const QModelIndex index = box->model()->index(row, box->modelColumn());
    const QString entry = box->itemText(row);
    if (!drawn) {
      cut << entry + QStringLiteral(" (drawn as a menu item, the text after its tab cut off)");
      continue;
    }
    const QString shown = drawn->displayText(index.data(), view->locale());
    if (shown.contains(u'\t') || shown.simplified() != QString(entry).replace(u'\t', u' ').simplified())
      cut << entry + QStringLiteral(" (drawn as \"%1\")").arg(shown);
    const int needed = view->sizeHintForIndex(index).width();
    if (needed > view->viewport()->width())
      cut << QStringLiteral("%1 (%2 of %3 pixels)").arg(entry).arg(view->viewport()->width()).arg(needed);
  }
  box->hidePopup();
  return cut;
}

}  // namespace velmora::window_test
