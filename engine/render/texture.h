#pragma once
#include <string>

#include "engine/base/ref.h"
#include "engine/render/image.h"

namespace eng {

// A decoded picture, kept on the CPU (premultiplied RGBA8) for drawing and
// for pixel hit tests.
class Texture2D : public Ref {
public:
    explicit Texture2D(Image image, std::string path = {})
        : image_(std::move(image)), path_(std::move(path)) {}
    const Image& getImage() const { return image_; }
    int getPixelsWide() const { return image_.width; }
    int getPixelsHigh() const { return image_.height; }
    Size getContentSize() const { return {float(image_.width), float(image_.height)}; }
    const std::string& getPath() const { return path_; }

private:
    Image image_;
    std::string path_;
};

}  // namespace eng
