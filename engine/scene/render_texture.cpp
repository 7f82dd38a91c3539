#include "engine/scene/render_texture.h"

#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "engine/io/background_writer.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/png_slice_encoder.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {

constexpr const char* kTag = "RenderTexture";
// No larger than the pictures the game decodes: a saved picture must load again.
constexpr int kMaxSide = codec::kMaxPictureSide;

// A file name the writable directory can hold as it is: no folder part, not
// hidden, a ".png" ending with something before it.
bool isPlainPngName(const std::string& name) {
    const std::string ext = ".png";
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name[0] != '.';
}

}  // namespace

RefPtr<RenderTexture> RenderTexture::create(int width, int height, PixelFormat format,
                                            DepthStencilFormat depthStencil) {
    RefPtr<RenderTexture> rt(new (std::nothrow) RenderTexture());
    if (!rt || !rt->init() || !rt->initWithSize(width, height, format, depthStencil)) return nullptr;
    return rt;
}

RenderTexture::RenderTexture() { anchor_ = {0.5f, 0.5f}; }

RenderTexture::~RenderTexture() = default;

bool RenderTexture::initWithSize(int width, int height, PixelFormat format, DepthStencilFormat depthStencil) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        logError(kTag, "cannot make a render texture of %d x %d: each side must be 1..%d", width, height, kMaxSide);
        return false;
    }
    image_ = std::make_shared<Image>(width, height);  // all zero: fully transparent
    format_ = format;
    depthStencil_ = depthStencil;
    setContentSize(Size(float(width), float(height)));
    return true;
}

Image& RenderTexture::writableImage() {
    // A save still holding these pixels keeps them; this texture draws on a copy.
    if (image_.use_count() > 1) image_ = std::make_shared<Image>(*image_);
    return *image_;
}

void RenderTexture::begin() {
    if (pass_) {
        logError(kTag, "begin() while a pass is open: the open pass goes on (call end() first)");
        return;
    }
    pass_ = std::make_unique<DrawContext>(writableImage());
}

void RenderTexture::drawNode(Node* node) {
    if (!pass_) {
        logError(kTag, "drawNode() outside a pass: nothing drawn (call begin() first)");
        return;
    }
    if (!node) return;
    Node* parent = node->getParent();
    node->visit(*pass_, parent ? parent->getNodeToWorldTransform() : Affine::identity());
}

void RenderTexture::end() {
    if (!pass_) {
        logError(kTag, "end() without begin()");
        return;
    }
    pass_->flush();
    pass_.reset();
    image_->opaque = false;  // pixels written directly: the opaque promise no longer holds
}

void RenderTexture::clear(Color4B premultiplied) {
    if (pass_) {
        logError(kTag, "clear() while a pass is open: not cleared (call end() first)");
        return;
    }
    Image& pixels = writableImage();
    raster::clear(pixels, premultiplied);
    pixels.opaque = false;
}

bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat format, bool isRGBA, SaveCallback callback) {
    if (format != ImageFormat::PNG) {
        logError(kTag, "cannot save '%s': only PNG can be written (ask for ImageFormat::PNG)", fileName.c_str());
        return false;
    }
    if (!isPlainPngName(fileName)) {
        logError(kTag, "cannot save '%s': give a plain file name ending in .png (it goes into the writable directory)",
                 fileName.c_str());
        return false;
    }
    if (pass_) {
        logError(kTag, "cannot save '%s' while a pass is open (call end() first)", fileName.c_str());
        return false;
    }
    // The pixels as they are now: later drawing does not reach the file (it
    // works on a copy), and the texture need not stay alive for the write.
    std::shared_ptr<const Image> pixels = image_;
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + fileName;
    const codec::PngChannels channels = isRGBA ? codec::PngChannels::Rgba : codec::PngChannels::Auto;
    auto done = [callback = std::move(callback), fullPath](bool ok) {
        if (callback) callback(ok, fullPath);
    };
#if DS_THREADS
    BackgroundWriter::getInstance()->post(
        [pixels, fullPath, channels] {
            std::vector<uint8_t> png;
            const bool encoded = codec::encodePng(*pixels, png, channels);
            if (!encoded) {
                logError(kTag, "cannot save '%s': the picture cannot be encoded", fullPath.c_str());
                return false;
            }
            // Logs its own failure, naming the file and the reason.
            return FileUtils::writeFileAtomically(fullPath, png.data(), png.size());
        },
        std::move(done));
#else
    // No thread to encode on (the web build): a slice at a time, in the time
    // frames leave idle, instead of one frame of tens of milliseconds.
    auto encoder = std::make_shared<codec::PngSliceEncoder>(pixels, channels);
    BackgroundWriter::getInstance()->postInSteps(
        [encoder, fullPath](std::chrono::steady_clock::time_point until) -> std::optional<bool> {
            if (!encoder->step(until)) return std::nullopt;
            if (!encoder->ok()) {
                logError(kTag, "cannot save '%s': the picture cannot be encoded", fullPath.c_str());
                return false;
            }
            return FileUtils::writeFileAtomically(fullPath, encoder->bytes().data(), encoder->bytes().size());
        },
        std::move(done));
#endif
    return true;
}

void RenderTexture::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    const Image& image = *image_;
    if (image.empty() || opacity_ == 0) return;
    if (&ctx == pass_.get()) return;  // drawn into itself: its own pixels are the target
    // Picture pixels (row 0 at the top) to node space (y up).
    const Affine pictureToNode{1, 0, 0, -1, 0, float(image.height)};
    const Color4F tint{color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, 1.0f};
    raster::drawImage(ctx.target(), image, IntRect{0, 0, image.width, image.height},
                      pictureToNode.then(nodeToWorld).then(ctx.worldToPixel()), ctx.paint(tint, opacity_ / 255.0f));
}

}  // namespace eng
