// The quality dialog and the progress dialog as windows (offscreen): defaults, the
// enabling rule, OK saving and cancel restoring, the bar and the cancel flag.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <testsupport/tempdir.h>

#include "gui/controls/graphic_button.h"
#include "gui/convert/frmMP3info.h"
#include "gui/convert/frmSchreibFortschritt.h"
#include "core/frame/settings.h"

using namespace velmora;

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
    frmMP3info dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MP3 encoding quality settings"));
    QVERIFY(dialog.optCBR->isChecked());
    QVERIFY(!dialog.optVBR->isChecked());
    QCOMPARE(dialog.cmbMaxBitrate->currentText(), QStringLiteral("128 44100 Hz"));
    QCOMPARE(dialog.cmbMinBitRate->currentText(), QStringLiteral("128 44100 Hz"));
    QCOMPARE(dialog.cmbStereoMode->currentText(), QStringLiteral("Stereo"));
    QCOMPARE(dialog.cmbQuality->currentText(), QStringLiteral("Highest quality"));
    QCOMPARE(dialog.cmbVBRQuality->currentText(), QStringLiteral("Highest quality"));
    QCOMPARE(dialog.cmbMinBitRate->count(), 14);
    QCOMPARE(dialog.cmbMaxBitrate->itemText(0), QStringLiteral("32 11025 Hz"));
    QCOMPARE(dialog.cmbMaxBitrate->itemText(13), QStringLiteral("320 44100 Hz"));
    QCOMPARE(dialog.cmbQuality->itemText(4), QStringLiteral("Lowest quality\n"));
    QCOMPARE(dialog.chkPrivate->text(), QStringLiteral("Personal"));
    QVERIFY(dialog.chkCopyright->isChecked());
    QVERIFY(!dialog.chkOriginal->isChecked() && !dialog.chkPrivate->isChecked() &&
            !dialog.chkCRC->isChecked() && !dialog.chkWriteVBR->isChecked());
    // CBR: the minimum list, VBR quality and VBR header are off.
    QVERIFY(!dialog.cmbMinBitRate->isEnabled());
    QVERIFY(!dialog.cmbVBRQuality->isEnabled());
    QVERIFY(!dialog.chkWriteVBR->isEnabled());
    QVERIFY(dialog.cmbMaxBitrate->isEnabled() && dialog.cmbQuality->isEnabled());
    QVERIFY(dialog.btnOK->text().isEmpty());
  }

  void vbrClickEnablesItsControls() {
    frmMP3info dialog;
    dialog.show();
    dialog.optVBR->click();
    QVERIFY(dialog.optVBR->isChecked());
    QVERIFY(dialog.cmbMinBitRate->isEnabled() && dialog.cmbVBRQuality->isEnabled() &&
            dialog.chkWriteVBR->isEnabled());
    QVERIFY(!dialog.cmbQuality->isEnabled());
    QVERIFY(dialog.chkCRC->isEnabled());
  }

  void cancelRestoresAndOkSaves() {
    QWidget owner;
    frmMP3info dialog(&owner);
    dialog.show();
    dialog.optVBR->click();
    dialog.chkCopyright->setChecked(false);
    dialog.chkCRC->setChecked(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isHidden());
    QVERIFY(owner.isEnabled());
    QVERIFY(dialog.optCBR->isChecked());
    QVERIFY(dialog.chkCopyright->isChecked());
    QVERIFY(!dialog.chkCRC->isChecked());
    QVERIFY(Settings().quality.cbr);

    dialog.show();
    dialog.optVBR->click();
    dialog.cmbMinBitRate->setCurrentIndex(3);
    dialog.cmbMaxBitrate->setCurrentIndex(13);
    dialog.cmbVBRQuality->setCurrentIndex(2);
    dialog.chkOriginal->setChecked(true);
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
    frmMP3info dialog;
    QCOMPARE(dialog.cmbMaxBitrate->currentIndex(), 8);
    QCOMPARE(dialog.cmbQuality->currentIndex(), 0);
  }

  void progressFieldsAfterLoading() {
    frmSchreibFortschritt progress;
    QCOMPARE(progress.windowTitle(), QStringLiteral("VELMORA MP3 Encoder"));
    QCOMPARE(progress.lblDialogTitel->text(), QStringLiteral("Status"));
    QCOMPARE(progress.lblSonstiges->text(), QStringLiteral("One moment please..."));
    for (QLabel* value : {progress.lblInsgKopiePro, progress.lblInsgKopieSpeed,
                          progress.LblInsgKopieRestzeit, progress.lblInsgKopieZeit,
                          progress.lblKopieNr, progress.lblKopieInsgAnz})
      QCOMPARE(value->text(), QStringLiteral("--"));
    QCOMPARE(progress.lblTitle[2]->text(), QStringLiteral("Time remaining"));
    QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!progress.bCancel);
  }

  void setProzentClampsAndStopsAfterCancel() {
    frmSchreibFortschritt progress;
    progress.show();
    progress.SetPercent(0);
    QCOMPARE(progress.pbStatus->value(), 1);
    QCOMPARE(progress.pbStatus->toolTip(), QStringLiteral("Current process at 1 %"));
    progress.SetPercent(250);
    QCOMPARE(progress.pbStatus->value(), 100);
    progress.SetPercent(40);
    QCOMPARE(progress.pbStatus->value(), 40);

    QTest::mouseClick(progress.imgAbbrechen, Qt::LeftButton);
    QVERIFY(progress.bCancel);
    QVERIFY(progress.Cancelled());
    progress.SetPercent(70);
    QCOMPARE(progress.pbStatus->value(), 40);
    progress.SetCancelled(false);
    progress.SetPercent(70);
    QCOMPARE(progress.pbStatus->value(), 70);

    // Esc does not cancel.
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(!progress.bCancel);
    QVERIFY(progress.isVisible());
  }

  void cancelWorksWhileTheOwnerIsDisabled() {
    QWidget owner;
    owner.show();
    frmSchreibFortschritt progress(&owner);
    progress.show();
    owner.setEnabled(false);
    QVERIFY(progress.imgAbbrechen->isEnabled());
    QTest::mouseClick(progress.imgAbbrechen, Qt::LeftButton);
    QVERIFY(progress.bCancel);
  }

  void progressMovesByDragging() {
    frmSchreibFortschritt progress;
    progress.show();
    progress.move(100, 100);
    const QPoint start = progress.pos();
    QTest::mousePress(&progress, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), progress.mapToGlobal(QPointF(35, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&progress, &move);
    QCOMPARE(progress.pos(), start + QPoint(30, 20));
  }
};

QTEST_MAIN(ConvertDialogsTest)
#include "convert_dialogs_test.moc"
