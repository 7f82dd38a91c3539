#pragma once
// Picture files <-> premultiplied RGBA8 images. Decoding is in
// image_decode.cpp, encoding in image_encode.cpp; files are read and written
// through FileUtils.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace eng::codec {

// The largest side of a picture the game decodes: nothing on a 1136 x 640
// screen needs more, and a file declaring more is refused before decoding.
inline constexpr int kMaxPictureSide = 4096;

// PNG and JPEG (by content, not by name). False with a reason on failure.
bool decode(const uint8_t* data, size_t size, Image& out, std::string* error);
// Auto writes RGB when every pixel is opaque (a quarter less to deflate, the
// same picture when read back); Rgba always keeps the alpha channel, for
// files whose format promises one.
enum class PngChannels { Auto, Rgba };
// PNG; the image is un-premultiplied on the way out.
bool encodePng(const Image& image, std::vector<uint8_t>& out, PngChannels channels = PngChannels::Auto);
// Encodes and writes atomically (FileUtils::writeFileAtomically).
bool savePng(const Image& image, const std::string& path);
// Reads (FileUtils::readFile) and decodes the file at `path`.
bool loadFile(const std::string& path, Image& out, std::string* error);
// Reads only the signature and the header chunk of a PNG file (checked as the
// decoder checks them): its size, or false with the reason. Cheap enough to
// run over hundreds of files; the image data is not looked at.
bool probePng(const std::string& path, int& width, int& height, std::string* error);

}  // namespace eng::codec
