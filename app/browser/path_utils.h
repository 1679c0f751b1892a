// Small helpers for paths, drives, free space, time display and window layout that the
// whole application uses. Paths use "/"; a drive is a mount point (see drive_inventory.h).
#pragma once

#include "browser/drive_inventory.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;
class QListWidget;
class QLineEdit;

namespace velmora {

// Set at start-up; FileExists would resolve mapped network drive letters with it. Linux
// has no drive letters, so it stays false here.
bool RemapNetworkDrives();
void SetRemapNetworkDrives(bool on);

QString AddBackslash(const QString& text);
QString FileNameOf(const QString& path);
QString ExtensionOf(const QString& path);
int16_t LastPosition(const QString& text, const QString& part);
void EnsureExtension(QString& path, const QString& extension);
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);

// The kind text of the drive list ("ist eine CD-ROM]" ...).
QString DriveKindText(DriveKind kind);
// One empty entry, then "<root>\t[Datenträger <kind text>" per present drive.
QStringList ListDrives();
// The drive (mount point with "/") that holds `path`: the longest root that is a prefix.
// Empty when no drive holds it.
QString DriveOfPath(const QString& path);
DriveKind DriveKindOfPath(const QString& path);
// A drive entry counts as a CD-ROM drive when it contains "CD-ROM" in any case.
bool IsCdRomEntry(const QString& driveEntry);
bool IsCdRomPath(const QString& path);

double FreeBytes(const QString& folder);
QString VolumeLabel(const QString& drive);
QString NetworkPathOfDrive(const QString& drive);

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
void SelectAllText(QLineEdit* box);
// The nearest thing to the Windows folder on Linux: the program folder.
QString WindowsDirectory();
int CountWaveOutDevices(QStringList* deviceNames = nullptr);

void CenterForm(QWidget* window);
// Runs only on 120-dpi screens (12 twips per pixel); shrinks fonts and geometry by 1.25.
void AdjustForLargeFonts(QWidget* window);
// Twips per pixel of the primary screen (15 at 96 dpi, 12 at 120 dpi).
int TwipsPerPixel();
void LockUpdates(QWidget* window, bool lock);
// Closes our own top-level window titled "Volume Control" if one exists; true when it did.
bool CloseVolumeControl();
int32_t ItemUnderCursor(QListWidget* list);
void FitHorizontalExtent(QListWidget* list);

}  // namespace velmora
