// The quality dialog and the progress dialog as windows (offscreen): defaults, the
// enabling rule, OK saving and cancel restoring, the bar and the cancel flag.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBrowser>

#include <testsupport/tempdir.h>

#include "tests/find_widget.h"
#include "gui/controls/graphic_button.h"
#include "gui/convert/quality_dialog.h"
#include "gui/convert/conversion_progress_dialog.h"
#include "core/shell/settings.h"

using namespace velmora;

#include "core/shell/program_paths.h"
#include "gui/controls/graphic_button.h"
#include "gui/shell/help.h"
#include "dialog_help.h"

using velmora::dialog_test::HelpOpensOverTheDialog;

// Exercises the MP3 quality dialog and the conversion progress dialog as real widgets, finding
// their children by object name through Widget<T>. Settings go to a private XDG_CONFIG_HOME made
// once per run, and the in-memory Settings() is reset before every test, so each test starts from
// defaults. The quality dialog's tests check its defaults, how the CBR/VBR choice enables
// controls, and that Esc restores the loaded values while Return writes both Settings() and the
// on-disk store. The progress dialog's tests check its labels, how the percentage is clamped, the
// cancel flag, dragging, and that cancel still works when the owner is disabled.
class ConvertDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> config_;

 private slots:
  void initTestCase() {
    config_ = std::make_unique<testsupport::TempDir>();
    // On Linux, QSettings places its files under XDG_CONFIG_HOME. Setting it before any dialog
    // opens the store keeps every save in the temporary folder and out of the user's
    // configuration.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
  }

  // Replaces the in-memory settings with a default AppSettings before each test, so an OK-save in
  // one test cannot change another test's defaults. The on-disk store in the temporary folder is
  // not cleared.
  void init() { Settings() = AppSettings{}; }

  // With default settings the dialog opens in CBR mode with the listed texts. The bit-rate lists
  // hold 14 entries, from index 0 "32 11025 Hz" to index 13 "320 44100 Hz".
  void qualityDefaults() {
    QualityDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MP3 encoding quality settings"));
    QVERIFY(Widget<QRadioButton>(&dialog, "cbrOption")->isChecked());
    QVERIFY(!Widget<QRadioButton>(&dialog, "vbrOption")->isChecked());
    QCOMPARE(Widget<QComboBox>(&dialog, "maxBitRateList")->currentText(), QStringLiteral("128 44100 Hz"));
    QCOMPARE(Widget<QComboBox>(&dialog, "minBitRateList")->currentText(), QStringLiteral("128 44100 Hz"));
    QCOMPARE(Widget<QComboBox>(&dialog, "stereoModeList")->currentText(), QStringLiteral("Stereo"));
    QCOMPARE(Widget<QComboBox>(&dialog, "qualityList")->currentText(), QStringLiteral("Highest quality"));
    QCOMPARE(Widget<QComboBox>(&dialog, "vbrQualityList")->currentText(), QStringLiteral("Highest quality"));
    QCOMPARE(Widget<QComboBox>(&dialog, "minBitRateList")->count(), 14);
    QCOMPARE(Widget<QComboBox>(&dialog, "maxBitRateList")->itemText(0), QStringLiteral("32 11025 Hz"));
    QCOMPARE(Widget<QComboBox>(&dialog, "maxBitRateList")->itemText(13), QStringLiteral("320 44100 Hz"));
    // The expected text is compared exactly as the item holds it, including the trailing newline.
    QCOMPARE(Widget<QComboBox>(&dialog, "qualityList")->itemText(4), QStringLiteral("Lowest quality\n"));
    QCOMPARE(Widget<QCheckBox>(&dialog, "privateCheck")->text(), QStringLiteral("Personal"));
    QVERIFY(Widget<QCheckBox>(&dialog, "copyrightCheck")->isChecked());
    QVERIFY(!Widget<QCheckBox>(&dialog, "originalCheck")->isChecked() && !Widget<QCheckBox>(&dialog, "privateCheck")->isChecked() &&
            !Widget<QCheckBox>(&dialog, "crcCheck")->isChecked() && !Widget<QCheckBox>(&dialog, "vbrHeaderCheck")->isChecked());
    // CBR: the minimum list, VBR quality and VBR header are off.
    QVERIFY(!Widget<QComboBox>(&dialog, "minBitRateList")->isEnabled());
    // This and the lines around it check the CBR enabling rule: the VBR-only controls are
    // disabled, while the maximum list and the CBR quality list stay enabled.
    QVERIFY(!Widget<QComboBox>(&dialog, "vbrQualityList")->isEnabled());
    QVERIFY(!Widget<QCheckBox>(&dialog, "vbrHeaderCheck")->isEnabled());
    QVERIFY(Widget<QComboBox>(&dialog, "maxBitRateList")->isEnabled() && Widget<QComboBox>(&dialog, "qualityList")->isEnabled());
    // The OK button is a GraphicButton that carries no text label.
    QVERIFY(Widget<GraphicButton>(&dialog, "okButton")->text().isEmpty());
  }

  // Clicking VBR swaps which controls are enabled: the minimum list, VBR quality and VBR header
  // turn on, and the CBR quality list turns off. The CRC box stays enabled in both modes.
  void vbrClickEnablesItsControls() {
    QualityDialog dialog;
    dialog.show();
    Widget<QRadioButton>(&dialog, "vbrOption")->click();
    QVERIFY(Widget<QRadioButton>(&dialog, "vbrOption")->isChecked());
    QVERIFY(Widget<QComboBox>(&dialog, "minBitRateList")->isEnabled() && Widget<QComboBox>(&dialog, "vbrQualityList")->isEnabled() &&
            Widget<QCheckBox>(&dialog, "vbrHeaderCheck")->isEnabled());
    QVERIFY(!Widget<QComboBox>(&dialog, "qualityList")->isEnabled());
    QVERIFY(Widget<QCheckBox>(&dialog, "crcCheck")->isEnabled());
  }

  // Esc must undo every change made while the dialog was shown and leave Settings() untouched.
  // Return must save the lists' current indices, not their texts.
  void cancelRestoresAndOkSaves() {
    QWidget owner;
    QualityDialog dialog(&owner);
    dialog.show();
    Widget<QRadioButton>(&dialog, "vbrOption")->click();
    Widget<QCheckBox>(&dialog, "copyrightCheck")->setChecked(false);
    Widget<QCheckBox>(&dialog, "crcCheck")->setChecked(true);
    // Esc cancels: the dialog hides, the owner is left enabled, and each control returns to the
    // value it had when the dialog was shown.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isHidden());
    QVERIFY(owner.isEnabled());
    QVERIFY(Widget<QRadioButton>(&dialog, "cbrOption")->isChecked());
    QVERIFY(Widget<QCheckBox>(&dialog, "copyrightCheck")->isChecked());
    QVERIFY(!Widget<QCheckBox>(&dialog, "crcCheck")->isChecked());
    QVERIFY(Settings().quality.cbr);

    dialog.show();
    Widget<QRadioButton>(&dialog, "vbrOption")->click();
    Widget<QComboBox>(&dialog, "minBitRateList")->setCurrentIndex(3);
    Widget<QComboBox>(&dialog, "maxBitRateList")->setCurrentIndex(13);
    Widget<QComboBox>(&dialog, "vbrQualityList")->setCurrentIndex(2);
    Widget<QCheckBox>(&dialog, "originalCheck")->setChecked(true);
    // Return acts as OK. It stores the VBR choice and each list's index: minimum 3, maximum 13,
    // VBR quality 2.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isHidden());
    QVERIFY(Settings().quality.vbr);
    QVERIFY(!Settings().quality.cbr);
    QCOMPARE(Settings().quality.minBitRate, int16_t{3});
    QCOMPARE(Settings().quality.maxBitRate, int16_t{13});
    QCOMPARE(Settings().quality.vbrQuality, int16_t{2});

    // OK wrote the store: a fresh load reads the same choices.
    std::unique_ptr<QSettings> store(OpenSettingsStore());
    // The store keeps values as strings. A list index is written as its decimal text ("13") and a
    // boolean as "True". The key names are used exactly as the store spells them.
    QCOMPARE(store->value(QStringLiteral("MP3MaxBitRate")).toString(), QStringLiteral("13"));
    QCOMPARE(store->value(QStringLiteral("MP3VBR")).toString(), QStringLiteral("True"));
    QCOMPARE(store->value(QStringLiteral("MP3Orginal")).toString(), QStringLiteral("True"));
  }

  // A stored index outside a list's range is not applied. A maximum of 40, beyond the last index
  // 13, puts that list at index 8, and a negative quality index of -3 puts its list at 0.
  void storedIndexOutsideTheListFallsBack() {
    Settings().quality.maxBitRate = 40;
    Settings().quality.quality = -3;
    QualityDialog dialog;
    QCOMPARE(Widget<QComboBox>(&dialog, "maxBitRateList")->currentIndex(), 8);
    QCOMPARE(Widget<QComboBox>(&dialog, "qualityList")->currentIndex(), 0);
  }

  // A freshly built progress dialog shows placeholder texts, with "--" in every value label. It is
  // frameless and starts with the cancel flag clear.
  void progressFieldsAfterLoading() {
    ConversionProgressDialog progress;
    QCOMPARE(progress.windowTitle(), QStringLiteral("VELMORA MP3 Encoder"));
    QCOMPARE(Widget<QLabel>(&progress, "titleLabel")->text(), QStringLiteral("Status"));
    QCOMPARE(Widget<QLabel>(&progress, "detailsLabel")->text(), QStringLiteral("One moment please..."));
    for (QLabel* value : {Widget<QLabel>(&progress, "percentLabel"), Widget<QLabel>(&progress, "speedLabel"),
                          Widget<QLabel>(&progress, "remainingLabel"), Widget<QLabel>(&progress, "elapsedLabel"),
                          Widget<QLabel>(&progress, "fileNumberLabel"), Widget<QLabel>(&progress, "fileCountLabel")})
      QCOMPARE(value->text(), QStringLiteral("--"));
    QCOMPARE(Widget<QLabel>(&progress, "remainingCaption")->text(), QStringLiteral("Time remaining"));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!progress.Cancelled());
  }

  // SetPercent clamps its argument to 1..100 before showing it: 0 becomes 1 and 250 becomes 100.
  // The tooltip reports the clamped value.
  void setProzentClampsAndStopsAfterCancel() {
    ConversionProgressDialog progress;
    progress.show();
    progress.SetPercent(0);
    QCOMPARE(Widget<QProgressBar>(&progress, "progressBar")->value(), 1);
    QCOMPARE(Widget<QProgressBar>(&progress, "progressBar")->toolTip(), QStringLiteral("Current process at 1 %"));
    progress.SetPercent(250);
    QCOMPARE(Widget<QProgressBar>(&progress, "progressBar")->value(), 100);
    progress.SetPercent(40);
    QCOMPARE(Widget<QProgressBar>(&progress, "progressBar")->value(), 40);

    // Once the cancel button is clicked, SetPercent is ignored: the bar stays at 40 until
    // SetCancelled(false) clears the flag. Only then does 70 show.
    QTest::mouseClick(Widget<GraphicButton>(&progress, "cancelButton"), Qt::LeftButton);
    QVERIFY(progress.Cancelled());
    QVERIFY(progress.Cancelled());
    progress.SetPercent(70);
    QCOMPARE(Widget<QProgressBar>(&progress, "progressBar")->value(), 40);
    progress.SetCancelled(false);
    progress.SetPercent(70);
    QCOMPARE(Widget<QProgressBar>(&progress, "progressBar")->value(), 70);

    // Esc does not cancel.
    QTest::keyClick(&progress, Qt::Key_Escape);
    // Esc neither sets the cancel flag nor hides the progress dialog, so the cancel button is the
    // only way to cancel.
    QVERIFY(!progress.Cancelled());
    QVERIFY(progress.isVisible());
  }

  void cancelWorksWhileTheOwnerIsDisabled() {
    QWidget owner;
    owner.show();
    ConversionProgressDialog progress(&owner);
    progress.show();
    // The owner is disabled, as it can be while a conversion runs. The progress dialog's cancel
    // button must still be enabled and still set the flag.
    owner.setEnabled(false);
    QVERIFY(Widget<GraphicButton>(&progress, "cancelButton")->isEnabled());
    QTest::mouseClick(Widget<GraphicButton>(&progress, "cancelButton"), Qt::LeftButton);
    QVERIFY(progress.Cancelled());
  }

  void progressMovesByDragging() {
    ConversionProgressDialog progress;
    progress.show();
    progress.move(100, 100);
    const QPoint start = progress.pos();
    // A press at (5,5) followed by a move to (35,25) with the left button held is a drag of
    // (30,20). The window must end exactly that far from where it started.
    QTest::mousePress(&progress, Qt::LeftButton, {}, QPoint(5, 5));
    // The move event lists LeftButton among its held buttons, which is how the dialog sees a drag
    // in progress. It is sent straight to the dialog.
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), progress.mapToGlobal(QPointF(35, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&progress, &move);
    QCOMPARE(progress.pos(), start + QPoint(30, 20));
  }
  // Help is opened once by the help button and once by F1, each on a new dialog.
  // HelpOpensOverTheDialog runs the given trigger and checks the result.
  void helpButtonAndF1OpenTheHelp() {
    QualityDialog dialog;
    HelpOpensOverTheDialog(dialog, [&dialog] { Widget<GraphicButton>(&dialog, "helpButton")->click(); });
    QualityDialog second;
    HelpOpensOverTheDialog(second, [&second] { QTest::keyClick(&second, Qt::Key_F1); });
  }
};

QTEST_MAIN(ConvertDialogsTest)
#include "convert_dialogs_test.moc"
