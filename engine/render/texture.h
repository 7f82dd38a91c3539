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

// How a picture sits in the texture area a sprite-sheet frame names. A packer
// may store the picture turned 90 degrees clockwise and may cut off its
// transparent margins; the sprite still shows the whole picture.
struct FramePlacement {
    bool rotated = false;       // stored turned 90 degrees clockwise: the area is as wide as the picture is high
    int offsetX = 0, offsetY = 0;  // top-left corner of the stored part inside the picture (x right, y down)
    int width = 0, height = 0;  // the untrimmed picture; 0 x 0 means "as the stored part shows"
};

}  // namespace eng
