// The one place that lists what the library can make. A new kind adds its include and
// turns its reserved line into a factory: {21, "Delay", &Make<Delay>}.
#include "core/object_table.h"

#include <array>
#include <new>

// Sources, mixers and the sound-card sink
#include "sinks/sound_card_sink.h"

// Effects
#include "effects/pitch.h"

// Restoration filters

// File writer

namespace fxrack {
namespace {

constexpr std::array kKinds = {
    // Sources, mixers and the sound-card sink
    ObjectKind{1, "Mixer", nullptr},
    ObjectKind{5, "Track", nullptr},
    ObjectKind{7, "WaveFile", nullptr},
    ObjectKind{8, "WaveOut", &Make<SoundCardSink>},
    ObjectKind{14, "SignalSplitter", nullptr},
    ObjectKind{15, "Angelizer", nullptr},
    ObjectKind{19, "TripleMixer", nullptr},
    ObjectKind{23, "MultiTrack", nullptr},

    // Effects
    ObjectKind{2, "Pitch", &Make<Pitch>},
    ObjectKind{3, "Resonator", nullptr},
    ObjectKind{4, "Spektrum", nullptr},
    ObjectKind{6, "VolPan", nullptr},
    ObjectKind{9, "Tremolo", nullptr},
    ObjectKind{10, "Distortion", nullptr},
    ObjectKind{11, "QuickPitch", nullptr},
    ObjectKind{12, "Flanger", nullptr},
    ObjectKind{13, "Chorus", nullptr},
    ObjectKind{17, "EQSet", nullptr},
    ObjectKind{18, "MasterVolume", nullptr},
    ObjectKind{20, "ADSR", nullptr},
    ObjectKind{21, "Delay", nullptr},
    ObjectKind{22, "Hall", nullptr},
    ObjectKind{24, "Spatial", nullptr},
    ObjectKind{25, "Limiter", nullptr},
    ObjectKind{26, "Compander", nullptr},
    ObjectKind{27, "StereoDelay", nullptr},
    ObjectKind{28, "Panner", nullptr},
    ObjectKind{29, "AutoWah", nullptr},
    ObjectKind{30, "C32BandEQ", nullptr},

    // Restoration filters
    ObjectKind{33, "Declick", nullptr},
    ObjectKind{34, "Decrackle", nullptr},
    ObjectKind{35, "Denoise", nullptr},

    // File writer
    ObjectKind{16, "FileWriter", nullptr},
};

}  // namespace

std::span<const ObjectKind> ObjectKinds() { return kKinds; }

Node* CreateObject(int32_t typeId) {
  for (const ObjectKind& kind : kKinds) {
    if (kind.id != typeId) continue;
    if (!kind.make) return nullptr;
    try {
      return kind.make().release();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace fxrack
