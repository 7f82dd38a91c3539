// PNG and JPEG -> premultiplied RGBA8.
//
// The common PNG forms (8-bit grey, grey+alpha, RGB, RGBA, palette; not
// interlaced) are decoded here with libdeflate, which inflates several times
// faster than zlib; everything else goes through libspng. JPEG comes from
// stb_image.
#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/log.h"
#include "engine/io/detail/png_filters.h"
#include "engine/io/detail/png_format.h"
#include "engine/io/detail/png_unfilter_rows.h"
#include "engine/io/detail/zlib_stream.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/render/pixel_math.h"
#include "engine/render/sse2.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 16384
// Zeroed allocations: stb_image 2.27 decodes a scan with a Huffman table the
// file never defined from whatever its state held, which read far out of
// range; zeroed, such a table is merely empty.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace eng::codec {

namespace detail {
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    else logError(kTag, "%s", why.c_str());
    return false;
}
}  // namespace detail

namespace {

using namespace detail;

// Libraries' failure texts may be null (stb_image has none until it first
// records one in this thread): never build a message from a null pointer.
std::string reasonText(const char* reason) { return reason && *reason ? reason : "no reason given"; }

// Checked on the declared size, before any pixel memory is taken.
bool sizeAllowed(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }
bool sizeRefused(std::string* error, const char* format, uint64_t w, uint64_t h) {
    return fail(error, std::string(format) + " size out of range (" + std::to_string(w) + " x " + std::to_string(h) +
                           "; at most " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) + ")");
}

struct DecompressorDeleter { void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); } };

libdeflate_decompressor* decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(libdeflate_alloc_decompressor());
    return d.get();
}

// RGBA straight -> premultiplied, n pixels; returns true when all were opaque.
bool premultiplyRow(uint8_t* dst, const uint8_t* src, int n) {
    const __m128i ones = _mm_set1_epi8(char(0xFF)), zero = _mm_setzero_si128();
    bool opaque = true;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(s, ones)) & 0x8888) == 0x8888) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), s);
            continue;
        }
        opaque = false;
        // Alpha lanes multiply by 255 (unchanged), colour lanes by alpha.
        const __m128i alphaMask = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
        auto mul = [&](__m128i px) {
            __m128i a = raster::alpha16(px);
            a = _mm_or_si128(_mm_andnot_si128(alphaMask, a), _mm_and_si128(alphaMask, _mm_set1_epi16(255)));
            return raster::div255x16(_mm_mullo_epi16(px, a));
        };
        const __m128i lo = mul(_mm_unpacklo_epi8(s, zero)), hi = mul(_mm_unpackhi_epi8(s, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) {
        const uint8_t* s = src + 4 * i;
        uint8_t* d = dst + 4 * i;
        const uint32_t a = s[3];
        if (a != 255) opaque = false;
        d[0] = uint8_t(raster::div255(s[0] * a));
        d[1] = uint8_t(raster::div255(s[1] * a));
        d[2] = uint8_t(raster::div255(s[2] * a));
        d[3] = uint8_t(a);
    }
    return opaque;
}

// ---- PNG reading ----

struct PngInfo {
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    std::vector<std::pair<const uint8_t*, size_t>> idat;
    const uint8_t* plte = nullptr;
    size_t plteLen = 0;
    const uint8_t* trns = nullptr;
    size_t trnsLen = 0;
};

