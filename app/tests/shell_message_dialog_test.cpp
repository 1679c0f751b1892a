// The message box with real key presses and clicks, the help command, and the text table.
#include "gui/browser/file_operation_dialogs.h"
#include "gui/controls/tool_tip_group.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/conversion_progress_dialog.h"
#include "gui/shell/help.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/program_paths.h"
#include "core/shell/texts.h"
#include "find_widget.h"

#include <testsupport/tempdir.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

using namespace velmora;

namespace {

// Snapshot of the shown box, taken before the action runs: visibility of the yes, no and ok
// buttons plus both label texts.
struct Seen {
  bool yes = false, no = false, ok = false;
  QString message, title;
};

// Runs ShowMessage; once the box is up, `act` looks at it and presses something.
int16_t ShowAndAct(const QString& text, int style, std::function<void(MessageDialog*)> act, Seen* seen) {
  // ShowMessage blocks until the box is answered, so the inspection is queued before the call and
  // runs from inside its event loop.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
    // If the box is not yet the active modal widget, one retry 10 ms later only presses button 2
    // to close it. Seen then keeps its defaults and the comparisons fail.
    if (!box) {
      QTimer::singleShot(10, [] {
        if (auto* b = qobject_cast<MessageDialog*>(QApplication::activeModalWidget())) b->pressButton(2);
      });
      return;
    }
    seen->yes = Widget<GraphicButton>(box, "buttons0")->isVisible();
    seen->no = Widget<GraphicButton>(box, "buttons1")->isVisible();
    seen->ok = Widget<GraphicButton>(box, "buttons2")->isVisible();
    seen->message = Widget<QLabel>(box, "messageLabel")->text();
    seen->title = Widget<QLabel>(box, "titleLabel")->text();
    act(box);
  });
  // Every call uses the title "Title", and the box's answer is returned.
  return ShowMessage(text, style, QStringLiteral("Title"));
}

// The window that owns `w`: its parent's window, or the window it is transient for.
QWidget* OwnerOf(const QWidget* w) {
  // A child widget's owner is its parent's top-level window. Otherwise the native transient parent
  // is mapped back to the top-level widget with that handle, and the result is null if neither
  // exists.
  if (w->parentWidget()) return w->parentWidget()->window();
  const QWindow* transient = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
  if (!transient) return nullptr;
  for (QWidget* candidate : QApplication::topLevelWidgets())
    if (candidate->windowHandle() == transient) return candidate;
  return nullptr;
}

// Empty when `box` stands above every other shown window of the program: each of them owns
// it (directly or through another), and it is in the highest layer any of them is in.
// Otherwise the windows it may stand under.
QStringList WindowsOver(const QWidget* box) {
  QStringList over;
  // The box itself, hidden windows, popups and tool tips are left out of the check.
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == box || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
      continue;
    bool owns = false;
    // Walks the owner chain upward from the box. For example, with main window → progress → box,
    // both the progress window and the main window count as owners.
    for (const QWidget* up = OwnerOf(box); up && !owns; up = OwnerOf(up)) owns = up == w;
    // A window kept on top while the box is not would be drawn above it even if it owns the box.
    const bool higherLayer = (w->windowFlags() & Qt::WindowStaysOnTopHint) &&
                             !(box->windowFlags() & Qt::WindowStaysOnTopHint);
    // Each offending window is listed as its class name and quoted title, plus " (kept on top)"
    // when that is the reason.
    if (!owns || higherLayer)
      over << QStringLiteral("%1 \"%2\"%3")
                  .arg(w->metaObject()->className(), w->windowTitle(),
                       higherLayer ? QStringLiteral(" (kept on top)") : QString());
  }
  return over;
}

