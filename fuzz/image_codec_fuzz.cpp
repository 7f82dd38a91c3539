// eng::codec::decode on any bytes, checked against libspng where both read
// the file. The first byte chooses how the rest is used:
//   even: the rest is a file; the CRCs of its PNG chunks are put right first
//         (a mutated chunk would otherwise be refused at the CRC check and
//         the decoder behind it never reached);
//   odd:  the rest builds a well-formed PNG: header fields, then palette and
//         transparency, then scan lines that are deflated into IDAT chunks, so
//         the fuzzer steers the filters and pixel data directly.
// A decoded image must be consistent (size, premultiplied, opaque flag) and,
// when opaque, survive an encode and decode unchanged.
#include <libdeflate.h>
#include <spng.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/image_codec.h"
#include "engine/render/image.h"
#include "fuzz_common.h"

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void putBe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

void fixCrcs(std::vector<uint8_t>& f) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (f.size() < 8 || std::memcmp(f.data(), sig, 8) != 0) return;
    size_t pos = 8;
    while (pos + 12 <= f.size()) {
        const uint32_t len = be32(f.data() + pos);
        if (len > f.size() - pos - 12) return;
        const uint32_t crc = libdeflate_crc32(0, f.data() + pos + 4, size_t(len) + 4);
        uint8_t* c = f.data() + pos + 8 + len;
        c[0] = uint8_t(crc >> 24); c[1] = uint8_t(crc >> 16); c[2] = uint8_t(crc >> 8); c[3] = uint8_t(crc);
        pos += size_t(len) + 12;
    }
}

void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* body, size_t len) {
    putBe32(out, uint32_t(len));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body, body + len);
    putBe32(out, libdeflate_crc32(0, out.data() + start, len + 4));
}

// Byte reader over the fuzz input; zeros once it runs out.
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

std::vector<uint8_t> buildPng(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    static const uint8_t types[5] = {0, 2, 3, 4, 6};
    static const uint8_t depths[5] = {1, 2, 4, 8, 16};
    const uint32_t w = 1 + in.next() % 64, h = 1 + in.next() % 64;
    const uint8_t flags = in.next();
    const uint8_t ct = types[flags % 5];
    uint8_t depth = depths[(flags >> 3) % 5];
    const uint8_t interlace = (flags >> 6) & 1;
    const bool withTrns = flags >> 7;
    const uint8_t plteEntries = in.next();
    std::vector<uint8_t> plte, trns;
    for (int i = 0; i < 3 * (1 + plteEntries); ++i) plte.push_back(in.next());
    if (withTrns) {
        const uint8_t n = in.next();
        for (int i = 0; i < n; ++i) trns.push_back(in.next());
    }
    // Scan lines: whatever is left, deflated as it stands (the filter bytes
    // and the row lengths are the fuzzer's business).
    std::vector<uint8_t> raw(in.p, in.p + in.n);
    libdeflate_compressor* comp = libdeflate_alloc_compressor(1);
    std::vector<uint8_t> z(libdeflate_zlib_compress_bound(comp, raw.size()));
    z.resize(libdeflate_zlib_compress(comp, raw.data(), raw.size(), z.data(), z.size()));
    libdeflate_free_compressor(comp);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, w);
    putBe32(ihdr, h);
    ihdr.insert(ihdr.end(), {depth, ct, 0, 0, interlace});
    chunk(out, "IHDR", ihdr.data(), ihdr.size());
    if (ct == 3 || (plteEntries & 1)) chunk(out, "PLTE", plte.data(), plte.size());
    if (withTrns) chunk(out, "tRNS", trns.data(), trns.size());
    const size_t piece = 1 + (plteEntries >> 1) * 8;
    for (size_t pos = 0; pos < z.size(); pos += piece)
        chunk(out, "IDAT", z.data() + pos, std::min(piece, z.size() - pos));
    if (z.empty()) chunk(out, "IDAT", nullptr, 0);
    chunk(out, "IEND", nullptr, 0);
    return out;
}

// libspng's reading, premultiplied with the plain formula; false when it refuses.
bool spngReference(const std::vector<uint8_t>& png, eng::Image& out) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return false;
    spng_set_image_limits(ctx, 16384, 16384);
    spng_set_chunk_limits(ctx, size_t(64) << 20, size_t(64) << 20);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr{};
    size_t len = 0;
    bool ok = spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &len) == 0 &&
              uint64_t(ihdr.width) * ihdr.height <= (uint64_t(1) << 22);
    std::vector<uint8_t> px;
    if (ok) {
        px.resize(len);
        ok = spng_decode_image(ctx, px.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    if (!ok) return false;
    eng::Image img(int(ihdr.width), int(ihdr.height));
    for (size_t i = 0; i + 3 < px.size() && i + 3 < img.pixels.size(); i += 4) {
        const int a = px[i + 3];
        for (int c = 0; c < 3; ++c) img.pixels[i + c] = uint8_t(std::lround(px[i + c] * a / 255.0));
        img.pixels[i + 3] = uint8_t(a);
    }
    out = std::move(img);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    if (size == 0) return 0;
    std::vector<uint8_t> file;
    if (data[0] & 1) {
        file = buildPng(data + 1, size - 1);
    } else {
        file.assign(data + 1, data + size);
        fixCrcs(file);
    }

    eng::Image img;
    img.width = 77;
    std::string error;
    if (!eng::codec::decode(file.data(), file.size(), img, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(img.width == 77 && img.pixels.empty());  // untouched on failure
        return 0;
    }
    FUZZ_CHECK(img.width > 0 && img.height > 0);
    FUZZ_CHECK(img.pixels.size() == size_t(img.width) * size_t(img.height) * 4);
    bool allOpaque = true;
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        const uint8_t a = img.pixels[i + 3];
        FUZZ_CHECK(img.pixels[i] <= a && img.pixels[i + 1] <= a && img.pixels[i + 2] <= a);  // premultiplied
        allOpaque &= a == 255;
    }
    if (img.opaque) FUZZ_CHECK(allOpaque);  // the flag is a promise

    // Where libspng reads the same PNG, both agree to the byte.
    const bool isPng = file.size() >= 8 && file[0] == 0x89;
    eng::Image ref;
    if (isPng && spngReference(file, ref)) {
        FUZZ_CHECK(ref.width == img.width && ref.height == img.height);
        // Known and left alone: a palette index past the palette (an invalid file)
        // reads as transparent black here and as opaque black in libspng.
        const bool palette = file.size() > 25 && file[25] == 3;
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            if (std::memcmp(&ref.pixels[i], &img.pixels[i], 4) == 0) continue;
            static const uint8_t clear[4] = {0, 0, 0, 0}, black[4] = {0, 0, 0, 255};
            if (palette && std::memcmp(&img.pixels[i], clear, 4) == 0 && std::memcmp(&ref.pixels[i], black, 4) == 0)
                continue;
            fuzz::fail("the decoder and libspng disagree on the pixels");
        }
    }

    if (allOpaque && img.pixels.size() <= (size_t(1) << 22)) {
        std::vector<uint8_t> png;
        FUZZ_CHECK(eng::codec::encodePng(img, png));
        eng::Image back;
        std::string error2;
        FUZZ_CHECK(eng::codec::decode(png.data(), png.size(), back, &error2));
        FUZZ_CHECK(back.width == img.width && back.height == img.height && back.pixels == img.pixels);
    }
    return 0;
}
