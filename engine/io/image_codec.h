#pragma once
// Picture files <-> premultiplied RGBA8 images.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace eng::codec {

// PNG and JPEG (by content, not by name). False with a reason on failure.
bool decode(const uint8_t* data, size_t size, Image& out, std::string* error);
// PNG with alpha; the image is un-premultiplied on the way out.
bool encodePng(const Image& image, std::vector<uint8_t>& out);
// Encodes and writes atomically (temporary file, then rename).
bool savePng(const Image& image, const std::string& path);
bool loadFile(const std::string& path, Image& out, std::string* error);

}  // namespace eng::codec
