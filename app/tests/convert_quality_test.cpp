// Turning the quality choices into encoder parameters, and the progress figures.
#include <QTest>

#include "core/convert/progress_figures.h"
#include "core/convert/quality_handover.h"

using namespace velmora;

Q_DECLARE_METATYPE(Mp3QualitySettings)

namespace {

// Starts from a value-initialised Mp3EncodeParams so every row sees the same zeroed fields. It
// runs the flag-and-quality step before the step that depends on the source's sample rate and
// channel count. That order matters: the source step may cap or override what the first step set.
Mp3EncodeParams HandOver(const Mp3QualitySettings& q, uint32_t rate, uint16_t channels) {
  Mp3EncodeParams p{};
  HandOverFlagsAndQuality(q, p);
  HandOverForSource(q, rate, channels, p);
  return p;
}

// Only the maximum index is set, and it is an index into a bit-rate list, not kbps. The rows map
// index 4 to 64, 8 to 128 and 13 to 320. The other fields keep their defaults, which the defaults
// row shows to be CBR at 128.
Mp3QualitySettings Cbr(int16_t maxIndex) {
  Mp3QualitySettings q;
  q.maxBitRate = maxIndex;
  return q;
}

// Clears cbr and sets vbr, then sets both bounds as given with no reordering. The row with min 12
// and max 8 relies on that.
Mp3QualitySettings Vbr(int16_t minIndex, int16_t maxIndex) {
  Mp3QualitySettings q;
  q.cbr = false;
  q.vbr = true;
  q.minBitRate = minIndex;
  q.maxBitRate = maxIndex;
  return q;
}

}  // namespace

class ConvertQualityTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives settings, a sample rate, and the expected bitRate and maxBitRate. The rows show
  // a ceiling rather than a replacement: at 22050 Hz, CBR 320 becomes 80 while CBR 64 stays 64. At
  // 11025 Hz, anything above 32 becomes 32. For VBR, each bound is capped on its own: 128..256 at
  // 22050 gives 80/80, while 32..64 at 22050 is left alone.
  void bitRates_data() {
    QTest::addColumn<Mp3QualitySettings>("quality");
    QTest::addColumn<uint>("rate");
    QTest::addColumn<int>("bitRate");
    QTest::addColumn<int>("maxBitRate");
    QTest::newRow("defaults: CBR 128 at 44100") << Mp3QualitySettings{} << 44100u << 128 << 128;
    QTest::newRow("CBR 128 at 22050 -> 80") << Cbr(8) << 22050u << 80 << 80;
    QTest::newRow("CBR 320 at 22050 -> 80") << Cbr(13) << 22050u << 80 << 80;
    QTest::newRow("CBR 320 at 11025 -> 32") << Cbr(13) << 11025u << 32 << 32;
    QTest::newRow("CBR 320 at 44100") << Cbr(13) << 44100u << 320 << 320;
    QTest::newRow("CBR 320 at 48000") << Cbr(13) << 48000u << 320 << 320;
    QTest::newRow("CBR 64 at 22050 stays") << Cbr(4) << 22050u << 64 << 64;
    // Together with the 8000 Hz row, this shows that the cap applies to the exact rates 22050 and
    // 11025, not to a range of rates below them.
    QTest::newRow("CBR 320 at 22051 not capped") << Cbr(13) << 22051u << 320 << 320;
    QTest::newRow("CBR 320 at 8000 not capped") << Cbr(13) << 8000u << 320 << 320;
    QTest::newRow("VBR 128..256 at 22050 -> 80/80") << Vbr(8, 12) << 22050u << 80 << 80;
    QTest::newRow("VBR 128..256 at 44100") << Vbr(8, 12) << 44100u << 128 << 256;
    QTest::newRow("VBR 40..320 at 11025 -> 32/32") << Vbr(1, 13) << 11025u << 32 << 32;
    QTest::newRow("VBR 32..64 at 22050") << Vbr(0, 4) << 22050u << 32 << 64;
    QTest::newRow("VBR min above max handed over as chosen") << Vbr(12, 8) << 44100u << 256 << 128;
    // An index outside the list falls back to 128 kbps instead of failing.
    QTest::newRow("index outside the list counts as 128") << Cbr(99) << 44100u << 128 << 128;
  }

  void bitRates() {
    QFETCH(Mp3QualitySettings, quality);
    QFETCH(uint, rate);
    QFETCH(int, bitRate);
    QFETCH(int, maxBitRate);
    // Passes two channels so that the mono override cannot touch this test; only the two bit-rate
    // fields are compared.
    const Mp3EncodeParams p = HandOver(quality, rate, 2);
    QCOMPARE(p.bitRate, bitRate);
    QCOMPARE(p.maxBitRate, maxBitRate);
  }

  // Index i maps to level 2i+1, so indices 0..4 give 1, 3, 5, 7, 9. vbrQuality is driven in
  // reverse so both fields get different values in the same pass. For example, at i = 1, quality
  // is 3 and vbrQuality index 3 gives 7.
  void qualityLevels() {
    const int expected[] = {1, 3, 5, 7, 9};
    for (int16_t index = 0; index < 5; ++index) {
      Mp3QualitySettings q;
      q.quality = index;
      q.vbrQuality = static_cast<int16_t>(4 - index);
      const Mp3EncodeParams p = HandOver(q, 44100, 2);
      QCOMPARE(p.quality, expected[index]);
      QCOMPARE(p.vbrQuality, expected[4 - index]);
    }
    // A list without selection leaves the field as it was (from the previous file).
    Mp3EncodeParams p{};
    // Only HandOverFlagsAndQuality is called here, not HandOver. HandOver would start from a
    // zeroed struct and could not show that -1 leaves these preset values in place.
    p.quality = 7;
    p.vbrQuality = 3;
    Mp3QualitySettings q;
    q.quality = -1;
    q.vbrQuality = -1;
    HandOverFlagsAndQuality(q, p);
    QCOMPARE(p.quality, 7);
    QCOMPARE(p.vbrQuality, 3);
  }

  // For two channels, every stereo mode 0..3 passes through unchanged. For one channel, the result
  // is 3 whatever mode was chosen.
  void stereoModeAndMono() {
    for (int16_t mode = 0; mode < 4; ++mode) {
      Mp3QualitySettings q;
      q.stereoMode = mode;
      QCOMPARE(HandOver(q, 44100, 2).stereoMode, int32_t{mode});
      QCOMPARE(HandOver(q, 44100, 1).stereoMode, 3);
    }
  }

  void flags() {
    Mp3QualitySettings q;
    Mp3EncodeParams p = HandOver(q, 44100, 2);
    QCOMPARE(p.copyright, 1);
    QCOMPARE(p.original + p.privateBit + p.crc + p.writeVbrHeader, 0);
    q.copyright = false;
    q.original = q.privateFlag = q.writeCrc = q.vbrWriteHeader = true;
    p = HandOver(q, 44100, 2);
    QCOMPARE(p.copyright, 0);
    QCOMPARE(p.original, 1);
    QCOMPARE(p.privateBit, 1);
    QCOMPARE(p.crc, 1);
    QCOMPARE(p.writeVbrHeader, 1);
  }

  // Remaining time is elapsed × (100 − percent) / percent. At 25 % after 10 s that is 30 s; at 1 %
  // after 61 s it is 6039 s, shown as 01:40:39. For speed, the first two rows tie 300 000 bytes
  // done in 2 s to 1.0 x and 15 000 000 in 10 s to 10.0 x. The done row also shows milliseconds
  // dropped: 3 723 004 ms is shown as 01:02:03.
  void progressFigures_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qint64>("fileBytes");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("25 % after 10 s") << 25 << qint64{10000} << qint64{60000000}
                                      << QStringLiteral("10.0 x") << QStringLiteral("00:00:10")
                                      << QStringLiteral("00:00:30");
    QTest::newRow("single speed") << 50 << qint64{2000} << qint64{600000}
                                  << QStringLiteral("1.0 x") << QStringLiteral("00:00:02")
                                  << QStringLiteral("00:00:02");
    QTest::newRow("done") << 100 << qint64{3723004} << qint64{150000}
                          << QStringLiteral("0.0 x") << QStringLiteral("01:02:03")
                          << QStringLiteral("00:00:00");
    QTest::newRow("1 % after 61 s") << 1 << qint64{61000} << qint64{0} << QStringLiteral("0.0 x")
                                    << QStringLiteral("00:01:01") << QStringLiteral("01:40:39");
  }

  void progressFigures() {
    QFETCH(int, percent);
    QFETCH(qint64, elapsedMs);
    QFETCH(qint64, fileBytes);
    QFETCH(QString, speed);
    QFETCH(QString, elapsed);
    QFETCH(QString, remaining);
    const ProgressFigures f = ComputeProgressFigures(percent, elapsedMs, fileBytes);
    QCOMPARE(f.speed, speed);
    QCOMPARE(f.elapsed, elapsed);
    QCOMPARE(f.remaining, remaining);
  }
};

QTEST_MAIN(ConvertQualityTest)
#include "convert_quality_test.moc"
