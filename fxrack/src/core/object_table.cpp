// The one place that lists what the library can make. A new kind adds its include and
// turns its reserved line into a factory: {21, "Delay", &Make<Delay>}.
#include "core/object_table.h"

#include <array>
#include <new>

// Sources, mixers and the sound-card sink
#include "mixers/mixer.h"
#include "mixers/signal_splitter.h"
#include "mixers/three_bus_mixer.h"
#include "sinks/sound_card_sink.h"
#include "sources/file_source.h"
#include "sources/multi_track.h"
#include "sources/track.h"
#include "sources/transposing_sampler.h"

// Effects
#include "effects/auto_panner.h"
#include "effects/band_spectrum_analyser.h"
#include "effects/thirty_two_band_equalizer.h"
#include "effects/auto_wah.h"
#include "effects/compander.h"
#include "effects/equalizer_set.h"
#include "effects/limiter.h"
#include "effects/resonator.h"
#include "effects/chorus.h"
#include "effects/delay.h"
#include "effects/flanger.h"
#include "effects/hall.h"
#include "effects/stereo_delay.h"
#include "effects/distortion.h"
#include "effects/envelope.h"
#include "effects/master_volume.h"
#include "effects/pitch.h"
#include "effects/stereo_width.h"
#include "effects/tremolo.h"
#include "effects/varispeed.h"
#include "effects/volume_pan.h"

// Restoration filters
#include "restoration/click_remover.h"
#include "restoration/crackle_remover.h"
#include "restoration/noise_reducer.h"

// File writer
#include "offline/file_writer.h"

namespace velmora::fxrack {
namespace {

// The deduced std::array takes its size from the entries, so adding a line needs nothing else.
// Entries are grouped by role, not sorted by id. CreateObject searches front to back, so an id
// listed twice would resolve to its first entry.
constexpr std::array kKinds = {
    // Sources, mixers and the sound-card sink
    ObjectKind{1, "Mixer", &Make<Mixer>},
    ObjectKind{5, "Track", &Make<Track>},
    ObjectKind{7, "WaveFile", &Make<FileSource>},
    ObjectKind{8, "WaveOut", &Make<SoundCardSink>},
    ObjectKind{14, "SignalSplitter", &Make<SignalSplitter>},
    ObjectKind{15, "Angelizer", &Make<TransposingSampler>},
    ObjectKind{19, "TripleMixer", &Make<ThreeBusMixer>},
    ObjectKind{23, "MultiTrack", &Make<MultiTrack>},

    // Effects
    ObjectKind{2, "Pitch", &Make<Pitch>},
    ObjectKind{3, "Resonator", &Make<Resonator>},
    ObjectKind{4, "Spektrum", &Make<SpectrumAnalyser>},
    ObjectKind{6, "VolPan", &Make<VolumePan>},
    ObjectKind{9, "Tremolo", &Make<Tremolo>},
    ObjectKind{10, "Distortion", &Make<Distortion>},
    ObjectKind{11, "QuickPitch", &Make<Varispeed>},
    ObjectKind{12, "Flanger", &Make<Flanger>},
    ObjectKind{13, "Chorus", &Make<Chorus>},
    ObjectKind{17, "EQSet", &Make<EqualizerSet>},
    ObjectKind{18, "MasterVolume", &Make<MasterVolume>},
    ObjectKind{20, "ADSR", &Make<Envelope>},
    ObjectKind{21, "Delay", &Make<Delay>},
    ObjectKind{22, "Hall", &Make<Hall>},
    ObjectKind{24, "Spatial", &Make<StereoWidth>},
    ObjectKind{25, "Limiter", &Make<Limiter>},
    ObjectKind{26, "Compander", &Make<Compander>},
    ObjectKind{27, "StereoDelay", &Make<StereoDelay>},
    ObjectKind{28, "Panner", &Make<AutoPanner>},
    ObjectKind{29, "AutoWah", &Make<AutoWah>},
    ObjectKind{30, "C32BandEQ", &Make<ThirtyTwoBandEqualizer>},

    // Restoration filters
    ObjectKind{33, "Declick", &Make<ClickRemover>},
    ObjectKind{34, "Decrackle", &Make<CrackleRemover>},
    ObjectKind{35, "Denoise", &Make<NoiseReducer>},

    // File writer
    ObjectKind{16, "FileWriter", &Make<FileWriter>},
};

}  // namespace

// The span covers every entry, including any whose factory is null, so callers can list each id
// and name the table holds.
std::span<const ObjectKind> ObjectKinds() { return kKinds; }

// This is a linear search over the table; its few dozen entries make this cheap next to
// constructing the object.
Node* CreateObject(int32_t typeId) {
  for (const ObjectKind& kind : kKinds) {
    if (kind.id != typeId) continue;
    // A reserved id stops the search here with null rather than looking further down the table.
    if (!kind.make) return nullptr;
    // Only std::bad_alloc is caught, so a failed allocation becomes the null that callers already
    // handle. Any other exception a constructor throws passes through.
    try {
      // release hands the new object to the caller, who frees it through the destroy exports.
      return kind.make().release();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  // An id that matches no entry, such as 0 or a negative value, also yields null.
  return nullptr;
}

}  // namespace velmora::fxrack
