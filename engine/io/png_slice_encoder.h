#pragma once
// A PNG encoded a slice of rows at a time, for a thread that must not be held
// long: the web build has no thread to encode a saved drawing on, so its one
// thread does it in the time frames leave idle. The file is a PNG of the same
// picture as codec::encodePng makes (same pixels when read back); its deflate
// stream comes from zlib, which can stop between slices and go on, where
// libdeflate compresses a whole buffer in one call.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/io/image_codec.h"

namespace eng::codec {

class PngSliceEncoder {
public:
    explicit PngSliceEncoder(std::shared_ptr<const Image> image, PngChannels channels = PngChannels::Auto);
    ~PngSliceEncoder();
    PngSliceEncoder(const PngSliceEncoder&) = delete;
    PngSliceEncoder& operator=(const PngSliceEncoder&) = delete;

    // Encodes slices until `until` has passed (always at least one); true
    // when the file is complete or the encoding failed (then ok() is false
    // and a line was logged).
    bool step(std::chrono::steady_clock::time_point until);
    bool ok() const { return finished_ && ok_; }
    // The whole file once ok().
    const std::vector<uint8_t>& bytes() const { return out_; }
    int slicesDone() const { return slices_; }

private:
    struct Stream;
    bool start();
    bool slice();
    bool finish();

    std::shared_ptr<const Image> image_;
    PngChannels channels_;
    std::unique_ptr<Stream> z_;
    std::vector<uint8_t> filtered_, rows_, idat_, out_;
    bool rgb_ = false, started_ = false, finished_ = false, ok_ = false;
    int nextRow_ = 0, slices_ = 0;
};

}  // namespace eng::codec
