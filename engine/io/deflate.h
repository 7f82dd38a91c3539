#pragma once
// A zlib stream (deflate inside the zlib header and Adler-32 trailer) in one
// call, made for the PNG encoder's filtered rows: long runs and rows that
// repeat the row above. Matches are found over a hash of four-byte
// sequences (its two latest positions) and the last distance, the longest
// taken, one byte lazy; inside a long match only a few positions go into
// the hash table. Each block, of a bounded number of symbols, is written
// with its own Huffman codes, the fixed codes or stored, whichever is
// smallest. Any input gives a valid stream.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace eng::codec {

class ZlibCompressor {
public:
    ZlibCompressor();
    ~ZlibCompressor();
    ZlibCompressor(const ZlibCompressor&) = delete;
    ZlibCompressor& operator=(const ZlibCompressor&) = delete;

    // The most bytes compress() writes for `size` input bytes.
    static size_t bound(size_t size);
    // The stream of in[0, size) into `out`, which has room for bound(size)
    // bytes; returns the stream's length. The same input always gives the
    // same bytes. Null memory for the work tables (thrown bad_alloc) is the
    // caller's to catch.
    size_t compress(const uint8_t* in, size_t size, uint8_t* out);

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace eng::codec
