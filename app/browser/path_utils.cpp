/*
 * Provides the path, drive, time and layout helpers shared across the program. Drive questions all
 * go through CurrentDriveInventory. DriveOfPath picks the longest mount root that prefixes a path,
 * and ListDrives, IsCdRomPath, DriveKindOfPath, VolumeLabel and NetworkPathOfDrive look roots up
 * among the inventory's drives. FileExists builds on DirectoryExists, DriveOfPath and
 * NetworkPathOfDrive. The window helpers act on Qt widgets without keeping state; the only shared
 * state is the atomic remapping switch.
 */
#include "browser/path_utils.h"

#include "frame/program_paths.h"

#include <velmora/audio.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>

#include <atomic>
#include <cmath>

namespace velmora {
namespace {

// Atomic so the switch can be set and read from different threads without a data race.
std::atomic<bool> remapNetworkDrives{false};

}  // namespace

bool RemapNetworkDrives() { return remapNetworkDrives.load(); }
void SetRemapNetworkDrives(bool on) { remapNetworkDrives.store(on); }

QString AddBackslash(const QString& text) {
  // Adds "/" only when it is missing, so a second call changes nothing; an empty text becomes "/".
  return text.endsWith(u'/') ? text : text + u'/';
}

QString FileNameOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  // Only the text after the last "/" counts: "/a/b.wav" gives "b.wav", and a name with no "/"
  // gives an empty string.
  return slash < 0 ? QString() : path.mid(slash + 1);
}

QString ExtensionOf(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  // A dot before the last "/" belongs to a folder, so "/x.d/file" gives empty and "/a/b.tar.gz"
  // gives "gz".
  if (dot < 0 || path.lastIndexOf(u'/') > dot) return QString();
  return path.mid(dot + 1);
}

int16_t LastPosition(const QString& text, const QString& part) {
  // The result is 1-based, with 0 meaning not found or an empty part; for example, "a/b/c" with
  // "/" gives 4.
  if (part.isEmpty()) return 0;
  return static_cast<int16_t>(text.lastIndexOf(part) + 1);
}

void EnsureExtension(QString& path, const QString& extension) {
  // The extension may appear anywhere and is compared in upper case, so "song.MP3" with ".mp3"
  // stays as it is and "song.wav" becomes "song.wav.mp3".
  if (!path.toUpper().contains(extension.toUpper())) path.append(extension);
}

bool DirectoryExists(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  // A folder that exists but cannot be read counts as missing.
  return info.isDir() && QDir(path).isReadable();
}

bool FileExists(const QString& rawPath) {
  QString path = rawPath.trimmed();
  // After trimming, a text that starts with a NUL character is treated like an empty one.
  if (path.isEmpty() || path.at(0) == QChar(u'\0')) return false;
  // A path without any "." is taken as a folder.
  if (!path.contains(u'.')) return DirectoryExists(path);
  // A trailing "/" is dropped, so a dotted folder such as "/a/b.d/" reaches QFileInfo as "/a/b.d"
  // and then fails isFile.
  if (path.endsWith(u'/')) path.chop(1);
  // With remapping on and a network device found, the drive part is swapped for the device path.
  // For example, "/mnt/n/x.wav" on drive "/mnt/n/" with device "srv/share" becomes
  // "srv/share/x.wav".
  if (RemapNetworkDrives()) {
    const QString remote = NetworkPathOfDrive(DriveOfPath(path));
    if (!remote.isEmpty() && remote != u"Drive Letter Not Found") {
      const QString drive = DriveOfPath(path);
      path = AddBackslash(remote) + path.mid(drive.size());
    }
  }
  // Asking a file's length succeeds for files (even empty ones), not for folders.
  const QFileInfo info(path);
  return info.exists() && info.isFile();
}

QString DriveKindText(DriveKind kind) {
  switch (kind) {
    // Every text ends in "]" because ListDrives writes the opening bracket.
    case DriveKind::Unknown: return QStringLiteral("nicht erkannt]");
    case DriveKind::NoRoot: return QStringLiteral("hat kein Hauptverzeichnis]");
    case DriveKind::Removable: return QStringLiteral("ist austauschbar (Diskette, ZIP, ...)]");
    case DriveKind::Fixed: return QStringLiteral("ist fixiert (Festplatte)]");
    case DriveKind::Network: return QStringLiteral("ist ein Netzwerklaufwerk]");
    case DriveKind::CdRom: return QStringLiteral("ist eine CD-ROM]");
    case DriveKind::RamDisk: return QStringLiteral("ist eine RAM-Disk]");
  }
  return QStringLiteral("nicht erkannt]");
}

