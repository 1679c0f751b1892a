// Mixer: sums up to 128 sources, each with its own volume and pan.
#pragma once

#include <array>
#include <vector>

#include "core/param.h"
#include "core/sample_source.h"

namespace velmora::sonabus {

class Mixer : public SampleSource {
 public:
  static constexpr int32_t kMaxItems = 128;

  bool AddItem(SampleSource* source);
  // Positions count from 1; a position outside 1..count changes nothing.
  void RemoveItem(int32_t position);
  void Clear();
  void SetItem(int32_t position, int32_t volume, int32_t pan);
  int32_t count() const { return count_; }

  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  void Rewind() override;
  void Seek(uint32_t frame) override;
  void ForEachSource(const std::function<void(const SampleSource*)>& visit) const override;

 private:
  struct Item {
    SampleSource* source = nullptr;
    Param volume{1000};
    Param pan{0};
  };
  std::array<Item, kMaxItems> items_;
  int32_t count_ = 0;
  std::vector<uint8_t> itemBuffer_;
  std::vector<double> sum_;
};

}  // namespace velmora::sonabus