bool validDepth(int ct, int depth) {
    switch (ct) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// The header chunk's body (13 bytes): a size the game decodes, a known depth and colour type.
bool readHeader(const uint8_t* body, PngInfo& info, std::string* error) {
    info.width = be32(body);
    info.height = be32(body + 4);
    info.depth = body[8];
    info.colorType = body[9];
    info.interlace = body[12];
    if (!sizeAllowed(info.width, info.height)) return sizeRefused(error, "PNG", info.width, info.height);
    if (!validDepth(info.colorType, info.depth) || body[10] != 0 || body[11] != 0 || info.interlace > 1)
        return fail(error, "corrupt PNG (invalid header)");
    return true;
}

bool parsePng(const uint8_t* data, size_t size, PngInfo& info, std::string* error) {
    size_t pos = 8;
    bool haveHeader = false, haveEnd = false;
    while (!haveEnd) {
        if (pos + 8 > size) return fail(error, "truncated PNG (no end chunk)");
        const uint32_t len = be32(data + pos);
        const uint8_t* type = data + pos + 4;
        if (len > 0x7FFFFFFFu) return fail(error, "corrupt PNG (chunk length)");
        if (size - pos - 8 < size_t(len) + 4) return fail(error, "truncated PNG (chunk cut short)");
        const uint8_t* body = data + pos + 8;
        if (libdeflate_crc32(0, type, size_t(len) + 4) != be32(body + len))
            return fail(error, std::string("corrupt PNG (CRC mismatch in ") + std::string(reinterpret_cast<const char*>(type), 4) + ")");
        pos += size_t(len) + 12;
        const std::string t(reinterpret_cast<const char*>(type), 4);
        if (!haveHeader) {
            if (t != "IHDR" || len != 13) return fail(error, "corrupt PNG (first chunk is not IHDR)");
            if (!readHeader(body, info, error)) return false;
            haveHeader = true;
        } else if (t == "IDAT") {
            info.idat.emplace_back(body, len);
        } else if (t == "PLTE") {
            info.plte = body;
            info.plteLen = len;
        } else if (t == "tRNS") {
            info.trns = body;
            info.trnsLen = len;
        } else if (t == "IEND") {
            haveEnd = true;
        } else if (!(type[0] & 0x20)) {
            return fail(error, "unsupported PNG (unknown critical chunk " + t + ")");
        }
    }
    if (info.idat.empty()) return fail(error, "corrupt PNG (no image data)");
    if (info.colorType == 3 && (!info.plte || info.plteLen == 0 || info.plteLen % 3 || info.plteLen > 768))
        return fail(error, "corrupt PNG (bad palette)");
    // More alpha values than palette entries make the chunk invalid; libpng
    // and libspng drop it and show the picture opaque, and so does this.
    if (info.colorType == 3 && info.trns && info.trnsLen > info.plteLen / 3) {
        log(kTag, "PNG transparency has %zu entries for a palette of %zu: ignored", info.trnsLen, info.plteLen / 3);
        info.trns = nullptr;
        info.trnsLen = 0;
    }
    return true;
}

// The decoder's promises (image.h): every alpha 255, or where each row's
// visible texels lie (an opaque picture's rows are whole: none kept then).
void keepPromises(Image& img, bool opaque) {
    img.opaque = opaque;
    if (opaque) std::vector<RowExtent>().swap(img.rowExtents);
}

bool decodeWithSpng(const uint8_t* data, size_t size, Image& out, std::string* error) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) return fail(error, "out of memory");
    spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
    spng_set_chunk_limits(ctx.get(), size_t(64) << 20, size_t(64) << 20);
    spng_set_png_buffer(ctx.get(), data, size);
    size_t len = 0;
    int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &len);
    spng_ihdr ihdr{};
    if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc == 0 && !sizeAllowed(ihdr.width, ihdr.height)) return sizeRefused(error, "PNG", ihdr.width, ihdr.height);
    std::vector<uint8_t> straight;
    if (rc == 0) {
        straight.resize(len);
        rc = spng_decode_image(ctx.get(), straight.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    }
    if (rc != 0) return fail(error, std::string("corrupt PNG (") + reasonText(spng_strerror(rc)) + ")");
    Image img = Image::forOverwrite(int(ihdr.width), int(ihdr.height));
    bool opaque = true;
    img.rowExtents.resize(size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        opaque &= premultiplyRow(img.row(y), straight.data() + size_t(y) * img.width * 4, img.width);
        img.rowExtents[size_t(y)] = rowExtentOf(img.row(y), img.width);  // while the row is at hand
    }
    keepPromises(img, opaque);
    out = std::move(img);
    return true;
}