// With VELMORA_SCREENSHOT_DIR set under a real X server: the whole screen as a picture.
void SaveScreen(const char* name) {
  const QByteArray folder = qgetenv("VELMORA_SCREENSHOT_DIR");
  // Does nothing without the variable, or on the offscreen platform where there is no screen to
  // grab.
  if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  // Waits 300 ms so the windows are painted before the grab.
  QTest::qWait(300);
  // grabWindow(0) captures the entire primary screen, which is saved as folder/name.
  QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(folder) + u'/' +
                                                       QLatin1String(name));
}

}  // namespace

#include "gui/shell/theme.h"

#include "window_looks.h"

using velmora::window_test::LooksDark;
using velmora::window_test::SaveScreenshot;

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Styles 4, 36 and 292 show Yes and No; styles 1, 0 and 64 show only OK. In both layouts Y and
  // Enter answer 6, while N and Esc answer 7.
  void keysAndStyles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("twoButtons");
    QTest::newRow("4 Y") << 4 << int(Qt::Key_Y) << 6 << true;
    QTest::newRow("4 Enter") << 4 << int(Qt::Key_Return) << 6 << true;
    QTest::newRow("4 N") << 4 << int(Qt::Key_N) << 7 << true;
    QTest::newRow("4 Esc") << 4 << int(Qt::Key_Escape) << 7 << true;
    QTest::newRow("36 Y") << 36 << int(Qt::Key_Y) << 6 << true;
    QTest::newRow("292 N") << 292 << int(Qt::Key_N) << 7 << true;
    QTest::newRow("1 Enter") << 1 << int(Qt::Key_Return) << 6 << false;
    QTest::newRow("1 Esc") << 1 << int(Qt::Key_Escape) << 7 << false;
    QTest::newRow("0 Y") << 0 << int(Qt::Key_Y) << 6 << false;
    QTest::newRow("64 N") << 64 << int(Qt::Key_N) << 7 << false;
  }
  void keysAndStyles() {
    QFETCH(int, style);
    QFETCH(int, key);
    QFETCH(int, expected);
    QFETCH(bool, twoButtons);
    Seen seen;
    // The key goes to the box itself rather than to a focused button.
    const int16_t result = ShowAndAct(
        QStringLiteral("Question?"), style,
        [key](MessageDialog* box) { QTest::keyClick(box, static_cast<Qt::Key>(key)); }, &seen);
    QCOMPARE(int(result), expected);
    QCOMPARE(seen.yes, twoButtons);
    QCOMPARE(seen.no, twoButtons);
    // Exactly one layout is visible: Yes and No together, or OK alone.
    QCOMPARE(seen.ok, !twoButtons);
  }

  void oneButtonClickReturnsOk() {
    Seen seen;
    const int16_t result = ShowAndAct(
        QStringLiteral("Done"), 1,
        [](MessageDialog* box) { QTest::mouseClick(Widget<GraphicButton>(box, "buttons2"), Qt::LeftButton); }, &seen);
    QCOMPARE(result, kResultOk);
  }

  void yesNoClicks() {
    Seen seen;
    // The same Seen is reused; each ShowAndAct overwrites it. Clicking buttons1 answers kResultNo
    // and clicking buttons0 answers kResultYes.
    QCOMPARE(ShowAndAct(QStringLiteral("?"), 4,
                        [](MessageDialog* b) { QTest::mouseClick(Widget<GraphicButton>(b, "buttons1"), Qt::LeftButton); },
                        &seen),
             kResultNo);
    QCOMPARE(ShowAndAct(QStringLiteral("?"), 4,
                        [](MessageDialog* b) { QTest::mouseClick(Widget<GraphicButton>(b, "buttons0"), Qt::LeftButton); },
                        &seen),
             kResultYes);
  }

  void otherStyleShowsAllThreeButtons() {
    Seen seen;
    // Style 3 shows all three buttons. pressButton(2) only closes the box.
    ShowAndAct(QStringLiteral("x"), 3, [](MessageDialog* b) { b->pressButton(2); }, &seen);
    QVERIFY(seen.yes && seen.no && seen.ok);
  }

  void severalLinesCentredWithATrailingBreak() {
    Seen seen;
    // Style 0 with two lines: the label is centred at 11.25 pt and the input field stays hidden.
    // The shown text gains a trailing line feed.
    ShowAndAct(QStringLiteral("first line\nsecond line"), 0,
               [](MessageDialog* b) {
                 QCOMPARE(Widget<QLabel>(b, "messageLabel")->alignment(), Qt::AlignCenter);
                 QCOMPARE(Widget<QLabel>(b, "messageLabel")->font().pointSizeF(), 11.25);
                 QVERIFY(!Widget<QLineEdit>(b, "inputEdit")->isVisible());
                 b->pressButton(2);
               },
               &seen);
    QCOMPARE(seen.message, QStringLiteral("first line\nsecond line\n"));
    QCOMPARE(seen.title, QStringLiteral("Title"));
  }

  void messageBoxAndStandardBoxLookDark() {
    // The theme is applied before either box is created. Both the custom box and a standard
    // QMessageBox must look dark, and screenshots are saved.
    ApplyDarkTheme();
    MessageDialog box;
    box.prepare(QStringLiteral("Do you want to exit?"), kStyleYesNo, LoadText(0));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(LooksDark(&box));
    SaveScreenshot(&box, "message-box.png");
    box.hide();
    QMessageBox standard(QMessageBox::Information, LoadText(0), QStringLiteral("Standard box"));
    standard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&standard));
    QVERIFY(LooksDark(&standard));
    SaveScreenshot(&standard, "standard-box.png");
  }

  void buttonTooltipsComeFromTheTable() {
    MessageDialog box;
    // Tooltips come from the text table. Delays and maximum width are all 200, and the graphic
    // buttons carry no text.
    auto* tips = box.findChild<ToolTipGroup*>();
    QVERIFY(tips);
    QCOMPARE(tips->toolText(Widget<GraphicButton>(&box, "buttons0")), QStringLiteral("Initiate process"));
    QCOMPARE(tips->toolText(Widget<GraphicButton>(&box, "buttons1")), QStringLiteral("Do not initiate process"));
    QCOMPARE(tips->toolText(Widget<GraphicButton>(&box, "buttons2")), QStringLiteral("Confirm"));
    QCOMPARE(tips->initialDelay(), 200);
    QCOMPARE(tips->reshowDelay(), 200);
    QCOMPARE(tips->maxTipWidth(), 200);
    for (const char* name : {"buttons0", "buttons1", "buttons2"}) {
      QCOMPARE(Widget<GraphicButton>(&box, name)->text(), QString());
    }
  }

  void conversionMessageStandsAboveTheProgressWindow() {
    ApplyDarkTheme();
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("main window"));
    mainWindow.resize(640, 480);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // The progress window is a child of the main window, shows text 25039 and takes focus. The
    // message opened afterwards must still stand above it and above the main window.
    ConversionProgressDialog progress(&mainWindow);
    progress.Open();
    progress.SetDetails(LoadText(25039));
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    progress.TakeFocus();
    QStringList over;
    bool shown = false;
    // Queued before ShowMessage so it runs inside its modal loop. It records which windows could
    // cover the box, then closes the box with button 2.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = true;
      over = WindowsOver(box);
      SaveScreen("message-over-conversion-progress.png");
      box->pressButton(2);
    });
    // Text 25019 is shown in OK style with text 0 as its title, and the answer must be kResultOk.
    QCOMPARE(ShowMessage(LoadText(25019), kStyleOk, LoadText(0)), kResultOk);
    QVERIFY(shown);
    QVERIFY2(over.isEmpty(), qPrintable("the message stands under " + over.join(", ")));
    // The progress window's cancel works again once the message is answered.
    progress.findChild<GraphicButton*>()->click();
    // Cancel works only if the message released its modal hold, since the button click is
    // otherwise ignored.
    QVERIFY(progress.Cancelled());
  }

  void copyErrorStandsAboveTheCopyProgress() {
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("main window"));
    mainWindow.resize(640, 480);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // progress(title, index, count, name) returns true here and creates a QProgressDialog as a
    // child of the main window.
    QtFileOperationDialogs dialogs(&mainWindow);
    QVERIFY(dialogs.progress(QStringLiteral("Copying"), 0, 2, QStringLiteral("a.wav")));
    // The progress window as its own timer shows it half a second into the copy.
    auto* copying = mainWindow.findChild<QProgressDialog*>();
    QVERIFY(copying);
    copying->show();
    QVERIFY(QTest::qWaitForWindowExposed(copying));
    QStringList over;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      // The copy error is a standard QMessageBox rather than a MessageDialog, so it is closed
      // through its Ok button.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = true;
      over = WindowsOver(box);
      box->button(QMessageBox::Ok)->click();
    });
    dialogs.error(QStringLiteral("Copying"), QStringLiteral("Cannot copy a.wav: No space left on device"));
    QVERIFY(shown);
    QVERIFY2(over.isEmpty(), qPrintable("the message stands under " + over.join(", ")));
    // The next item gets its progress window again.
    QVERIFY(dialogs.progress(QStringLiteral("Copying"), 1, 2, QStringLiteral("b.wav")));
    QVERIFY(mainWindow.findChild<QProgressDialog*>());
    dialogs.progressDone();
  }

  void handlerAnswersWithoutAWindow() {
    QStringList seen;
    // With a handler set, ShowMessage and ShowStandardMessage call it instead of opening a window.
    // The standard message arrives with style -1, and the handler's answer is returned.
    SetMessageHandler([&seen](const QString& text, int style, const QString& title) {
      seen << QStringLiteral("%1|%2|%3").arg(text).arg(style).arg(title);
      return kResultNo;
    });
    QCOMPARE(ShowMessage(QStringLiteral("Exit?"), 4, QStringLiteral("T")), kResultNo);
    ShowStandardMessage(QStringLiteral("std"), QStringLiteral("S"));
    // Reset before comparing, because the handler captures a local list.
    SetMessageHandler({});
    QCOMPARE(seen, QStringList({"Exit?|4|T", "std|-1|S"}));
  }

  void helpWithoutTheFileShowsTheMessageAndOpensNothing() {
    ::testsupport::TempDir dir;
    // An empty temporary program folder, so the help file is missing.
    SetProgramFolder(QString::fromStdString(dir.path().string()));
    QStringList seen;
    SetMessageHandler([&seen](const QString& text, int style, const QString& title) {
      seen << text << QString::number(style) << title;
      return kResultOk;
    });
    ShowHelp();
    SetMessageHandler({});
    // Restored so later tests use the default program folder.
    SetProgramFolder(QString());
    QCOMPARE(seen.size(), 3);
    // Expected text is text 106, a line feed, text 0 and then "the application to use the
    // program's Help!". Since text 106 ends in two blanks, both appear before the line feed.
    QCOMPARE(seen.at(0),
             QStringLiteral("The Help file Velmora-Encoder.hlp could not be found in the application "
                            "path! Please re-install  \nVELMORA MP3 Encoderthe application to use "
                            "the program's Help!"));
    QCOMPARE(seen.at(1), QStringLiteral("1"));
    QCOMPARE(seen.at(2), LoadText(0));
    // No help window may exist after the failed attempt.
    QVERIFY(!HelpWindow());
  }

  void helpWithTheFileOpensTheHelpWindow() {
    ::testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // Copies the help file from the resources folder beside the tests into a fresh program folder,
    // so ShowHelp finds it.
    QVERIFY(QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/Velmora-Encoder.hlp"),
                        folder + QStringLiteral("/Velmora-Encoder.hlp")));
    SetProgramFolder(folder);
    bool messaged = false;
    SetMessageHandler([&messaged](const QString&, int, const QString&) {
      messaged = true;
      return kResultOk;
    });
    ShowHelp();
    SetMessageHandler({});
    SetProgramFolder(QString());
    QVERIFY(!messaged);
    // The help window is a shown QTextBrowser whose plain text must contain each listed topic.
    QTextBrowser* help = HelpWindow();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    const QString text = help->toPlainText();
    for (const char* topic : {"Converting WAV files to MP3", "Quality settings", "MP3 tags",
                              "Searching for music files", "Keys"})
      QVERIFY2(text.contains(QLatin1String(topic)), topic);
    // Closed so the window does not outlive the test.
    help->close();
  }

  // Rows pin texts character for character, including double blanks, leading and trailing blanks,
  // misspellings and a trailing line feed. The table must therefore be neither trimmed nor
  // corrected.
  void quotedTextsAreStoredExactly_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "VELMORA MP3 Encoder";
    QTest::newRow("6 two blanks") << 6 << "The program is already running.  It cannot be started twice.";
    QTest::newRow("106 trailing blanks")
        << 106 << "The Help file Velmora-Encoder.hlp could not be found in the application path! Please re-install  ";
    QTest::newRow("112 typo kept") << 112 << "An error cccurred in: ";
    QTest::newRow("1214 leading blank") << 1214 << " Version:";
    QTest::newRow("4748") << 4748 << "Unknown";
    // Genre texts run from 4600 to 4747, and 4748 holds "Unknown".
    QTest::newRow("4600 first genre") << 4600 << "Blues";
    QTest::newRow("4747 last genre") << 4747 << "Synthpop";
    QTest::newRow("4629 genre 29") << 4629 << "Jazz & Funk";
    QTest::newRow("12216 ends in a line feed") << 12216 << "Low quality\n";
    QTest::newRow("12231") << 12231 << "320 44100 Hz";
    QTest::newRow("14013") << 14013 << " %";
    QTest::newRow("20007") << 20007 << " . Please select a new directory/different media.";
    QTest::newRow("25415 typo kept") << 25415 << "Set postion of selected song";
    QTest::newRow("27000 leading blank")
        << 27000 << " runs with a minimum resolution of 800x600 and a color depth of 16 bits. Please change the relevant display properties and restart the program. Please refer to your Windows Manual or the Help menu to find out how to change the screen settings.";
    QTest::newRow("27200") << 27200 << "Starting application...";
    QTest::newRow("40") << 40 << "Y";
    QTest::newRow("41") << 41 << "N";
  }
  void quotedTextsAreStoredExactly() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(LoadText(number), text);
  }

  void everyGenreNumberHasAText() {
    // Genres 0 to 148 map to numbers 4600 to 4748, and each must have a text. 4749 has none, so
    // LoadText gives an empty string.
    for (int genre = 0; genre <= 148; ++genre)
      QVERIFY2(HasText(4600 + genre), qPrintable(QString::number(4600 + genre)));
    QVERIFY(!HasText(4749));
    QCOMPARE(LoadText(4749), QString());  // a caller's fault: empty, reported on stderr
  }

  void tableFormatIsChecked() {
    QString error;
    // Accepted format: "number TAB text" lines, '#' comment lines, the escapes \t and \n, and
    // empty texts.
    QVERIFY(ParseTextTable(QStringLiteral("# c\n1\ta\\tb\\n\n2\t\n"), &error));
    // A repeated number fails, and the error names the second line.
    QVERIFY(!ParseTextTable(QStringLiteral("1\ta\n1\tb\n"), &error));  // duplicate number
    QVERIFY2(error.contains(QStringLiteral("line 2")), qPrintable(error));
    // A non-numeric number, one outside 16 bits (70000) and an unknown escape each fail.
    QVERIFY(!ParseTextTable(QStringLiteral("x\ta\n"), &error));
    QVERIFY(!ParseTextTable(QStringLiteral("70000\ta\n"), &error));  // not 16-bit
    QVERIFY(!ParseTextTable(QStringLiteral("3\tbad \\q escape\n"), &error));
  }
};

// Creates the application object and runs the test slots in declaration order.
QTEST_MAIN(MessageBoxTest)
#include "shell_message_dialog_test.moc"
