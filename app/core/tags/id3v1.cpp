#include "core/tags/id3v1.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "core/frame/texts.h"

namespace velmora {

namespace {

constexpr char kIdentifier[3] = {'T', 'A', 'G'};
constexpr int kFirstGenreText = 4600;
constexpr int kUnknownGenreText = 4748;
constexpr int kTextFileError = 20013;
constexpr int kTextFileInUse = 20014;

// Passes on the first message only: one failing step usually makes the following steps
// fail too, and one message per operation says all there is to say.
class ReportOnce {
 public:
  explicit ReportOnce(const TagErrorReporter& report) : report_(report) {}
  void operator()(const QString& path) {
    if (reported_) return;
    reported_ = true;
    if (report_) report_(TagFileErrorText(path));
  }

 private:
  const TagErrorReporter& report_;
  bool reported_ = false;
};

Id3v1Tag ReadTagOnce(const QString& path, ReportOnce& fail) {
  const Id3v1Tag empty = EmptyTag();
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    fail(path);
    return empty;
  }
  const qint64 length = info.size();
  if (length <= kTagBytes) return empty;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(path);
    return empty;
  }
  Id3v1Tag read{};
  if (!file.seek(length - kTagBytes) ||
      file.read(reinterpret_cast<char*>(&read), kTagBytes) != kTagBytes) {
    fail(path);
    return empty;
  }
  file.close();
  return HasTagIdentifier(read) ? read : empty;
}

}  // namespace

Id3v1Tag EmptyTag() {
  Id3v1Tag tag;
  std::memset(&tag, ' ', sizeof tag);
  tag.genre = 0;
  return tag;
}

bool HasTagIdentifier(const Id3v1Tag& tag) {
  return std::memcmp(tag.tagId, kIdentifier, sizeof kIdentifier) == 0;
}

void SetTagText(char* field, std::size_t width, const QString& text) {
  std::memset(field, ' ', width);
  const qsizetype count = std::min<qsizetype>(text.size(), static_cast<qsizetype>(width));
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t unit = text.at(i).unicode();
    field[i] = unit <= 0xFF ? static_cast<char>(unit) : '?';
  }
}

QString TagText(const char* field, std::size_t width) {
  return QString::fromLatin1(field, static_cast<qsizetype>(width)).trimmed();
}

QString TagFileErrorText(const QString& path) {
  return LoadText(kTextFileError) + QFileInfo(path).fileName() + QLatin1Char('!') +
         QLatin1Char('\n') + LoadText(kTextFileInUse);
}

Id3v1Tag ReadTag(const QString& path, const TagErrorReporter& report) {
  ReportOnce fail(report);
  return ReadTagOnce(path, fail);
}

void WriteTag(const QString& path, Id3v1Tag tag, const TagErrorReporter& report) {
  std::memcpy(tag.tagId, kIdentifier, sizeof kIdentifier);
  ReportOnce fail(report);
  const bool hasTag = HasTagIdentifier(ReadTagOnce(path, fail));
  const qint64 length = QFileInfo(path).size();
  const qint64 offset = hasTag ? length - kTagBytes : length;

  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) {  // ReadWrite never truncates
    fail(path);
    return;
  }
  if (!file.seek(offset) ||
      file.write(reinterpret_cast<const char*>(&tag), kTagBytes) != kTagBytes ||
      !file.flush()) {
    fail(path);
  }
  file.close();
}

QString GenreName(int genre) {
  if (genre >= 0 && genre < kNamedGenres) return LoadText(kFirstGenreText + genre);
  return LoadText(kUnknownGenreText);
}

}  // namespace velmora
