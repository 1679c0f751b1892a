// The run-time binder on the real libmp3codec.so of the build: lazy loading, calls, and
// clear reports for a missing library or function.
#include "core/shell/binder.h"
#include "gui/shell/message_dialog.h"
#include "core/shell/texts.h"

#include <testsupport/tempdir.h>

#include <QFile>
#include <QTest>

using namespace velmora;

// Fixture for BoundFunction and BoundLibrary, which resolve libraries from the build's library
// folder. Every bind-failure report of a test lands in reports_, and init empties it first, so
// counts in each test start at zero.
class BinderTest : public QObject {
  Q_OBJECT

 private:
  // Messages passed to the bind-failure handler during the current test. Tests count them or print
  // them as the failure text.
  QStringList reports_;

 private slots:
  // Runs once before all tests, so every library name is looked up in the build's library
  // directory.
  void initTestCase() { SetLibraryFolder(QStringLiteral(VELMORA_BUILD_LIB_DIR)); }
  // Runs before each test, so no report from an earlier test is counted.
  void init() {
    reports_.clear();
    SetBindFailureHandler([this](const QString& message) { reports_ << message; });
  }
  // Removes the handler after each test, so no later failure calls a lambda that still refers to
  // this fixture.
  void cleanup() { SetBindFailureHandler({}); }

  void loadsAtTheFirstCallAndCallsTheRealFunction() {
    // Constructing the two BoundFunction objects must not load the library. The check below
    // expects that nothing in the process has loaded it before this first test.
    BoundFunction<int32_t(const char*, const char*)> uncook(kMp3CodecLibrary, "UncookMp3");
    BoundFunction<int32_t()> status(kMp3CodecLibrary, "Mp32WAVGetEncodeStatus");
    QVERIFY2(!BoundLibrary::Get(QLatin1String(kMp3CodecLibrary)).Loaded(),
             "the library was loaded before any call");

    ::testsupport::TempDir dir;
    const std::string source = (dir.path() / "in.txt").string();
    const std::string target = (dir.path() / "out.txt").string();
    {
      QFile file(QString::fromStdString(source));
      QVERIFY(file.open(QIODevice::WriteOnly));
      // The input mixes CRLF pairs with a lone CR. The expected output below shows that only CRLF
      // pairs become LF and the lone CR is kept.
      file.write("a\r\nb\rc\r\n");
    }
    // This first Call loads the library and resolves the export. An empty optional means binding
    // failed, and the collected reports then become the failure message.
    const std::optional<int32_t> result = uncook.Call(source.c_str(), target.c_str());
    QVERIFY2(result.has_value(), qPrintable(reports_.join(u'\n')));
    QCOMPARE(*result, 0);
    QFile out(QString::fromStdString(target));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("a\nb\rc\n"));

    const BoundLibrary& library = BoundLibrary::Get(QLatin1String(kMp3CodecLibrary));
    QVERIFY(library.Loaded());
    // The loaded path is the folder from initTestCase joined with the library's file name.
    QCOMPARE(library.LoadedPath(), QStringLiteral(VELMORA_BUILD_LIB_DIR "/libmp3codec.so"));
    // Comparing with a filled optional separates a real return value from the empty optional of a
    // failed bind.
    QCOMPARE(status.Call(), std::optional<int32_t>(-1024));  // no conversion exists
    QVERIFY(reports_.isEmpty());
  }

  // Calling an unknown export twice gives an empty optional both times but only one report. The
  // report names both the export and the library file.
  void missingFunctionIsReportedOnce() {
    BoundFunction<int32_t()> missing(kMp3CodecLibrary, "NoSuchExport");
    QCOMPARE(missing.Call(), std::optional<int32_t>());
    QCOMPARE(missing.Call(), std::optional<int32_t>());
    QVERIFY(!missing.Available());
    QCOMPARE(reports_.size(), 1);
    QVERIFY2(reports_.at(0).contains(QStringLiteral("NoSuchExport")), qPrintable(reports_.at(0)));
    QVERIFY(reports_.at(0).contains(QStringLiteral("libmp3codec.so")));
  }

  void missingLibraryIsReported() {
    // For a void function, Call's result converts to false when the library cannot be loaded. The
    // report starts with a fixed sentence that names the library.
    BoundFunction<void(int)> gone("libvelmora-not-there.so", "Anything");
    QVERIFY(!gone.Call(3));
    QCOMPARE(reports_.size(), 1);
    QVERIFY2(reports_.at(0).startsWith(
                 QStringLiteral("The library libvelmora-not-there.so could not be loaded.")),
             qPrintable(reports_.at(0)));
  }

  void theWindowProgramsHandlerShowsAMessage() {
    // ShowBindFailure forwards the failure to ShowMessage. The message handler intercepts it, so
    // no window opens, and it records text, style and title.
    SetBindFailureHandler(ShowBindFailure);
    QStringList shown;
    SetMessageHandler([&shown](const QString& text, int style, const QString& title) {
      shown << text << QString::number(style) << title;
      return kResultOk;
    });
    BoundFunction<int32_t()> missing(kSonabusLibrary, "NotAnExportOfSonabus");
    QVERIFY(!missing.Call().has_value());
    // The handler is removed before any check, because a failing QCOMPARE returns early and would
    // leave the handler capturing the local list.
    SetMessageHandler({});
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown.at(0).contains(QStringLiteral("NotAnExportOfSonabus")), qPrintable(shown.at(0)));
    QCOMPARE(shown.at(1), QStringLiteral("1"));
    QCOMPARE(shown.at(2), LoadText(0));
  }
};

QTEST_MAIN(BinderTest)
#include "shell_binder_test.moc"
