// Deleting a tag through the wave engine library's ResizeFile, bound at the first call.
#include <QTest>

#include <cstring>

#include <testsupport/tempdir.h>
#include <testsupport/wav.h>

#include "core/shell/binder.h"
#include "gui/shell/message_dialog.h"
#include "core/tags/id3v1.h"
#include "gui/tags/tag_error_box.h"

using namespace velmora;
using testsupport::Bytes;

namespace {

// Builds a file of `before` bytes of 0x42 followed by a 128-byte tag record whose three identifier
// bytes are `id`. Tests can then vary both the size in front and whether the identifier matches.
Bytes WithBlock(size_t before, const char* id) {
  Bytes file(before, 0x42);
  Id3v1Tag tag = EmptyTag();
  std::memcpy(tag.tagId, id, 3);
  SetTagText(tag.title, QStringLiteral("Cut me"));
  // The record is appended as its raw 128 bytes, taken straight from the Id3v1Tag object.
  const auto* p = reinterpret_cast<const uint8_t*>(&tag);
  file.insert(file.end(), p, p + 128);
  return file;
}

}  // namespace

class TagsDeleteTest : public QObject {
  Q_OBJECT

  QStringList messages_;

 private slots:
  void initTestCase() {
    // Both handlers collect into messages_. cleanup then fails any test that left a message it did
    // not clear.
    SetBindFailureHandler([this](const QString& m) { messages_.append(m); });
    SetMessageHandler([this](const QString& text, int, const QString&) -> int16_t {
      messages_.append(text);
      return kResultOk;
    });
  }
  void cleanupTestCase() {
    SetMessageHandler({});
    SetBindFailureHandler({});
  }
  void init() { messages_.clear(); }
  void cleanup() { QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n'))); }

  void deletes_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("sizeAfter");
    // Only a file longer than 128 bytes that ends in an upper-case "TAG" record loses 128 bytes. A
    // 128-byte file and a lower-case identifier leave the file whole.
    QTest::newRow("129 bytes with a tag keep 1") << 1 << "TAG" << qint64{1};
    QTest::newRow("a longer file loses exactly 128") << 5000 << "TAG" << qint64{5000};
    QTest::newRow("lower-case tag is no tag") << 5000 << "tag" << qint64{5128};
    QTest::newRow("128 bytes count as no tag") << 0 << "TAG" << qint64{128};
  }

  void deletes() {
    QFETCH(int, before);
    QFETCH(QString, id);
    QFETCH(qint64, sizeAfter);
    testsupport::TempDir dir;
    const Bytes content = WithBlock(size_t(before), id.toLatin1().constData());
    testsupport::WriteFileBytes(dir / "song.mp3", content);
    DeleteTag(QString::fromStdString((dir / "song.mp3").string()), MessageBoxTagErrorReporter());
    const Bytes after = testsupport::ReadFileBytes(dir / "song.mp3");
    QCOMPARE(qint64(after.size()), sizeAfter);
    // Whatever remains must be an unchanged prefix of the original, so deleting only ever cuts
    // from the end.
    QVERIFY(std::equal(after.begin(), after.end(), content.begin()));
  }

  // A missing file produces exactly one message through the message-box reporter. Clearing it
  // afterwards keeps cleanup from failing the test.
  void missingFileIsReported() {
    testsupport::TempDir dir;
    DeleteTag(QString::fromStdString((dir / "gone.mp3").string()), MessageBoxTagErrorReporter());
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_.first().startsWith(QStringLiteral("Error writing to file gone.mp3!")));
    messages_.clear();
  }
};

QTEST_MAIN(TagsDeleteTest)
#include "tags_delete_test.moc"