QStringList ListDrives() {
  // The leading empty entry is kept; frmDecoder skips it when filling its combo boxes.
  QStringList entries{QString()};
  for (const DriveInfo& drive : CurrentDriveInventory().Drives())
    entries.append(drive.root + u'\t' + QStringLiteral("[Datenträger ") + DriveKindText(drive.kind));
  return entries;
}

QString DriveOfPath(const QString& path) {
  // The probe gets a trailing "/" so "/media/usb" matches the root "/media/usb/". With roots "/"
  // and "/home/", the path "/home/a.wav" gives "/home/".
  const QString probe = AddBackslash(path);
  QString best;
  for (const DriveInfo& drive : CurrentDriveInventory().Drives()) {
    if (probe.startsWith(drive.root) && drive.root.size() > best.size()) best = drive.root;
  }
  return best;
}

DriveKind DriveKindOfPath(const QString& path) {
  const QString root = DriveOfPath(path);
  // Unknown also covers paths that no drive holds, since the empty root matches no drive.
  for (const DriveInfo& drive : CurrentDriveInventory().Drives())
    if (drive.root == root) return drive.kind;
  return DriveKind::Unknown;
}

bool IsCdRomEntry(const QString& driveEntry) {
  return driveEntry.contains(QStringLiteral("CD-ROM"), Qt::CaseInsensitive);
}

bool IsCdRomPath(const QString& path) {
  const QString root = DriveOfPath(path);
  if (root.isEmpty()) return false;
  // Only the entry for this exact root is checked, and the leading empty entry never matches
  // because the root is not empty here.
  for (const QString& entry : ListDrives())
    if (entry.startsWith(root + u'\t')) return IsCdRomEntry(entry);
  return false;
}

double FreeBytes(const QString& folder) {
  // Through a decimal text, as the program always did: whole bytes.
  const double free = CurrentDriveInventory().FreeBytes(folder);
  // For example, 1234.6 free bytes become the text "1235" and then 1235.0.
  return QString::number(free, 'f', 0).toDouble();
}

QString VolumeLabel(const QString& drive) {
  const QString root = AddBackslash(drive);
  for (const DriveInfo& info : CurrentDriveInventory().Drives())
    if (info.root == root) return CutAtNul(info.label).trimmed();
  return QString();
}

QString NetworkPathOfDrive(const QString& drive) {
  // Roots are compared case-insensitively. A drive that is not a network drive gives the marker
  // text, which FileExists checks for.
  const QString root = AddBackslash(drive);
  for (const DriveInfo& info : CurrentDriveInventory().Drives())
    if (info.kind == DriveKind::Network && info.root.toUpper() == root.toUpper()) return info.device;
  return QStringLiteral("Drive Letter Not Found");
}

TimeParts SplitMilliseconds(int64_t ms) {
  // For example, 3725000 ms gives 3725 seconds, which splits into 1 hour, 2 minutes and 5 seconds.
  const int64_t totalSeconds = ms / 1000;
  TimeParts parts{};
  parts.seconds = static_cast<int16_t>(totalSeconds % 60);
  parts.minutes = static_cast<int16_t>((totalSeconds / 60) % 60);
  parts.hours = static_cast<int16_t>((totalSeconds / 60 / 60) % 60);
  parts.twentyFifths = static_cast<int16_t>((ms / 25) % 25);
  return parts;
}

QString FormatTime(int hours, int minutes, int seconds) {
  // Each part is zero-padded to at least two digits, so 1, 2, 5 gives "01:02:05" and 100 hours
  // stays "100".
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 2, 10, QChar(u'0'))
      .arg(minutes, 2, 10, QChar(u'0'))
      .arg(seconds, 2, 10, QChar(u'0'));
}

bool IsValidFileName(const QString& name) {
  if (name.isEmpty() || name.startsWith(u'.')) return false;
  static const QRegularExpression forbidden(QStringLiteral("[*\\\\/:?<>|]"));
  return !name.contains(forbidden);
}

QStringList SplitText(const QString& text, QChar separator) { return text.split(separator); }

