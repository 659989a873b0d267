/*
 * Looks up single pixels of an RGBA image and writes whole images as PNG files. Writing goes in
 * stages: check the image, encode it into a byte vector through a callback, then write that vector
 * to disk in one go. The file is opened only once encoding has succeeded.
 */
#include "engine/render/PngWriter.h"

#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO_FILENAME_WARNING
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <fstream>

namespace engine {

Image::Pixel Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  // The buffer can be shorter than width and height promise, since the fields are public and set
  // separately.
  if (i + 3 >= rgba.size()) return {};
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

namespace {

// Called by the encoder with each finished piece; context is the vector that collects them.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  if (size > 0) out->insert(out->end(), p, p + size);
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string& error) {
  // The encoder gets only a pointer and a row stride, so the buffer must hold exactly width *
  // height * 4 bytes: 2 x 3 pixels need 24.
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    error = "image of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels is malformed";
    return false;
  }
  if (path.empty()) {
    error = "no output file given";
    return false;
  }
  // Encode in memory first so a failed encode never leaves a truncated file behind.
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(appendBytes, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) ||
      png.empty()) {
    error = "cannot encode the PNG image";
    return false;
  }
  std::ofstream f(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  f.close();
  // Checked after close(), so one test covers a failed open, a failed write and a failed final
  // flush.
  if (!f) {
    error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace engine
