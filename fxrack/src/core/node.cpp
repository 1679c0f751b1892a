/*
 * Answers reachability questions over the graph by walking depth-first from one object, along
 * either its outputs or its sources, until the sought object turns up or nothing is left to visit.
 */
#include "core/node.h"

#include <unordered_set>
#include <vector>

namespace velmora::fxrack {
namespace {

// Walks from `from` along one relation; true when `object` is met.
template <typename Step>
bool Reaches(const Node* from, const Node* object, Step step) {
  std::vector<const Node*> pending{from};
  std::unordered_set<const Node*> seen;
  while (!pending.empty()) {
    const Node* at = pending.back();
    pending.pop_back();
    // This is tested before the null check, so a walk where from equals object succeeds at once.
    if (at == object) return true;
    // A null link, or an object already in `seen`, ends that branch, so a loop in the graph cannot
    // keep the walk going forever.
    if (!at || !seen.insert(at).second) continue;
    step(*at, [&](const Node* further) { pending.push_back(further); });
  }
  return false;
}

}  // namespace

bool FeedsInto(const Node* from, const Node* object) {
  return Reaches(from, object, [](const Node& n, const std::function<void(const Node*)>& visit) {
    n.ForEachOutput(visit);
  });
}

bool ReadsFrom(const Node* from, const Node* object) {
  return Reaches(from, object, [](const Node& n, const std::function<void(const Node*)>& visit) {
    n.ForEachSource(visit);
  });
}

}  // namespace velmora::fxrack
