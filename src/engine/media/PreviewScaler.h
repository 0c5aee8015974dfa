#pragma once
// Makes the small RGB24 copy of a frame that the live preview shows. Converting thread only.
#include <cstdint>
#include <vector>

#include "engine/media/RgbConversion.h"

namespace engine {

class PreviewScaler {
 public:
  // Scales `frame` to fit within maxWidth x maxHeight, keeping its display aspect.
  // False when the frame cannot be converted or memory runs out.
  bool Scale(const AVFrame* frame, int maxWidth, int maxHeight, int& width, int& height, std::vector<uint8_t>& rgb);

 private:
  RgbConverter converter_;
};

}  // namespace engine
