// The one- or two-stage conversion of WAV blocks to 16-bit PCM for the encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <velmora/codec.h>

namespace velmora::mp3codec {

inline constexpr uint32_t kResampleRate = 44100;

class ConversionChain {
 public:
  enum class Stages { One, Two };

  // Opens stage 1 (source -> suggested PCM) and, for two stages, stage 2 (stage 1's PCM
  // -> 16 bits, at `stage2Rate` when it is nonzero), each with a destination buffer
  // sized for `sourceBlockBytes`. Returns MP3_ENCODE_OK, MP3_ENCODE_NO_CONVERTER,
  // MP3_ENCODE_NO_BUFFER_SIZE or MP3_ENCODE_NO_CONVERSION_BUFFER.
  int32_t Open(const std::vector<uint8_t>& formatBody, Stages stages, uint32_t stage2Rate,
               size_t sourceBlockBytes);
  void Close();

  // Converts one source block through every stage; on success *pcm points at the last
  // stage's 16-bit output of *pcmBytes bytes.
  bool Convert(uint8_t* block, size_t bytes, uint32_t flags, int16_t** pcm,
               size_t* pcmBytes);

  // Channel count of stage 1's output.
  uint16_t Channels() const;
  // Bytes the last stage can produce from one source block.
  size_t LargestOutput() const;

 private:
  struct Stage {
    std::unique_ptr<velmora::codec::Stream> stream;
    std::vector<int16_t> destination;  // 16-bit aligned storage for PCM bytes
    size_t destinationBytes = 0;
  };
  int32_t OpenStage(const velmora::codec::WaveFormat& source,
                    const velmora::codec::SuggestConstraints& constraints, size_t sourceBytes,
                    Stage* stage);

  Stage stage1_;
  Stage stage2_;
  // 16-bit PCM that needs no conversion is handed to the encoder from the source block.
  bool passThrough_ = false;
  uint16_t passThroughChannels_ = 0;
  size_t passThroughBlock_ = 0;
};

}  // namespace velmora::mp3codec