float RoundTo(float value, int16_t digits) {
  const double scale = std::pow(10.0, digits);
  // nearbyint follows the current rounding mode. Under the default mode, RoundTo(1.25f, 1) scales
  // to 12.5, rounds to 12 and gives 1.2.
  return static_cast<float>(std::nearbyint(static_cast<double>(value) * scale) / scale);
}

float SmallerOf(float a, float b) { return a < b ? a : b; }

QString CutAtNul(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? text : text.left(nul);
}

void SelectAllText(QLineEdit* box) {
  if (box) box->selectAll();
}

QString WindowsDirectory() { return ProgramFolder(); }

int CountWaveOutDevices(QStringList* deviceNames) {
  const int count = audio::OutputDeviceCount();
  if (deviceNames) {
    deviceNames->clear();
    for (int i = 0; i < count; ++i)
      deviceNames->append(QString::fromStdString(audio::OutputDeviceName(i)));
  }
  return count;
}

void CenterForm(QWidget* window) {
  if (!window) return;
  // Falls back to the primary screen for a window not yet on a screen. Since the frame size is
  // used, the window should have its final size before this call.
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window->frameGeometry().size();
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

int TwipsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // No screen, or a non-positive dpi, counts as 96 dpi, which gives 15.
  const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
  return static_cast<int>(std::lround(1440.0 / (dpi > 0 ? dpi : 96.0)));
}

void AdjustForLargeFonts(QWidget* window) {
  // At 12 twips per pixel every child is scaled by 1/1.25, so geometry (100, 50, 200, 40) becomes
  // (80, 40, 160, 32).
  if (!window || TwipsPerPixel() != 12) return;
  constexpr double kFactor = 1.25;
  for (QWidget* child : window->findChildren<QWidget*>()) {
    const bool textBearing = qobject_cast<QLabel*>(child) || qobject_cast<QLineEdit*>(child) ||
                             qobject_cast<QAbstractButton*>(child) ||
                             qobject_cast<QComboBox*>(child) || qobject_cast<QListWidget*>(child) ||
                             qobject_cast<QGroupBox*>(child);
    if (textBearing) {
      QFont font = child->font();
      // Fonts sized in pixels report a point size of -1 and keep their size.
      if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() / kFactor);
      child->setFont(font);
    }
    const QRect g = child->geometry();
    const auto* label = qobject_cast<QLabel*>(child);
    const bool keepsPictureSize = label && !label->pixmap().isNull();
    // Combo boxes and labels showing a picture are only moved, so their height and picture size
    // stay as they are.
    if (qobject_cast<QComboBox*>(child)) {
      child->move(qRound(g.x() / kFactor), qRound(g.y() / kFactor));
    } else if (keepsPictureSize) {
      child->move(qRound(g.x() / kFactor), qRound(g.y() / kFactor));
    } else {
      child->setGeometry(qRound(g.x() / kFactor), qRound(g.y() / kFactor),
                         qRound(g.width() / kFactor), qRound(g.height() / kFactor));
    }
  }
  window->resize(qRound(window->width() / kFactor), qRound(window->height() / kFactor));
}

void LockUpdates(QWidget* window, bool lock) {
  if (window) window->setUpdatesEnabled(!lock);
}

bool CloseVolumeControl() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Only the first visible match is closed.
    if (top->isVisible() && top->windowTitle() == u"Volume Control") {
      top->close();
      return true;
    }
  }
  return false;
}

int32_t ItemUnderCursor(QListWidget* list) {
  if (!list) return -1;
  const QPoint pos = list->viewport()->mapFromGlobal(QCursor::pos());
  const QModelIndex index = list->indexAt(pos);
  if (!index.isValid()) {
    // The nearest entry: above the first gives 0, below the last gives the last.
    if (list->count() == 0) return -1;
    // Any miss outside the rows ends here: a point above the list gives 0, and every other miss
    // gives the last row.
    return pos.y() < 0 ? 0 : list->count() - 1;
  }
  // Only the low 16 bits of the row are kept.
  return index.row() & 0xFFFF;
}

void FitHorizontalExtent(QListWidget* list) {
  if (!list) return;
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (int i = 0; i < list->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
  // The scroll bar is offered only when the widest entry is wider than the visible area, and it
  // stays off until this is called again.
  list->setHorizontalScrollBarPolicy(widest > list->viewport()->width() ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
}

}  // namespace velmora