// A buffer kept by its thread from one picture to the next: no fresh pages
// and no zero-fill each time. One larger than any of the game's pictures
// needs is let go after its picture.
class Scratch {
public:
    // Room for n bytes (contents unset), or null when memory runs out.
    uint8_t* get(size_t n) {
        if (n > size_) {
            data_.reset(new (std::nothrow) uint8_t[n]);
            size_ = data_ ? n : 0;
        }
        return data_.get();
    }
    void trim(size_t keep) {
        if (size_ > keep) data_.reset(), size_ = 0;
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

struct ScratchSet {
    Scratch joined, raw, rows;
};

// What one 1136 x 640 RGBA picture needs, with room to spare.
constexpr size_t kScratchKept = size_t(8) << 20;

bool decodePngRows(const uint8_t* data, size_t size, Image& out, std::string* error, ScratchSet& scratch);

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string* error) {
    thread_local ScratchSet scratch;
    const bool ok = decodePngRows(data, size, out, error, scratch);
    scratch.joined.trim(kScratchKept);
    scratch.raw.trim(kScratchKept);
    scratch.rows.trim(kScratchKept);
    return ok;
}

bool decodePngRows(const uint8_t* data, size_t size, Image& out, std::string* error, ScratchSet& scratch) {
    PngInfo info;
    if (!parsePng(data, size, info, error)) return false;
    const bool tRNSkey = info.trns && (info.colorType == 0 || info.colorType == 2);
    if (info.depth != 8 || info.interlace != 0 || tRNSkey) return decodeWithSpng(data, size, out, error);

    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int bpp = kChannels[info.colorType];
    const int w = int(info.width), h = int(info.height);
    const size_t rowBytes = size_t(w) * bpp, stride = rowBytes + 1;

    // One zlib stream over all IDAT chunks.
    const uint8_t* z = info.idat[0].first;
    size_t zlen = info.idat[0].second;
    if (info.idat.size() > 1) {
        zlen = 0;
        for (auto& c : info.idat) zlen += c.second;
        uint8_t* joined = scratch.joined.get(zlen);
        if (!joined) return fail(error, "out of memory");
        size_t at = 0;
        for (auto& c : info.idat) {
            std::memcpy(joined + at, c.first, c.second);
            at += c.second;
        }
        z = joined;
    }
    // Padded: the row routines read past the end of the last row.
    uint8_t* raw = scratch.raw.get(stride * h + kRowPadding);
    uint8_t* rows = scratch.rows.get(unfilterScratchBytes(rowBytes) + 4 * size_t(w) + kRowPadding);
    if (!raw || !rows) return fail(error, "out of memory");
    switch (detail::inflateZlib(decompressor(), z, zlen, raw, stride * h)) {
    case LIBDEFLATE_SUCCESS: break;
    case LIBDEFLATE_SHORT_OUTPUT: return fail(error, "truncated PNG (image data too short)");
    case LIBDEFLATE_INSUFFICIENT_SPACE: return fail(error, "corrupt PNG (too much image data)");
    default: return fail(error, "corrupt PNG (bad compressed data)");
    }

    // Palette as premultiplied RGBA.
    uint8_t palette[256][4] = {};
    if (info.colorType == 3) {
        const size_t entries = info.plteLen / 3;
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t straight[4] = {info.plte[3 * i], info.plte[3 * i + 1], info.plte[3 * i + 2],
                                         uint8_t(info.trns && i < info.trnsLen ? info.trns[i] : 255)};
            premultiplyRow(palette[i], straight, 1);
        }
    }

    // Every row of the picture is written below, so it is not cleared first.
    Image img = Image::forOverwrite(w, h);
    uint8_t* rgba = rows + unfilterScratchBytes(rowBytes);  // grey + alpha as RGBA
    bool opaque = true;
    img.rowExtents.resize(size_t(h));
    const bool filtersValid = unfilterRows(raw, rowBytes, h, bpp, rows, [&](int y, const uint8_t* cur) {
        uint8_t* d = img.row(y);
        switch (info.colorType) {
        case 6: opaque &= premultiplyRow(d, cur, w); break;
        case 2: expandRgbRow(d, cur, w); break;
        case 0:
            for (int x = 0; x < w; ++x) { d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = cur[x]; d[4 * x + 3] = 255; }
            break;
        case 4:
            for (int x = 0; x < w; ++x) {
                uint8_t* q = rgba + 4 * x;
                q[0] = q[1] = q[2] = cur[2 * x];
                q[3] = cur[2 * x + 1];
            }
            opaque &= premultiplyRow(d, rgba, w);
            break;
        case 3:
            for (int x = 0; x < w; ++x) {
                std::memcpy(d + 4 * x, palette[cur[x]], 4);
                opaque &= palette[cur[x]][3] == 255;
            }
            break;
        }
        img.rowExtents[size_t(y)] = rowExtentOf(d, w);  // while the row is at hand
    });
    if (!filtersValid) return fail(error, "corrupt PNG (bad row filter)");
    keepPromises(img, opaque);
    out = std::move(img);
    return true;
}

