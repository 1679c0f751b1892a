// Path, name and time helpers the whole application uses. Paths use "/".
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmora {

// Appends "/" unless the text ends with one.
QString AddBackslash(const QString& text);
QString FileNameOf(const QString& path);
QString ExtensionOf(const QString& path);
int16_t LastPosition(const QString& text, const QString& part);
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
QStringList SplitText(const QString& text, QChar separator);
float RoundTo(float value, int16_t digits);
float SmallerOf(float a, float b);
QString CutAtNul(const QString& text);

}  // namespace velmora
