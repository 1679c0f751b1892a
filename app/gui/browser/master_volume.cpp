/*
 * Binds to the first mixer device that opens and reports lines. Devices are tried in order and
 * every step is logged. The chosen device's mixer serves volume and setVolume, and each of its
 * lines from 1 up gets its own mixer instance. A process-wide pointer, set from outside, names the
 * program's instance.
 */
#include "gui/browser/master_volume.h"

#include "core/shell/log.h"

#include <QApplication>

namespace velmora {
namespace {

// Not owned here; it holds whatever SetProgramMasterVolume last received, and nullptr until then.
MasterVolume* programVolume = nullptr;
const QString kSection = QStringLiteral("Mixer:INITMixer");

QString Name(const std::string& name) { return QString::fromStdString(name); }

}  // namespace

MasterVolume* ProgramMasterVolume() { return programVolume; }
void SetProgramMasterVolume(MasterVolume* volume) { programVolume = volume; }

MasterVolume::MasterVolume() { bindFirstMixerWithLines(); }

MasterVolume::~MasterVolume() = default;

void MasterVolume::bindFirstMixerWithLines() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int devices = audio::Mixer::DeviceCount();
  WriteLog(kSection, QStringLiteral("count/choose mixer:%1").arg(devices));
  for (int i = 0; i < devices && chosen_ < 0; ++i) {
    WriteLog(kSection, QStringLiteral("try mixer:%1 (%2)").arg(i).arg(Name(audio::Mixer::DeviceName(i))));
    std::unique_ptr<audio::Mixer> device = audio::Mixer::Open(i);
    if (!device) {
      WriteLog(kSection, QStringLiteral("Error Set Mixer:1 (the mixer device cannot be opened)"));
      continue;
    }
    const std::vector<audio::Mixer::Line> lines = device->Lines();
    WriteLog(kSection, QStringLiteral("count/choose lines:%1").arg(lines.size()));
    if (lines.empty()) {
      WriteLog(kSection, QStringLiteral("no lines found"));
      continue;
    }
    // Line 0 is the master line of the device itself; lines 1 and up get an instance each.
    for (size_t v = 1; v < lines.size(); ++v) {
      std::unique_ptr<audio::Mixer> line = audio::Mixer::Open(i);
      if (!line) continue;
      WriteLog(kSection, QStringLiteral("set line:%1 (%2)").arg(v).arg(Name(lines[v].name)));
      lines_[static_cast<int>(v)] = std::move(line);
    }
    WriteLog(kSection, QStringLiteral("finally use/select mixer:%1 (%2)").arg(i).arg(Name(device->Name())));
    mixer_ = std::move(device);
    chosen_ = i;
  }
  if (chosen_ < 0) WriteLog(kSection, QStringLiteral("no mixer within lines found"));
  WriteLog(kSection, QStringLiteral("SetMasterVolume to ->%1").arg(volume()));
  QApplication::restoreOverrideCursor();
}

uint32_t MasterVolume::volume() const { return mixer_ ? mixer_->MasterVolume() : 0; }

void MasterVolume::setVolume(uint32_t volume) {
  // Values above audio::kMaxVolume are cut down to it; without a mixer the call does nothing.
  if (mixer_) mixer_->SetMasterVolume(std::min<uint32_t>(volume, audio::kMaxVolume));
}

}  // namespace velmora