// stb_image 2.27 builds a Huffman table (DHT) from its 16 code counts without
// checking that they add up to at most 256, and then writes past the table's
// arrays. Such a table is corrupt, so the file is refused before stb reads
// it. The walk follows stb's reading: marker segments by their length, a DHT
// table by table as stb takes them, anything else byte by byte.
bool huffmanTablesFit(const uint8_t* data, size_t size) {
    size_t pos = 2;  // after SOI
    while (pos + 1 < size) {
        const uint8_t m = data[pos + 1];
        if (data[pos] != 0xFF || m == 0xFF) { ++pos; continue; }  // data, padding, fill bytes
        if (m == 0xD9) return true;                               // EOI: stb reads no further
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) { pos += 2; continue; }  // no length
        if (pos + 4 > size) return true;
        const size_t len = size_t(data[pos + 2]) << 8 | data[pos + 3];
        if (m == 0xC4) {
            long long left = (long long)len - 2;
            size_t p = pos + 4;
            while (left > 0) {
                size_t n = 0;
                for (size_t i = 1; i <= 16; ++i) n += p + i < size ? data[p + i] : 0;
                if (n > 256) return false;
                p += 17 + n;
                left -= (long long)(17 + n);
            }
        }
        pos += 2 + std::max<size_t>(len, 2);
    }
    return true;
}

bool decodeJpeg(const uint8_t* data, size_t size, Image& out, std::string* error) {
    if (size > size_t(0x7FFFFFFF)) return fail(error, "JPEG too large");
    if (!huffmanTablesFit(data, size)) return fail(error, "corrupt JPEG (bad Huffman table)");
    // stb fills a cut-off scan with grey instead of failing; a whole file ends with EOI.
    bool end = false;
    for (size_t i = size - 1; i > 0 && i + 1024 > size && !end; --i) end = data[i - 1] == 0xFF && data[i] == 0xD9;
    if (!end) return fail(error, "truncated JPEG (no end marker)");
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &n))
        return fail(error, std::string("corrupt JPEG (") + reasonText(stbi_failure_reason()) + ")");
    if (w <= 0 || h <= 0 || !sizeAllowed(uint64_t(w), uint64_t(h))) return sizeRefused(error, "JPEG", uint64_t(std::max(w, 0)), uint64_t(std::max(h, 0)));
    std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load_from_memory(data, int(size), &w, &h, &n, 4), stbi_image_free);
    if (!px) return fail(error, std::string("corrupt JPEG (") + reasonText(stbi_failure_reason()) + ")");
    Image img(w, h);
    std::memcpy(img.pixels.data(), px.get(), img.pixels.size());  // JPEG has no alpha: already premultiplied
    img.opaque = true;
    out = std::move(img);
    return true;
}

}  // namespace

bool decode(const uint8_t* data, size_t size, Image& out, std::string* error) {
    if (!data || size == 0) return fail(error, "empty file");
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return decodePng(data, size, out, error);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return decodeJpeg(data, size, out, error);
    return fail(error, "not a PNG or JPEG file");
}

bool loadFile(const std::string& path, Image& out, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FileUtils::getInstance()->readFile(path, bytes, &why)) return fail(error, "cannot read " + path + ": " + why);
    if (!decode(bytes.data(), bytes.size(), out, &why)) return fail(error, why + ": " + path);
    return true;
}

bool probePng(const std::string& path, int& width, int& height, std::string* error) {
    // Signature, then the header chunk: length, type, 13 bytes, CRC.
    constexpr size_t kHead = 8 + 8 + 13 + 4;
    std::vector<uint8_t> head;
    std::string why;
    if (!FileUtils::getInstance()->readFileStart(path, kHead, head, &why))
        return fail(error, "cannot read " + path + ": " + why);
    if (head.size() < 8 || std::memcmp(head.data(), kPngSignature, 8) != 0) return fail(error, "not a PNG file: " + path);
    if (head.size() < kHead) return fail(error, "truncated PNG (no header): " + path);
    if (be32(head.data() + 8) != 13 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        return fail(error, "corrupt PNG (first chunk is not IHDR): " + path);
    if (libdeflate_crc32(0, head.data() + 12, 4 + 13) != be32(head.data() + 8 + 8 + 13))
        return fail(error, "corrupt PNG (CRC mismatch in IHDR): " + path);
    PngInfo info;
    if (!readHeader(head.data() + 16, info, &why)) return fail(error, why + ": " + path);
    width = int(info.width);
    height = int(info.height);
    return true;
}

}  // namespace eng::codec
