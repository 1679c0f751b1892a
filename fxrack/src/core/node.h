// The objects of a graph. Every object the factory makes is a Node: it has `next`, the
// object that receives its output. ProcessingObjects (effects, filters, mixer inputs,
// sinks) answer how much they want and take blocks pushed into them; SourceObjects read
// their material and push it down the graph from a feeding thread of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace velmora::fxrack {

class ProcessingObject;

class Node {
 public:
  Node() = default;
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  ProcessingObject* next() const { return next_.load(std::memory_order_acquire); }
  // Where this object's output goes; null disconnects. Objects with several outputs
  // take this as their first output.
  virtual void Connect(ProcessingObject* next) { next_.store(next, std::memory_order_release); }
  // False for objects that belong to another object, which destroys them (mixer inputs):
  // the destroy exports leave them alone.
  virtual bool DestroyableByCaller() const { return true; }

  // Calls `visit` for every object this one pushes its output into.
  virtual void ForEachOutput(const std::function<void(const Node*)>& visit) const;
  // Calls `visit` for every object this one reads its material from.
  virtual void ForEachSource(const std::function<void(const Node*)>& /*visit*/) const {}

 protected:
  // Asks `next` how much it wants; 0 without `next`.
  int32_t RequestNext() const;
  // Pushes a block into `next` and returns what it returned; 0 without `next`.
  int32_t PassOn(int32_t frames, float* buffer) const;

 private:
  std::atomic<ProcessingObject*> next_{nullptr};
};

// The two-operation push protocol. The defaults forward to `next`, so an effect only
// overrides Process, does its work in place and calls PassOn.
class ProcessingObject : public Node {
 public:
  // Frames the graph below wants now (0 = none now).
  virtual int32_t Request() { return RequestNext(); }
  // Processes `frames` internal frames in place and hands them on; returns what the
  // object below returned (sinks: the frames consumed), 0 without `next`.
  virtual int32_t Process(int32_t frames, float* buffer) { return PassOn(frames, buffer); }
};

// True when `from` is `object` or pushes into it, directly or through other objects:
// connecting `object` to `from` would close a loop that a push never leaves.
bool FeedsInto(const Node* from, const Node* object);
// True when `from` is `object` or reads from it, directly or through other objects.
bool ReadsFrom(const Node* from, const Node* object);

inline void Node::ForEachOutput(const std::function<void(const Node*)>& visit) const {
  if (const ProcessingObject* below = next()) visit(below);
}

inline int32_t Node::RequestNext() const {
  ProcessingObject* below = next();
  return below ? below->Request() : 0;
}

inline int32_t Node::PassOn(int32_t frames, float* buffer) const {
  ProcessingObject* below = next();
  return below ? below->Process(frames, buffer) : 0;
}

}  // namespace velmora::fxrack
