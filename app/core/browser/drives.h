// The machine's drives: every mounted volume that holds user files, with its kind, label
// and free space. The program asks through DriveInventory so tests can put a fake in place.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora {

// Drive kinds, numbered as the drive list's kind texts are.
enum class DriveKind {
  Unknown = 0,
  NoRoot = 1,
  Removable = 2,
  Fixed = 3,
  Network = 4,
  CdRom = 5,
  RamDisk = 6,
};

struct DriveInfo {
  QString root;      // mount point with "/" appended
  DriveKind kind = DriveKind::Fixed;
  QString label;     // volume label, may be empty
  QString device;    // the mounted source (device, "server:/export", ...)
  QString fileSystem;
};

class DriveInventory {
 public:
  virtual ~DriveInventory() = default;
  // Present drives, sorted by root.
  virtual std::vector<DriveInfo> Drives() const = 0;
  // Free bytes available to the caller on the drive holding `folder`; -1 when unknown.
  virtual double FreeBytes(const QString& folder) const = 0;
};

// Mounted volumes of this machine (/proc/self/mounts, statvfs, /sys/block, disk labels).
class SystemDriveInventory : public DriveInventory {
 public:
  std::vector<DriveInfo> Drives() const override;
  double FreeBytes(const QString& folder) const override;

  // Classification of one mount entry; nullopt-like Unknown kind for pseudo file systems
  // is reported through `skip`.
  static DriveKind KindOf(const QString& device, const QString& fileSystem, bool* skip);
};

// The inventory the program uses (the system one unless a test replaced it).
const DriveInventory& CurrentDriveInventory();
// Replaces the inventory; nullptr restores the system one. The caller keeps `inventory`
// alive while it is installed.
void SetDriveInventory(const DriveInventory* inventory);

// A fixed list of drives, for tests and for callers that need a snapshot.
class FixedDriveInventory : public DriveInventory {
 public:
  explicit FixedDriveInventory(std::vector<DriveInfo> drives, double freeBytes = 1e12)
      : drives_(std::move(drives)), freeBytes_(freeBytes) {}
  std::vector<DriveInfo> Drives() const override { return drives_; }
  double FreeBytes(const QString&) const override { return freeBytes_; }
  void SetDrives(std::vector<DriveInfo> drives) { drives_ = std::move(drives); }
  void SetFreeBytes(double freeBytes) { freeBytes_ = freeBytes; }

 private:
  std::vector<DriveInfo> drives_;
  double freeBytes_;
};

// The kind text of the drive list ("ist eine CD-ROM]" ...).
QString DriveKindText(DriveKind kind);
// One empty entry, then "<root>\t[Datenträger <kind text>" per present drive.
QStringList ListDrives();
// The root (with "/") a drive list entry names.
QString RootOfDriveEntry(const QString& entry);
// The drive (mount point with "/") that holds `path`: the longest root that is a prefix.
// Empty when no drive holds it.
QString DriveOfPath(const QString& path);
// The index of the drive list entry for the drive holding `folder`; -1 when none.
int DriveEntryIndex(const QStringList& entries, const QString& folder);

// The numbered texts of the message for a drive that cannot be opened: the sentence
// around the root and the advice for a CD-ROM drive, a floppy disk and other removable
// media. The main window and the folder chooser each have their own numbers.
struct DriveNotReadyTexts {
  int before;
  int after;
  int cdRom;
  int floppy;
  int removable;
};
inline constexpr DriveNotReadyTexts kBrowserDriveTexts{25003, 25004, 25005, 25006, 25007};
inline constexpr DriveNotReadyTexts kChooserDriveTexts{11012, 11013, 11014, 11017, 11015};
// "Access to drive [ <root> ] unsuccessful!" with the advice for the drive's kind.
QString DriveNotReadyMessage(const QString& root, const DriveNotReadyTexts& texts);
// A drive entry counts as a CD-ROM drive when it contains "CD-ROM" in any case.
bool IsCdRomEntry(const QString& driveEntry);
bool IsCdRomPath(const QString& path);

// Free bytes on the drive that holds `folder`, in whole bytes.
double FreeBytes(const QString& folder);
QString VolumeLabel(const QString& drive);
// The mounted source of a network drive; "Drive Letter Not Found" for any other.
QString NetworkPathOfDrive(const QString& drive);

}  // namespace velmora
