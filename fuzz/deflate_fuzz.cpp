// eng::codec::ZlibCompressor (the PNG encoder's deflate) on any bytes: the
// stream must fit the bound, read back the same through zlib's and
// libdeflate's inflaters, and come out the same when made again. The first
// byte chooses what is compressed:
//   even: the rest as it is;
//   odd:  the rest is a little program building a longer input (up to
//         1 MiB), so that runs far past 258 bytes, repeats at and past the
//         32 KiB window and block ends are within the fuzzer's reach.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/io/deflate.h"
#include "fuzz_common.h"

namespace {

constexpr size_t kMaxBuilt = 1 << 20;

// Each op byte's low two bits say what it adds:
//   0: 1..64 literal bytes taken from the input;
//   1: a run of one byte value, 1..16384 long;
//   2: a copy of 3..1026 bytes from 1..33000 back (past the window too);
//   3: a copy of 64..16384 bytes from 1..65536 back (rows repeated).
std::vector<uint8_t> build(fuzz::ByteReader in) {
    std::vector<uint8_t> out;
    while (in.n && out.size() < kMaxBuilt) {
        const uint8_t op = in.next();
        const uint32_t arg = op >> 2;
        switch (op & 3) {
            case 0:
                for (uint32_t i = 0; i <= arg; ++i) out.push_back(in.next());
                break;
            case 1: {
                const uint8_t value = in.next();
                out.insert(out.end(), 1 + (size_t(in.next()) << 6 | arg), value);
                break;
            }
            default: {
                if (out.empty()) break;
                const uint32_t hi = in.next(), lo = in.next();
                const size_t far = (op & 3) == 2 ? 33000 : 65536;
                const size_t dist = 1 + (hi << 8 | lo) % std::min(out.size(), far);
                const size_t len = (op & 3) == 2 ? 3 + (size_t(in.next()) << 2 | (arg & 3)) : 64 * (1 + size_t(in.next()));
                for (size_t i = 0; i < len; ++i) out.push_back(out[out.size() - dist]);
                break;
            }
        }
    }
    if (out.size() > kMaxBuilt) out.resize(kMaxBuilt);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    if (size == 0) return 0;
    const std::vector<uint8_t> input =
        (data[0] & 1) ? build(fuzz::ByteReader{data + 1, size - 1}) : std::vector<uint8_t>(data + 1, data + size);

    static eng::codec::ZlibCompressor compressor;
    const size_t bound = eng::codec::ZlibCompressor::bound(input.size());
    std::vector<uint8_t> z(bound);
    z.resize(compressor.compress(input.data(), input.size(), z.data()));
    FUZZ_CHECK(z.size() <= bound);

    std::vector<uint8_t> back(input.size() + 1);
    uLongf n = uLongf(back.size());
    FUZZ_CHECK(uncompress(back.data(), &n, z.data(), uLong(z.size())) == Z_OK);
    FUZZ_CHECK(n == input.size() && std::equal(input.begin(), input.end(), back.begin()));

    static libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    size_t got = 0;
    FUZZ_CHECK(libdeflate_zlib_decompress(inflater, z.data(), z.size(), back.data(), back.size(), &got) ==
               LIBDEFLATE_SUCCESS);
    FUZZ_CHECK(got == input.size() && std::equal(input.begin(), input.end(), back.begin()));

    std::vector<uint8_t> again(bound);
    again.resize(compressor.compress(input.data(), input.size(), again.data()));
    FUZZ_CHECK(again == z);
    return 0;
}
