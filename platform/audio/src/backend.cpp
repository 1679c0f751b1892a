#include "backend.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace velmora::audio::detail {
namespace {

std::mutex configMutex;
std::optional<Config> config;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Config ReadEnvironment() {
  Config c;
  c.outPath = Env("VELMORA_AUDIO_OUT");
  c.inPath = Env("VELMORA_AUDIO_IN");
  const std::string speed = Env("VELMORA_AUDIO_SPEED");
  if (!speed.empty()) {
    char* end = nullptr;
    const double factor = std::strtod(speed.c_str(), &end);
    if (end != speed.c_str() && std::isfinite(factor) && factor > 0) c.speed = factor;
  }
  const std::string selected = Env("VELMORA_AUDIO");
  if (selected == "virtual") {
    c.kind = BackendKind::Virtual;
  } else if (selected.empty()) {
    // The virtual device's own settings select it even without VELMORA_AUDIO.
    const bool virtualSettings = !c.outPath.empty() || !c.inPath.empty() || !speed.empty();
    c.kind = virtualSettings ? BackendKind::Virtual : BackendKind::Alsa;
  } else if (selected == "alsa") {
    c.kind = BackendKind::Alsa;
  } else {
    // "none", or a value we do not know: no devices rather than a surprise on a card.
    c.kind = BackendKind::None;
  }
  return c;
}

}  // namespace

Config CurrentConfig() {
  std::lock_guard lock(configMutex);
  if (!config) config = ReadEnvironment();
  return *config;
}

void ReloadConfig() {
  std::lock_guard lock(configMutex);
  config = ReadEnvironment();
}

}  // namespace velmora::audio::detail
