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
#include <spng.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/image_codec.h"
#include "engine/render/image.h"
#include "fuzz_common.h"
#include "tests/support/png_builder.h"

namespace {

std::vector<uint8_t> buildPng(const uint8_t* data, size_t size) {
    fuzz::ByteReader in{data, size};
    static const uint8_t types[5] = {0, 2, 3, 4, 6};
    static const uint8_t depths[5] = {1, 2, 4, 8, 16};
    testsupport::PngParts png;
    png.width = 1 + in.next() % 64;
    png.height = 1 + in.next() % 64;
    const uint8_t flags = in.next();
    png.colorType = types[flags % 5];
    png.depth = depths[(flags >> 3) % 5];
    png.interlace = (flags >> 6) & 1;
    const bool withTrns = flags >> 7;
    const uint8_t plteEntries = in.next();
    std::vector<uint8_t> plte, trns;
    for (int i = 0; i < 3 * (1 + plteEntries); ++i) plte.push_back(in.next());
    if (withTrns) {
        const uint8_t n = in.next();
        for (int i = 0; i < n; ++i) trns.push_back(in.next());
        png.trns = trns;
    }
    if (png.colorType == 3 || (plteEntries & 1)) png.plte = plte;
    // Scan lines: whatever is left, deflated as it stands (the filter bytes
    // and the row lengths are the fuzzer's business).
    png.scanlines.assign(in.p, in.p + in.n);
    png.level = 1;
    png.idatPiece = 1 + (plteEntries >> 1) * 8;
    return testsupport::buildPng(png);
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
        testsupport::repairPngCrcs(file);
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
