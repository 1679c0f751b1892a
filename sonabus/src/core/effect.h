// Base of the objects that take one source and process its samples in place.
#pragma once

#include "core/param.h"
#include "core/sample_source.h"

namespace velmora::sonabus {

class Effect : public SampleSource {
 public:
  // Replaces the source; objects with working memory (re)allocate it here.
  virtual bool Connect(SampleSource* source) {
    source_ = source;
    return true;
  }
  void SetBypass(int32_t flag) { bypass_.set(flag); }
  bool bypassed() const { return bypass_.get() != 0; }
  SampleSource* source() const { return source_; }

  void Rewind() override {
    ResetHistory();
    if (source_) source_->Rewind();
  }
  void Seek(uint32_t frame) override {
    ResetHistory();
    if (source_) source_->Seek(frame);
  }
  void ForEachSource(const std::function<void(const SampleSource*)>& visit) const override {
    if (source_) visit(source_);
  }

 protected:
  // Clears whatever the object remembers of earlier blocks.
  virtual void ResetHistory() {}

  // Pulls the source into the buffer; 0 without a source.
  uint32_t Pull(uint8_t* buffer, uint32_t bytes) {
    return source_ ? source_->Read(buffer, bytes) : 0;
  }

  SampleSource* source_ = nullptr;
  Param bypass_{0};
};

}  // namespace velmora::sonabus
