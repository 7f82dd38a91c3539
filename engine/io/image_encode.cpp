// Premultiplied RGBA8 -> PNG: RGB when every pixel is opaque, else RGBA,
// written as chunks directly, the rows deflated by our compressor
// (deflate.h; zlib's when a slice at a time).
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "engine/base/log.h"
#include "engine/io/deflate.h"
#include "engine/io/detail/png_filters.h"
#include "engine/io/detail/png_format.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/png_slice_encoder.h"
#include "engine/render/sse2.h"

namespace eng::codec {

namespace {

using namespace detail;

void putBe32(std::vector<uint8_t>& v, uint32_t x) {
    const uint8_t b[4] = {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)};
    v.insert(v.end(), b, b + 4);
}

// unpremultiply[a][c] = round(c * 255 / a), clamped; a = 0 gives 0.
const std::array<std::array<uint8_t, 256>, 256>& unpremultiplyTable() {
    static const auto table = [] {
        std::array<std::array<uint8_t, 256>, 256> t{};
        for (uint32_t a = 1; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) t[a][c] = uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
        return t;
    }();
    return table;
}

void unpremultiplyRow(uint8_t* dst, const uint8_t* src, int n) {
    const auto& t = unpremultiplyTable();
    const __m128i ones = _mm_set1_epi8(char(0xFF));
    int i = 0;
    for (; i < n; ++i) {
        if ((i & 3) == 0 && i + 4 <= n) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(s, ones)) & 0x8888) == 0x8888) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), s);
                i += 3;
                continue;
            }
        }
        const uint8_t* s = src + 4 * i;
        uint8_t* d = dst + 4 * i;
        const auto& row = t[s[3]];
        d[0] = row[s[0]];
        d[1] = row[s[1]];
        d[2] = row[s[2]];
        d[3] = s[3];  // a = 0 gives 0,0,0,0 as the table row is all zero
    }
}

// Up with a fast deflate measured best here on pictures of painted areas
// and gradients: Sub, Average and Paeth were no faster to deflate, Paeth
// costs more to compute, and zlib's higher levels buy a few percent of size
// for twice the time.
constexpr Filter kFilter = Filter::Up;  // every row
constexpr int kSliceLevel = 1;  // zlib's, for the sliced encoder
// Far beyond any frame or drawing; keeps the sizes far from overflowing.
constexpr uint32_t kMaxEncodeSide = 65536;

bool allOpaque(const Image& img) {
    const size_t n = size_t(img.width) * img.height * 4;
    const uint8_t* p = img.pixels.data();
    const __m128i ones = _mm_set1_epi8(char(0xFF));
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)));
        __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48)));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(a, b), ones)) & 0x8888) != 0x8888) return false;
    }
    for (i += 3; i < n; i += 4)
        if (p[i] != 255) return false;
    return true;
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* body, size_t len) {
    putBe32(out, uint32_t(len));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len) out.insert(out.end(), body, body + len);
    putBe32(out, libdeflate_crc32(0, out.data() + start, len + 4));
}

// An image the encoder can take, or a logged line.
bool encodable(const Image* image) {
    if (image && !image->empty() && image->pixels.size() >= size_t(image->width) * size_t(image->height) * 4 &&
        uint32_t(image->width) <= kMaxEncodeSide && uint32_t(image->height) <= kMaxEncodeSide)
        return true;
    logError(kTag, "cannot encode PNG: bad image %d x %d", image ? image->width : 0, image ? image->height : 0);
    return false;
}

// Rows [y0, y1) as PNG lines (filter byte, then the row filtered Up) into
// `out`. RGBA rows are unpremultiplied first: `rows` holds two padded rows,
// the first being the unpremultiplied row above y0 (zero above the first
// row), and holds row y1 - 1 there afterwards, so slices can follow on.
// RGB rows read the row above from the image and leave `rows` alone.
void filterRowsUp(const Image& image, bool rgb, int y0, int y1, uint8_t* out, std::vector<uint8_t>& rows) {
    const int w = image.width;
    const size_t rowBytes = size_t(w) * (rgb ? 3 : 4);
    if (rgb) {
        // Opaque pixels are stored premultiplied and straight alike: the rows
        // go straight from the image into the filtered stream.
        for (int y = y0; y < y1; ++y, out += rowBytes + 1) {
            out[0] = uint8_t(kFilter);
            packRgbUpRow(out + 1, image.row(y), y ? image.row(y - 1) : nullptr, w);
        }
        return;
    }
    uint8_t* prev = rows.data();
    uint8_t* cur = rows.data() + rowBytes + kRowPadding;
    for (int y = y0; y < y1; ++y, out += rowBytes + 1) {
        out[0] = uint8_t(kFilter);
        unpremultiplyRow(cur, image.row(y), w);
        filterUp(out + 1, cur, prev, rowBytes);
        std::swap(prev, cur);
    }
    if (prev != rows.data()) std::memcpy(rows.data(), prev, rowBytes);
}

