// Our PNG codec side by side with libpng (Debian's, linked into the
// benchmarks only) on the same pictures and settings, in the same run:
//   decode: the game's own 1136 x 640 picture (res/bg.png) into RGBA rows;
//   encode: RGB at deflate level 1 with the Up filter on every row, which is
//           what encodePng writes for an opaque picture.
// Compare the Ours/ and Libpng/ lines of one run; the "bytes" counter is the
// file size each encoder produced.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/io/image_codec.h"

using namespace eng;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces make a default istreambuf_iterator, which stands for the end of the stream.
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const std::vector<uint8_t>& ownPictureFile() {
    // Read once, on the first call. The benchmarks call this before their timed loops, so the disk
    // read stays out of the figures.
    static const std::vector<uint8_t> bytes = readBytes(std::string(DS_SOURCE_DIR) + "/res/bg.png");
    return bytes;
}

const Image& ownPicture() {
    // Both encode benchmarks take their pixels from this one decode, so the two encoders get
    // identical input.
    static const Image image = [] {
        Image img;
        std::string error;
        codec::decode(ownPictureFile().data(), ownPictureFile().size(), img, &error);
        return img;
    }();
    return image;
}

// ---- libpng ----

struct MemoryReader {
    const uint8_t* data;
    size_t size, pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap, while pos + n could overflow. With
    // size 100, pos 96 and n 8 the test is 4 < 8, and png_error jumps to the setjmp in
    // libpngDecode instead of returning.
    if (r->size - r->pos < n) png_error(png, "read past the end");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

// RGBA8 rows, the libpng way for any 8-bit form.
bool libpngDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    MemoryReader reader{file.data(), file.size(), 0};
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // Palette, low-bit grey and tRNS transparency become 8-bit samples here; after the next two
    // calls each pixel is four bytes. The 0xFF alpha goes only to pictures that have no alpha of
    // their own.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // w is widened first so that the product is not computed in 32 bits; 1136 x 640 needs
    // 2,907,840 bytes. The row pointers are set after the resize because it may move the buffer.
    // Later iterations find the size unchanged and allocate nothing.
    rgba.resize(size_t(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void writeToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // libpng hands the file over in pieces, so each is appended. The clear() in libpngEncode keeps
    // the capacity, and later iterations write into memory already allocated.
    v->insert(v->end(), data, data + n);
}
// A vector has nothing to flush, but a null flush function would make libpng use its default,
// which takes the I/O pointer for a FILE*.
void noFlush(png_structp) {}

// RGB from RGBA rows (the fourth byte stripped by libpng), level 1, Up.
bool libpngEncode(const Image& img, std::vector<uint8_t>& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    out.clear();
    png_set_write_fn(png, &out, writeToVector, noFlush);
    png_set_IHDR(png, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_write_info(png, info);
    // This has to follow png_write_info, which gives the write struct the RGB colour type that the
    // filler call checks. Rows are then read as four bytes a pixel.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    rows.resize(size_t(img.height));
    // libpng's row array holds non-const pointers, hence the cast. It copies each row into its own
    // buffer before transforming it, so img is unchanged.
    for (int y = 0; y < img.height; ++y) rows[size_t(y)] = const_cast<png_bytep>(img.row(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- the pairs ----

void BM_DecodeOwnPicture_Ours(benchmark::State& state) {
    const auto& file = ownPictureFile();
    Image out;
    for (auto _ : state) {
        std::string error;
        if (!codec::decode(file.data(), file.size(), out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.pixels.data());
    }
    // One item is one pixel. The libpng twin counts rgba.size() / 4, the same unit, so the two
    // rates compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(out.width) * out.height);
}
BENCHMARK(BM_DecodeOwnPicture_Ours)->Unit(benchmark::kMillisecond);

void BM_DecodeOwnPicture_Libpng(benchmark::State& state) {
    const auto& file = ownPictureFile();
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        if (!libpngDecode(file, rgba, rows)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rgba.size() / 4));
}
BENCHMARK(BM_DecodeOwnPicture_Libpng)->Unit(benchmark::kMillisecond);

void BM_EncodeOwnPicture_Ours(benchmark::State& state) {
    const Image& img = ownPicture();
    std::vector<uint8_t> png;
    for (auto _ : state) {
        if (!codec::encodePng(img, png)) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_EncodeOwnPicture_Ours)->Unit(benchmark::kMillisecond);

void BM_EncodeOwnPicture_Libpng(benchmark::State& state) {
    const Image& img = ownPicture();
    std::vector<uint8_t> png;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        if (!libpngEncode(img, png, rows)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = double(png.size());
}
BENCHMARK(BM_EncodeOwnPicture_Libpng)->Unit(benchmark::kMillisecond);

}  // namespace
