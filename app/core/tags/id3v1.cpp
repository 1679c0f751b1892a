#include "core/tags/id3v1.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

#include "core/shell/texts.h"
#include "fileio/open.h"
#include "fileio/replace.h"
#include "fileio/write.h"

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
  // The file is written anew beside itself (everything before the old tag, then the new
  // tag) and renamed over the old one only when complete, so a failed write (a full
  // drive, a file-size limit) leaves the file as it was.
  const std::string name = QFile::encodeName(path).toStdString();
  const fileio::UniqueFd source = fileio::OpenRegularFd(name);
  const long long length = source ? fileio::FileSize(source.get()) : -1;
  const long long kept = hasTag ? length - kTagBytes : length;
  fileio::ReplacementFile replacement;
  const bool written = length >= 0 && replacement.Open(name) &&
                       fileio::CopyRange(source.get(), 0, kept, replacement.file()) &&
                       fileio::WriteAll(replacement.file(), &tag, kTagBytes) && replacement.Commit();
  if (!written) fail(path);
}

QString GenreName(int genre) {
  if (genre >= 0 && genre < kNamedGenres) return LoadText(kFirstGenreText + genre);
  return LoadText(kUnknownGenreText);
}

}  // namespace velmora
