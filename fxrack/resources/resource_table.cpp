/*
 * Looks up linked-in data by exact, case-sensitive type and name in a fixed table whose only entry
 * is the generated noise recordings.
 */
#include "resource_table.h"

#include <array>
#include <cstddef>

namespace velmora::fxrack {

extern const uint8_t kNoiseRecordings[];
extern const size_t kNoiseRecordingsSize;

namespace {

struct Resource {
  std::string_view type;
  std::string_view name;
  const uint8_t* data;
  // Holding the size's address, read at lookup time, keeps the table constant-initialised
  // regardless of static initialisation order.
  const size_t* size;
};

const std::array kResources = {
    Resource{"NOISEDATA", "STNSDATA", kNoiseRecordings, &kNoiseRecordingsSize},
};

}  // namespace

std::span<const uint8_t> FindResource(std::string_view type, std::string_view name) {
  for (const Resource& r : kResources) {
    if (r.type == type && r.name == name) return {r.data, *r.size};
  }
  return {};
}

}  // namespace velmora::fxrack
