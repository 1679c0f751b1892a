// Path, name and time helpers the whole application uses. Paths use "/".
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmora {

// Appends "/" unless the text ends with one.
QString EnsureTrailingSlash(const QString& text);
QString FileNameOf(const QString& path);
QString ExtensionOf(const QString& path);
void EnsureExtension(QString& path, const QString& extension);
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);

struct TimeParts {
  int16_t hours;
  int16_t minutes;
  int16_t seconds;
  int16_t twentyFifths;
};
TimeParts SplitMilliseconds(int64_t milliseconds);
QString FormatTime(int hours, int minutes, int seconds);

bool IsValidFileName(const QString& name);
QString CutAtNul(const QString& text);

}  // namespace velmora
