/*
 * Turns WAV blocks into 16-bit PCM through one or two codec streams. Open parses the fmt chunk
 * body and opens stage 1 on the format Suggest chooses. With one stage it may mark plain 16-bit
 * PCM as pass-through; with two stages it opens stage 2 from stage 1's output to 16 bits. Convert
 * feeds stage 1's output into stage 2, and the PCM pointer it returns refers to the last stage's
 * buffer, or to the caller's block in pass-through. That pointer stays valid only until the next
 * Convert or Close.
 */
#include "encode/conversion_chain.h"

#include <new>

#include "encode/wave_source.h"

namespace velmora::mp3codec {

namespace codec = velmora::codec;

int32_t ConversionChain::OpenStage(const codec::WaveFormat& source,
                                   const codec::SuggestConstraints& constraints,
                                   size_t sourceBytes, Stage* stage) {
  codec::WaveFormat destination;
  if (codec::Suggest(source, constraints, &destination) != codec::Result::Ok) {
    return MP3_ENCODE_NO_CONVERTER;
  }
  destination.extra.clear();
  stage->stream = codec::Stream::Open(source, destination);
  if (!stage->stream) return MP3_ENCODE_NO_CONVERTER;
  // Zero means the stream cannot size its output for a block of this size.
  const size_t bytes = stage->stream->DestinationSize(sourceBytes);
  if (bytes == 0) return MP3_ENCODE_NO_BUFFER_SIZE;
  try {
    // Rounds up to whole int16 elements (4097 bytes needs 2049) and keeps the buffer 16-bit
    // aligned.
    stage->destination.assign((bytes + 1) / 2, 0);
  } catch (const std::bad_alloc&) {
    return MP3_ENCODE_NO_CONVERSION_BUFFER;
  }
  stage->destinationBytes = bytes;
  return MP3_ENCODE_OK;
}

int32_t ConversionChain::Open(const std::vector<uint8_t>& formatBody, Stages stages,
                              uint32_t stage2Rate, size_t sourceBlockBytes) {
  // Any earlier stages are dropped, so a failed Open never leaves old stages in use.
  Close();
  codec::WaveFormat source;
  if (codec::WaveFormat::Parse(formatBody.data(), formatBody.size(), &source) !=
      codec::Result::Ok) {
    return MP3_ENCODE_NO_CONVERTER;
  }
  if (const int32_t code = OpenStage(source, {}, sourceBlockBytes, &stage1_);
      code != MP3_ENCODE_OK) {
    return code;
  }
  if (stages == Stages::One) {
    // The stream stays open as the format's proof of convertibility, but the data of
    // plain 16-bit PCM would only be copied; the encoder reads the source block itself.
    const codec::WaveFormat& out = stage1_.stream->Destination();
    // Every condition must hold: the format tag, bit depth and packing, plus a stage 1 output with
    // the same channel count and rate.
    passThrough_ = source.formatTag == codec::kFormatPcm && source.bitsPerSample == 16 &&
                   source.blockAlign == source.channels * 2 && out.channels == source.channels &&
                   out.samplesPerSec == source.samplesPerSec && out.bitsPerSample == 16;
    passThroughChannels_ = source.channels;
    passThroughBlock_ = source.blockAlign;
    return MP3_ENCODE_OK;
  }

  codec::SuggestConstraints constraints;
  constraints.bitsPerSample = 16;
  constraints.samplesPerSec = stage2Rate;
  // Stage 2's buffer is sized from the most that stage 1 can produce per block.
  return OpenStage(stage1_.stream->Destination(), constraints, stage1_.destinationBytes,
                   &stage2_);
}

void ConversionChain::Close() {
  stage2_ = Stage{};
  stage1_ = Stage{};
  passThrough_ = false;
}

bool ConversionChain::Convert(uint8_t* block, size_t bytes, uint32_t flags, int16_t** pcm,
                              size_t* pcmBytes) {
  if (passThrough_) {
    // Whole sample frames only, as the conversion would deliver them.
    *pcm = reinterpret_cast<int16_t*>(block);
    *pcmBytes = bytes - bytes % passThroughBlock_;
    return true;
  }
  size_t produced = 0;
  auto* out1 = reinterpret_cast<uint8_t*>(stage1_.destination.data());
  if (stage1_.stream->Convert(block, bytes, flags, out1, &produced) != codec::Result::Ok) {
    return false;
  }
  // With one stage, stage 1's buffer is the result.
  if (!stage2_.stream) {
    *pcm = stage1_.destination.data();
    *pcmBytes = produced;
    return true;
  }
  size_t produced2 = 0;
  auto* out2 = reinterpret_cast<uint8_t*>(stage2_.destination.data());
  if (stage2_.stream->Convert(out1, produced, flags, out2, &produced2) != codec::Result::Ok) {
    return false;
  }
  *pcm = stage2_.destination.data();
  *pcmBytes = produced2;
  return true;
}

uint16_t ConversionChain::Channels() const {
  if (passThrough_) return passThroughChannels_;
  // Reports 0 when no stage is open.
  return stage1_.stream ? stage1_.stream->Destination().channels : 0;
}

size_t ConversionChain::LargestOutput() const {
  // The encoder's output buffer is sized from this value.
  return stage2_.stream ? stage2_.destinationBytes : stage1_.destinationBytes;
}

}  // namespace velmora::mp3codec