// The whole file around a zlib stream of the filtered rows.
void assemblePng(std::vector<uint8_t>& out, int w, int h, bool rgb, const uint8_t* idat, size_t idatBytes) {
    out.clear();
    out.reserve(idatBytes + 64);
    out.insert(out.end(), kPngSignature, kPngSignature + 8);
    uint8_t ihdr[13];
    const uint32_t dims[2] = {uint32_t(w), uint32_t(h)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) ihdr[4 * i + b] = uint8_t(dims[i] >> (24 - 8 * b));
    ihdr[8] = 8;   // bits per channel
    ihdr[9] = rgb ? 2 : 6;  // RGB or RGBA
    ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filters, not interlaced
    putChunk(out, "IHDR", ihdr, sizeof ihdr);
    putChunk(out, "IDAT", idat, idatBytes);
    putChunk(out, "IEND", nullptr, 0);
}

}  // namespace

bool encodePng(const Image& image, std::vector<uint8_t>& out, PngChannels channels) {
    if (!encodable(&image)) return false;
    const int w = image.width, h = image.height;
    // Without transparency the file is RGB: a quarter less to deflate, and
    // it reads back as the same opaque picture.
    const bool rgb = channels == PngChannels::Auto && allOpaque(image);  // scanned, not the hint: a stale hint would lose alpha
    const size_t bpp = rgb ? 3 : 4, rowBytes = size_t(w) * bpp;
    // Kept by the thread between pictures; padded for the row routines.
    thread_local std::vector<uint8_t> filtered, z, rows;
    const size_t filteredBytes = (rowBytes + 1) * size_t(h);
    filtered.resize(filteredBytes + kRowPadding);
    if (!rgb) rows.assign(2 * (rowBytes + kRowPadding), 0);  // the row above the first is zero
    filterRowsUp(image, rgb, 0, h, filtered.data(), rows);
    thread_local ZlibCompressor compressor;
    z.resize(ZlibCompressor::bound(filteredBytes));
    const size_t zlen = compressor.compress(filtered.data(), filteredBytes, z.data());
    if (zlen > 0x7FFFFFFFu) {
        logError(kTag, "cannot encode PNG: the picture's data is too large for one chunk");
        return false;
    }
    assemblePng(out, w, h, rgb, z.data(), zlen);
    return true;
}

bool savePng(const Image& image, const std::string& path) {
    std::vector<uint8_t> png;
    if (!encodePng(image, png)) {
        logError(kTag, "cannot save %s: encoding failed", path.c_str());
        return false;
    }
    return FileUtils::getInstance()->writeFileAtomically(path, png.data(), png.size());
}

}  // namespace eng::codec

// ---- a slice at a time (png_slice_encoder.h) --------------------------------

namespace eng::codec {

namespace {
// About a millisecond of work in the browser at 1136 pixels a row.
constexpr int kSliceRows = 16;
}  // namespace

struct PngSliceEncoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream() {
        if (open) deflateEnd(&z);
    }
};

PngSliceEncoder::PngSliceEncoder(std::shared_ptr<const Image> image, PngChannels channels)
    : image_(std::move(image)), channels_(channels) {}

PngSliceEncoder::~PngSliceEncoder() = default;

bool PngSliceEncoder::start() {
    started_ = true;
    const Image* img = image_.get();
    if (!encodable(img)) return false;
    rgb_ = channels_ == PngChannels::Auto && allOpaque(*img);
    const size_t rowBytes = size_t(img->width) * (rgb_ ? 3 : 4);
    filtered_.resize((rowBytes + 1) * kSliceRows + kRowPadding);
    rows_.assign(2 * (rowBytes + kRowPadding), 0);  // the row above the first is zero
    z_ = std::make_unique<Stream>();
    if (deflateInit(&z_->z, kSliceLevel) != Z_OK) {
        logError(kTag, "cannot encode PNG: out of memory");
        return false;
    }
    z_->open = true;
    return true;
}

bool PngSliceEncoder::slice() {
    const Image& img = *image_;
    const int end = std::min(img.height, nextRow_ + kSliceRows);
    const size_t len = (size_t(img.width) * (rgb_ ? 3 : 4) + 1) * size_t(end - nextRow_);
    filterRowsUp(img, rgb_, nextRow_, end, filtered_.data(), rows_);
    nextRow_ = end;
    ++slices_;
    const bool last = nextRow_ == img.height;
    z_stream& z = z_->z;
    z.next_in = filtered_.data();
    z.avail_in = uInt(len);
    for (;;) {
        const size_t had = idat_.size();
        idat_.resize(had + std::max<size_t>(len / 2, 1 << 16));
        z.next_out = idat_.data() + had;
        z.avail_out = uInt(idat_.size() - had);
        const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        idat_.resize(idat_.size() - z.avail_out);
        if (rc == Z_STREAM_END) return true;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            logError(kTag, "cannot encode PNG: compression failed");
            return false;
        }
        if (!last && z.avail_in == 0 && z.avail_out != 0) return true;
    }
}

bool PngSliceEncoder::finish() {
    assemblePng(out_, image_->width, image_->height, rgb_, idat_.data(), idat_.size());
    idat_ = {};
    return true;
}

bool PngSliceEncoder::step(std::chrono::steady_clock::time_point until) {
    if (finished_) return true;
    bool fine = started_ || start();
    while (fine && nextRow_ < image_->height) {
        fine = slice();
        if (std::chrono::steady_clock::now() >= until) break;
    }
    if (fine && nextRow_ < image_->height) return false;
    finished_ = true;
    ok_ = fine && finish();
    z_.reset();
    filtered_ = {};
    rows_ = {};
    return true;
}

}  // namespace eng::codec
