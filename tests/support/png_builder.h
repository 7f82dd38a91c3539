#pragma once
// PNG files built piece by piece, for the decoder's tests and its fuzz
// harness: a file the decoder did not write itself, of any colour type,
// filter and chunk layout, and broken on purpose where a test wants it.
// Nothing is checked here; what is asked for is written.
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline void putBe32(std::vector<uint8_t>& out, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(x >> s));
}

inline uint32_t readBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Length, type, body, CRC over type and body.
inline void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* body, size_t len) {
    putBe32(out, uint32_t(len));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len) out.insert(out.end(), body, body + len);
    putBe32(out, libdeflate_crc32(0, out.data() + start, len + 4));
}

// Puts every chunk's CRC right, so a damaged or mutated chunk reaches the
// code behind the CRC check. Stops at the first chunk that runs past the end.
inline void repairPngCrcs(std::vector<uint8_t>& file) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), sig, 8) != 0) return;
    size_t pos = 8;
    while (pos + 12 <= file.size()) {
        const uint32_t len = readBe32(file.data() + pos);
        if (len > file.size() - pos - 12) return;
        const uint32_t crc = libdeflate_crc32(0, file.data() + pos + 4, size_t(len) + 4);
        uint8_t* c = file.data() + pos + 8 + len;
        c[0] = uint8_t(crc >> 24); c[1] = uint8_t(crc >> 16); c[2] = uint8_t(crc >> 8); c[3] = uint8_t(crc);
        pos += size_t(len) + 12;
    }
}

// Bytes per pixel (at least 1) and bytes per row of a colour type and depth.
inline int pngChannels(int colorType) {
    static const int ch[7] = {1, 0, 3, 1, 2, 0, 4};
    return colorType >= 0 && colorType < 7 ? ch[colorType] : 0;
}
inline int pngBytesPerPixel(int colorType, int depth) { return std::max(1, pngChannels(colorType) * depth / 8); }
inline size_t pngRowBytes(int width, int colorType, int depth) {
    return (size_t(width) * size_t(pngChannels(colorType)) * size_t(depth) + 7) / 8;
}

// The filter each row gets (0 none, 1 sub, 2 up, 3 average, 4 Paeth; any
// other number is written as it is, with the row left unfiltered).
using RowFilter = std::function<int(int row)>;

// Scan lines as stored before deflate: each row's filter byte, then the row
// filtered against the unfiltered rows given (packed as the format says).
inline std::vector<uint8_t> filterRows(const std::vector<uint8_t>& rows, size_t rowBytes, int bytesPerPixel,
                                       int height, const RowFilter& filterOfRow) {
    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    const size_t bpp = size_t(bytesPerPixel);
    std::vector<uint8_t> out;
    const std::vector<uint8_t> zero(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* cur = rows.data() + rowBytes * size_t(y);
        const uint8_t* prev = y ? cur - rowBytes : zero.data();
        const int f = filterOfRow ? filterOfRow(y) : 0;
        out.push_back(uint8_t(f));
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
            const int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paeth(a, b, c) : 0;
            out.push_back(uint8_t(cur[i] - pred));
        }
    }
    return out;
}

struct PngParts {
    uint32_t width = 1, height = 1;
    uint8_t depth = 8, colorType = 6, interlace = 0;
    // Ancillary chunks written right after the header (a reader skips them).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;
    std::optional<std::vector<uint8_t>> plte, trns;  // written when set, even when empty
    std::vector<uint8_t> scanlines;  // deflated as they stand (see filterRows)
    int level = 6;                   // deflate level
    size_t idatPiece = size_t(-1);   // IDAT split into chunks of at most this many bytes
};

// Signature, IHDR, the extra chunks, PLTE, tRNS, the IDAT pieces (at least
// one), IEND.
inline std::vector<uint8_t> buildPng(const PngParts& p) {
    libdeflate_compressor* comp = libdeflate_alloc_compressor(p.level);
    std::vector<uint8_t> z(libdeflate_zlib_compress_bound(comp, p.scanlines.size()));
    z.resize(libdeflate_zlib_compress(comp, p.scanlines.data(), p.scanlines.size(), z.data(), z.size()));
    libdeflate_free_compressor(comp);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, p.width);
    putBe32(ihdr, p.height);
    ihdr.insert(ihdr.end(), {p.depth, p.colorType, 0, 0, p.interlace});
    appendChunk(out, "IHDR", ihdr.data(), ihdr.size());
    for (const auto& [type, body] : p.extraChunks) appendChunk(out, type.c_str(), body.data(), body.size());
    if (p.plte) appendChunk(out, "PLTE", p.plte->data(), p.plte->size());
    if (p.trns) appendChunk(out, "tRNS", p.trns->data(), p.trns->size());
    const size_t piece = std::max<size_t>(1, p.idatPiece);
    size_t pos = 0;
    do {
        const size_t n = std::min(piece, z.size() - pos);
        appendChunk(out, "IDAT", z.data() + pos, n);
        pos += n;
    } while (pos < z.size());
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace testsupport
