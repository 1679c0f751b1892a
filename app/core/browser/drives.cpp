/*
 * Finds the mounted drives by reading /proc/self/mounts, sorts them into kinds by file system and
 * device, and answers drive questions for the browser. The free functions query the inventory
 * installed with SetDriveInventory, or else the system inventory. A drive list entry is the root,
 * a tab, "[Datenträger " and the kind's text; RootOfDriveEntry and IsCdRomEntry read that format
 * back.
 */
#include "core/browser/drives.h"

#include "core/browser/paths.h"
#include "core/shell/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>

namespace velmora {
namespace {

// Not owned; the caller keeps the installed inventory alive while it is in place, and null returns
// to the system inventory.
std::atomic<const DriveInventory*> installed{nullptr};

// File systems that hold no user files.
const QSet<QString>& PseudoFileSystems() {
  static const QSet<QString> names = {
      "proc", "sysfs", "devtmpfs", "devpts", "securityfs", "cgroup", "cgroup2", "pstore",
      "bpf", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs",
      "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "selinuxfs", "overlay", "squashfs",
      "fuse.portal", "fuse.gvfsd-fuse", "ramfs_internal"};
  return names;
}

const QSet<QString>& NetworkFileSystems() {
  static const QSet<QString> names = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
                                      "fuse.sshfs", "sshfs", "fuse.smbnetfs", "fuse.curlftpfs",
                                      "fuse.davfs", "davfs", "afs", "ncpfs"};
  return names;
}

// Octal escapes (\040 for a blank) in /proc/self/mounts fields.
QString UnescapeMountField(const QString& field) {
  // Takes a backslash with three octal digits as one character: "My\040Disk" gives "My Disk". A
  // backslash whose digits do not parse is kept as it is.
  QString out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field.at(i) == u'\\' && i + 3 < field.size()) {
      bool ok = false;
      const int code = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out.append(QChar(code));
        i += 3;
        continue;
      }
    }
    out.append(field.at(i));
  }
  return out;
}

// "/dev/sdb1" -> "sdb"; "/dev/nvme0n1p2" -> "nvme0n1"; "/dev/mmcblk0p1" -> "mmcblk0".
QString DiskOfDevice(const QString& device) {
  // Resolves links first. A whole disk has its own /sys/block entry; a partition is found as a
  // subfolder of its disk, e.g. sdb1 under /sys/block/sdb. Empty when neither matches.
  QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
  if (name.isEmpty()) name = QFileInfo(device).fileName();
  if (QFileInfo::exists(QStringLiteral("/sys/block/") + name)) return name;
  const QDir sysBlock(QStringLiteral("/sys/block"));
  for (const QString& disk : sysBlock.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (name.startsWith(disk) && QFileInfo::exists(sysBlock.filePath(disk + u'/' + name)))
      return disk;
  }
  return QString();
}

bool RemovableDisk(const QString& device) {
  const QString disk = DiskOfDevice(device);
  if (disk.isEmpty()) return false;
  QFile flag(QStringLiteral("/sys/block/") + disk + QStringLiteral("/removable"));
  // Removable only when the disk's removable flag reads exactly "1" after trimming.
  return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

// udev writes blanks and other characters of a label as \xHH.
QString UnescapeLabel(const QString& name) {
  QByteArray out;
  const QByteArray raw = name.toUtf8();
  for (qsizetype i = 0; i < raw.size(); ++i) {
    // Each \xHH becomes one raw byte, and the whole label is decoded as UTF-8 afterwards, so
    // multi-byte characters split into several escapes join again. "My\x20Stick" gives "My Stick".
    if (raw.at(i) == '\\' && i + 3 < raw.size() && raw.at(i + 1) == 'x') {
      bool ok = false;
      const int code = raw.mid(i + 2, 2).toInt(&ok, 16);
      if (ok) {
        out.append(static_cast<char>(code));
        i += 3;
        continue;
      }
    }
    out.append(raw.at(i));
  }
  return QString::fromUtf8(out);
}

// A label is found by comparing the canonical path of each by-label link with the device's; empty
// when the device does not resolve or has no label.
QString LabelOfDevice(const QString& device) {
  const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
  const QString target = QFileInfo(device).canonicalFilePath();
  if (target.isEmpty()) return QString();
  for (const QFileInfo& link : byLabel.entryInfoList(QDir::System | QDir::Files)) {
    if (link.canonicalFilePath() == target) return UnescapeLabel(link.fileName());
  }
  return QString();
}

QString WithSlash(QString path) {
  if (!path.endsWith(u'/')) path.append(u'/');
  return path;
}

}  // namespace

// The order of checks matters: optical first, then network and RAM file systems, and only then the
// skip test, so a tmpfs mount whose device field is "tmpfs" is a RAM disk even though that device
// is no path.
DriveKind SystemDriveInventory::KindOf(const QString& device, const QString& fileSystem,
                                       bool* skip) {
  *skip = false;
  if (fileSystem == u"iso9660" || fileSystem == u"udf" || device.startsWith(u"/dev/sr"))
    return DriveKind::CdRom;
  if (NetworkFileSystems().contains(fileSystem)) return DriveKind::Network;
  if (fileSystem == u"tmpfs" || fileSystem == u"ramfs") return DriveKind::RamDisk;
  if (PseudoFileSystems().contains(fileSystem) || !device.startsWith(u'/')) {
    *skip = true;
    return DriveKind::Unknown;
  }
  if (RemovableDisk(device)) return DriveKind::Removable;
  return DriveKind::Fixed;
}

