#pragma once
// Writing 8-bit RGBA images as PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first

  // The pixel at (x, y), y = 0 the top row; zeros outside the image.
  struct Pixel { uint8_t r = 0, g = 0, b = 0, a = 0; };
  Pixel at(int x, int y) const;
};

// Largest image written or rendered (pixels per side).
inline constexpr int kMaxImageSide = 8192;

// False with error set when the image is malformed or the file cannot be written.
bool writePng(const std::string& path, const Image& image, std::string& error);

}  // namespace engine
