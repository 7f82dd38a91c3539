#pragma once
// A picture drawn off screen. Between begin() and end(), drawNode() draws a
// node and its descendants into it, at their current places in the world
// (design space; the texture's bottom-left pixel is the design origin). The
// texture starts fully transparent and is never cleared by begin(), so what
// nothing covers stays transparent. As a node it shows its picture like a
// sprite; saveToFile() writes it as a PNG into the writable directory.
//
// Saving encodes and writes on the background writer (background_writer.h),
// so the frame that asks for it is not held up: the pixels are copied when the
// request is made (what is saved is fixed then), the file appears atomically
// (temporary name in the same folder, flushed, renamed: never half a picture
// under the real name), and the callback comes on the main thread from the tick.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/image.h"
#include "engine/scene/node.h"

namespace eng {

// Pixel layouts a render texture can hold; the software renderer keeps
// premultiplied RGBA8 only.
enum class PixelFormat { RGBA8888 };
// Depth and stencil buffer formats. Clipping here works on coverage masks, so
// no such buffer is needed; the format is accepted and kept for callers that
// ask for one.
enum class DepthStencilFormat { None, Depth24Stencil8 };
enum class ImageFormat { PNG, JPEG };

class DrawContext;

class RenderTexture : public Node {
public:
    // ok: the file is complete under fullPath; false: nothing was left under
    // that name (the reason was logged).
    using SaveCallback = std::function<void(bool ok, const std::string& fullPath)>;

    // Null (logged) for a size that is not positive or too large.
    static RefPtr<RenderTexture> create(int width, int height, PixelFormat format = PixelFormat::RGBA8888,
                                        DepthStencilFormat depthStencil = DepthStencilFormat::None);
    RenderTexture();
    ~RenderTexture() override;
    bool initWithSize(int width, int height, PixelFormat format, DepthStencilFormat depthStencil);

    PixelFormat getPixelFormat() const { return format_; }
    DepthStencilFormat getDepthStencilFormat() const { return depthStencil_; }
    int getPixelsWide() const { return image_->width; }
    int getPixelsHigh() const { return image_->height; }
    const Image& getImage() const { return *image_; }

    // Opens a drawing pass (the pixels are kept as they are).
    void begin();
    // Draws node and its descendants as the running scene would, with the
    // transform the node has now (its parents' included). Only inside a pass.
    void drawNode(Node* node);
    // Paints what the pass queued and closes it.
    void end();
    bool isDrawing() const { return pass_ != nullptr; }
    // Sets every pixel (premultiplied); outside a pass.
    void clear(Color4B premultiplied);

    // Writes the picture into the writable directory under fileName, a plain
    // file name (no folder) ending in ".png", as PNG with alpha when isRGBA
    // (else RGB when every pixel is opaque). False (logged, no callback) when
    // the request is refused: another name or format, or a pass still open.
    // The callback, when given, comes from a later tick on the main thread.
    bool saveToFile(const std::string& fileName, ImageFormat format = ImageFormat::PNG, bool isRGBA = true,
                    SaveCallback callback = {});

    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    // Not followed: a frame with one is drawn whole.
    bool getDrawDamage(const DrawContext&, const Affine&, DrawDamage&) override { return false; }

private:
    // Pixels a save still reads are shared with it, not copied: the first
    // drawing or clearing after the request copies them (copy on write).
    Image& writableImage();

    std::shared_ptr<Image> image_ = std::make_shared<Image>();
    PixelFormat format_ = PixelFormat::RGBA8888;
    DepthStencilFormat depthStencil_ = DepthStencilFormat::None;
    std::unique_ptr<DrawContext> pass_;
};

}  // namespace eng