std::vector<DriveInfo> SystemDriveInventory::Drives() const {
  std::vector<DriveInfo> drives;
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  if (!mounts.open(QIODevice::ReadOnly | QIODevice::Text)) return drives;
  QSet<QString> seen;
  for (const QByteArray& raw : mounts.readAll().split('\n')) {
    // Fields are split on blanks; blanks inside paths are escaped in this file, so they do not
    // split a field.
    const QStringList fields = QString::fromUtf8(raw).split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 3) continue;
    DriveInfo info;
    info.device = UnescapeMountField(fields.at(0));
    info.root = WithSlash(UnescapeMountField(fields.at(1)));
    info.fileSystem = fields.at(2);
    bool skip = false;
    info.kind = KindOf(info.device, info.fileSystem, &skip);
    // tmpfs below /run, /dev and /sys are the system's own, not drives a user works on.
    if (info.kind == DriveKind::RamDisk &&
        (info.root.startsWith(u"/run/") || info.root.startsWith(u"/dev/") ||
         info.root.startsWith(u"/sys/")))
      skip = true;
    // For a root that appears more than once, the first line read is kept.
    if (skip || seen.contains(info.root)) continue;
    seen.insert(info.root);
    if (info.device.startsWith(u"/dev/")) info.label = LabelOfDevice(info.device);
    drives.push_back(info);
  }
  // Sorted by the root's text, so "/" comes before "/home/".
  std::sort(drives.begin(), drives.end(),
            [](const DriveInfo& a, const DriveInfo& b) { return a.root < b.root; });
  return drives;
}

// Blocks available to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
// 4,096,000. An empty folder means the current folder, and -1 means the query failed.
double SystemDriveInventory::FreeBytes(const QString& folder) const {
  const QString path = folder.isEmpty() ? QDir::currentPath() : folder;
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0) return -1;
  return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
}

const DriveInventory& CurrentDriveInventory() {
  static const SystemDriveInventory system;
  const DriveInventory* current = installed.load();
  return current ? *current : system;
}

void SetDriveInventory(const DriveInventory* inventory) { installed.store(inventory); }

QString DriveKindText(DriveKind kind) {
  switch (kind) {
    // Each text ends with the "]" that closes the bracket ListDrives opens.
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
  // The list always starts with an empty entry before the drives.
  QStringList entries{QString()};
  for (const DriveInfo& drive : CurrentDriveInventory().Drives())
    entries.append(drive.root + u'\t' + QStringLiteral("[Datenträger ") + DriveKindText(drive.kind));
  return entries;
}

QString RootOfDriveEntry(const QString& entry) { return entry.section(u'\t', 0, 0); }

// The longest matching root wins: with "/" and "/media/stick/" mounted, "/media/stick/music" gives
// "/media/stick/". The trailing slash lets "/media/stick" match its own root. Empty when no root
// matches.
QString DriveOfPath(const QString& path) {
  const QString probe = EnsureTrailingSlash(path);
  QString best;
  for (const DriveInfo& drive : CurrentDriveInventory().Drives()) {
    if (probe.startsWith(drive.root) && drive.root.size() > best.size()) best = drive.root;
  }
  return best;
}

// -1 when the folder is on no known drive or no entry has that drive's root.
int DriveEntryIndex(const QStringList& entries, const QString& folder) {
  const QString drive = DriveOfPath(folder);
  if (drive.isEmpty()) return -1;
  for (int i = 0; i < entries.size(); ++i)
    if (RootOfDriveEntry(entries[i]) == drive) return i;
  return -1;
}

QString DriveNotReadyMessage(const QString& root, const DriveNotReadyTexts& texts) {
  DriveInfo drive;
  for (const DriveInfo& d : CurrentDriveInventory().Drives())
    if (d.root == root) drive = d;
  QString text = LoadText(texts.before) + root + LoadText(texts.after);
  if (drive.kind == DriveKind::Removable) {
    const bool floppy = drive.device.startsWith(QStringLiteral("/dev/fd"));
    text += u'\n' + LoadText(floppy ? texts.floppy : texts.removable);
  } else if (drive.kind == DriveKind::CdRom) {
    text += u'\n' + LoadText(texts.cdRom);
  }
  return text;
}

// Matched on the text, which DriveKindText gives only for the CdRom kind.
bool IsCdRomEntry(const QString& driveEntry) {
  return driveEntry.contains(QStringLiteral("CD-ROM"), Qt::CaseInsensitive);
}

bool IsCdRomPath(const QString& path) {
  const QString root = DriveOfPath(path);
  if (root.isEmpty()) return false;
  const QStringList entries = ListDrives();
  const int at = DriveEntryIndex(entries, root);
  return at >= 0 && IsCdRomEntry(entries[at]);
}

double FreeBytes(const QString& folder) {
  // Through a decimal text, as the program always did: whole bytes.
  const double free = CurrentDriveInventory().FreeBytes(folder);
  // Rounded to whole bytes through a text with no decimals; -1 stays -1.
  return QString::number(free, 'f', 0).toDouble();
}

QString VolumeLabel(const QString& drive) {
  const QString root = EnsureTrailingSlash(drive);
  for (const DriveInfo& info : CurrentDriveInventory().Drives())
    if (info.root == root) return CutAtNul(info.label).trimmed();
  return QString();
}

// Roots compare without regard to case, and only network mounts count; the answer is the mount's
// device field, otherwise a fixed text.
QString NetworkPathOfDrive(const QString& drive) {
  const QString root = EnsureTrailingSlash(drive);
  for (const DriveInfo& info : CurrentDriveInventory().Drives())
    if (info.kind == DriveKind::Network && info.root.toUpper() == root.toUpper()) return info.device;
  return QStringLiteral("Drive Letter Not Found");
}
}  // namespace velmora
