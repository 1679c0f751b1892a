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

#include "gui/controls/graphic_button.h"
#include "gui/convert/quality_dialog.h"
#include "gui/convert/conversion_progress_dialog.h"
#include "core/frame/settings.h"

using namespace velmora;

#include "core/frame/program_paths.h"
#include "gui/controls/graphic_button.h"
#include "gui/frame/help.h"
#include "dialog_help.h"

using velmora::dialog_test::HelpOpensOverTheDialog;

class ConvertDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> config_;

 private slots:
  void initTestCase() {
    config_ = std::make_unique<testsupport::TempDir>();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
  }

  void init() { Settings() = AppSettings{}; }

  void qualityDefaults() {
    QualityDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MP3 encoding quality settings"));
    QVERIFY(dialog.cbrOption->isChecked());
    QVERIFY(!dialog.vbrOption->isChecked());
    QCOMPARE(dialog.maxBitRateList->currentText(), QStringLiteral("128 44100 Hz"));
    QCOMPARE(dialog.minBitRateList->currentText(), QStringLiteral("128 44100 Hz"));
    QCOMPARE(dialog.stereoModeList->currentText(), QStringLiteral("Stereo"));
    QCOMPARE(dialog.qualityList->currentText(), QStringLiteral("Highest quality"));
    QCOMPARE(dialog.vbrQualityList->currentText(), QStringLiteral("Highest quality"));
    QCOMPARE(dialog.minBitRateList->count(), 14);
    QCOMPARE(dialog.maxBitRateList->itemText(0), QStringLiteral("32 11025 Hz"));
    QCOMPARE(dialog.maxBitRateList->itemText(13), QStringLiteral("320 44100 Hz"));
    QCOMPARE(dialog.qualityList->itemText(4), QStringLiteral("Lowest quality\n"));
    QCOMPARE(dialog.privateCheck->text(), QStringLiteral("Personal"));
    QVERIFY(dialog.copyrightCheck->isChecked());
    QVERIFY(!dialog.originalCheck->isChecked() && !dialog.privateCheck->isChecked() &&
            !dialog.crcCheck->isChecked() && !dialog.vbrHeaderCheck->isChecked());
    // CBR: the minimum list, VBR quality and VBR header are off.
    QVERIFY(!dialog.minBitRateList->isEnabled());
    QVERIFY(!dialog.vbrQualityList->isEnabled());
    QVERIFY(!dialog.vbrHeaderCheck->isEnabled());
    QVERIFY(dialog.maxBitRateList->isEnabled() && dialog.qualityList->isEnabled());
    QVERIFY(dialog.okButton->text().isEmpty());
  }

  void vbrClickEnablesItsControls() {
    QualityDialog dialog;
    dialog.show();
    dialog.vbrOption->click();
    QVERIFY(dialog.vbrOption->isChecked());
    QVERIFY(dialog.minBitRateList->isEnabled() && dialog.vbrQualityList->isEnabled() &&
            dialog.vbrHeaderCheck->isEnabled());
    QVERIFY(!dialog.qualityList->isEnabled());
    QVERIFY(dialog.crcCheck->isEnabled());
  }

  void cancelRestoresAndOkSaves() {
    QWidget owner;
    QualityDialog dialog(&owner);
    dialog.show();
    dialog.vbrOption->click();
    dialog.copyrightCheck->setChecked(false);
    dialog.crcCheck->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isHidden());
    QVERIFY(owner.isEnabled());
    QVERIFY(dialog.cbrOption->isChecked());
    QVERIFY(dialog.copyrightCheck->isChecked());
    QVERIFY(!dialog.crcCheck->isChecked());
    QVERIFY(Settings().quality.cbr);

    dialog.show();
    dialog.vbrOption->click();
    dialog.minBitRateList->setCurrentIndex(3);
    dialog.maxBitRateList->setCurrentIndex(13);
    dialog.vbrQualityList->setCurrentIndex(2);
    dialog.originalCheck->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isHidden());
    QVERIFY(Settings().quality.vbr);
    QVERIFY(!Settings().quality.cbr);
    QCOMPARE(Settings().quality.minBitRate, int16_t{3});
    QCOMPARE(Settings().quality.maxBitRate, int16_t{13});
    QCOMPARE(Settings().quality.vbrQuality, int16_t{2});

    // OK wrote the store: a fresh load reads the same choices.
    std::unique_ptr<QSettings> store(OpenSettingsStore());
    QCOMPARE(store->value(QStringLiteral("MP3MaxBitRate")).toString(), QStringLiteral("13"));
    QCOMPARE(store->value(QStringLiteral("MP3VBR")).toString(), QStringLiteral("True"));
    QCOMPARE(store->value(QStringLiteral("MP3Orginal")).toString(), QStringLiteral("True"));
  }

  void storedIndexOutsideTheListFallsBack() {
    Settings().quality.maxBitRate = 40;
    Settings().quality.quality = -3;
    QualityDialog dialog;
    QCOMPARE(dialog.maxBitRateList->currentIndex(), 8);
    QCOMPARE(dialog.qualityList->currentIndex(), 0);
  }

  void progressFieldsAfterLoading() {
    ConversionProgressDialog progress;
    QCOMPARE(progress.windowTitle(), QStringLiteral("VELMORA MP3 Encoder"));
    QCOMPARE(progress.titleLabel->text(), QStringLiteral("Status"));
    QCOMPARE(progress.detailsLabel->text(), QStringLiteral("One moment please..."));
    for (QLabel* value : {progress.percentLabel, progress.speedLabel,
                          progress.remainingLabel, progress.elapsedLabel,
                          progress.fileNumberLabel, progress.fileCountLabel})
      QCOMPARE(value->text(), QStringLiteral("--"));
    QCOMPARE(progress.figureCaptions[2]->text(), QStringLiteral("Time remaining"));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!progress.cancelRequested);
  }

  void setProzentClampsAndStopsAfterCancel() {
    ConversionProgressDialog progress;
    progress.show();
    progress.SetPercent(0);
    QCOMPARE(progress.progressBar->value(), 1);
    QCOMPARE(progress.progressBar->toolTip(), QStringLiteral("Current process at 1 %"));
    progress.SetPercent(250);
    QCOMPARE(progress.progressBar->value(), 100);
    progress.SetPercent(40);
    QCOMPARE(progress.progressBar->value(), 40);

    QTest::mouseClick(progress.cancelButton, Qt::LeftButton);
    QVERIFY(progress.cancelRequested);
    QVERIFY(progress.Cancelled());
    progress.SetPercent(70);
    QCOMPARE(progress.progressBar->value(), 40);
    progress.SetCancelled(false);
    progress.SetPercent(70);
    QCOMPARE(progress.progressBar->value(), 70);

    // Esc does not cancel.
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(!progress.cancelRequested);
    QVERIFY(progress.isVisible());
  }

  void cancelWorksWhileTheOwnerIsDisabled() {
    QWidget owner;
    owner.show();
    ConversionProgressDialog progress(&owner);
    progress.show();
    owner.setEnabled(false);
    QVERIFY(progress.cancelButton->isEnabled());
    QTest::mouseClick(progress.cancelButton, Qt::LeftButton);
    QVERIFY(progress.cancelRequested);
  }

  void progressMovesByDragging() {
    ConversionProgressDialog progress;
    progress.show();
    progress.move(100, 100);
    const QPoint start = progress.pos();
    QTest::mousePress(&progress, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), progress.mapToGlobal(QPointF(35, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&progress, &move);
    QCOMPARE(progress.pos(), start + QPoint(30, 20));
  }
  void helpButtonAndF1OpenTheHelp() {
    QualityDialog dialog;
    HelpOpensOverTheDialog(dialog, [&dialog] { dialog.helpButton->click(); });
    QualityDialog second;
    HelpOpensOverTheDialog(second, [&second] { QTest::keyClick(&second, Qt::Key_F1); });
  }
};

QTEST_MAIN(ConvertDialogsTest)
#include "convert_dialogs_test.moc"
