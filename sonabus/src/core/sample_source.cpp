/*
 * Walks the graph of sources depth-first from `from`, using an explicit stack. The seen set
 * expands each object once, so a graph that already holds a loop or shares a source still ends. A
 * null entry is compared against `object` before it is skipped.
 */
#include "core/sample_source.h"

#include <unordered_set>
#include <vector>

namespace velmora::sonabus {

bool ReadsFrom(const SampleSource* from, const SampleSource* object) {
  std::vector<const SampleSource*> pending{from};
  std::unordered_set<const SampleSource*> seen;
  while (!pending.empty()) {
    const SampleSource* at = pending.back();
    pending.pop_back();
    if (at == object) return true;
    if (!at || !seen.insert(at).second) continue;
    at->ForEachSource([&](const SampleSource* source) { pending.push_back(source); });
  }
  return false;
}

}  // namespace velmora::sonabus
