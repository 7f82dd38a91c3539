// The zlib compressor of deflate.h. Layout of the work: the input is parsed
// block by block into runs of literals each followed by a match (distance
// and length), counting the symbols' frequencies on the way; each block is
// then written with the cheapest of its own Huffman codes, the fixed codes
// or stored bytes, its cost counted exactly in bits before it is written.
#include "engine/io/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/io/detail/zlib_stream.h"

namespace eng::codec {

namespace {

// 32 K buckets of the two latest positions (256 KiB): the table stays in
// the level-2 cache.
constexpr int kHashBits = 15;
constexpr size_t kHashSize = size_t(1) << kHashBits;
constexpr int kWays = 2;
constexpr size_t kWindow = 32768;
constexpr uint32_t kMinMatch = 4;  // what the hash looks at
constexpr uint32_t kMaxMatch = 258;
// Matches up to this long put every position they cover into the hash
// table; longer ones only their first and last few: a run's inside would
// only point at itself, and its last positions are where the search after
// it finds the run's own short distance.
constexpr uint32_t kInsertAllUpTo = 16;
constexpr uint32_t kInsertAtEnd = 3;
// A match shorter than this is tried against the one a byte later.
constexpr uint32_t kLazyBelow = 32;
// A block ends after this many symbols or input bytes, whichever comes
// first: its codes follow the picture's region, and the code tables (~60
// bytes each) still pay. Measured on the game's pictures (4 K to 16 K
// symbols, 16 K to 1 M bytes).
constexpr size_t kBlockSymbols = 8192;
constexpr size_t kBlockBytes = 131072;
constexpr size_t kSeqCapacity = kBlockSymbols + 2;
// No search this close to the end: every load of 8 bytes stays inside.
constexpr size_t kTail = 16;

constexpr int kNumLitLen = 286;  // 0..255 literals, 256 end of block, 257..285 lengths
constexpr int kEndOfBlock = 256;
constexpr int kNumDist = 30;
constexpr int kNumCodeLen = 19;
constexpr int kMaxCodeLen = 15;
constexpr int kMaxCodeLenCodeLen = 7;

constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are sent.
constexpr uint8_t kCodeLenOrder[kNumCodeLen] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Slots {
    uint8_t len[kMaxMatch + 1];  // match length -> length slot
    uint8_t distLow[256];        // distance - 1 below 256 -> distance slot
    uint8_t distHigh[256];       // (distance - 1) >> 7 otherwise (the slots from 16 on are whole multiples of 128)
    Slots() {
        for (int s = 0; s < 29; ++s)
            for (int l = kLenBase[s]; l < kLenBase[s] + (1 << kLenExtra[s]) && l <= int(kMaxMatch); ++l) len[l] = uint8_t(s);
        len[kMaxMatch] = 28;  // 258 has a slot of its own (227 + 31 would reach it too)
        for (int s = 0; s < kNumDist; ++s)
            for (int d = kDistBase[s] - 1; d < kDistBase[s] - 1 + (1 << kDistExtra[s]); ++d) {
                if (d < 256) distLow[d] = uint8_t(s);
                else distHigh[d >> 7] = uint8_t(s);
            }
    }
    int dist(uint32_t d) const { return d <= 256 ? distLow[d - 1] : distHigh[(d - 1) >> 7]; }
};
const Slots& slots() {
    static const Slots s;
    return s;
}

// The bit writer stores its 64-bit buffer as bytes and the match extension
// counts equal bytes from the low end: both take the first byte as the lowest.
static_assert(std::endian::native == std::endian::little, "the compressor is written for little-endian processors");

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint32_t hash4(uint32_t v) { return (v * 0x9E3779B1u) >> (32 - kHashBits); }

// Bytes equal from a and b on, up to `limit` (the end of a's range).
inline uint32_t matchLength(const uint8_t* a, const uint8_t* b, const uint8_t* limit) {
    const uint8_t* const start = a;
    while (a + 8 <= limit) {
        const uint64_t x = load64(a) ^ load64(b);
        if (x) return uint32_t(a - start) + uint32_t(__builtin_ctzll(x) >> 3);  // little-endian: the first byte is lowest
        a += 8;
        b += 8;
    }
    while (a < limit && *a == *b) ++a, ++b;
    return uint32_t(a - start);
}

// Least significant bit first, as deflate packs them; up to 56 bits may be
// put between flushes. Each flush stores 8 bytes, so the output has 8 bytes
// of room past what is written.
struct BitWriter {
    uint8_t* out;
    uint64_t buf = 0;
    unsigned count = 0;
    void put(uint64_t bits, unsigned n) {
        buf |= bits << count;
        count += n;
    }
    void flush() {
        std::memcpy(out, &buf, 8);
        out += count >> 3;
        buf >>= count & 56u;
        count &= 7u;
    }
    void alignToByte() {
        count = (count + 7u) & ~7u;  // the bits above `count` are zero
        flush();
    }
};

inline uint32_t reverseBits(uint32_t code, int n) {
    uint32_t r = 0;
    for (int i = 0; i < n; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// Code lengths of a Huffman code for freq[0, n), none longer than `limit`.
// At least two symbols get a code, so every code is complete (zlib's
// inflater refuses an incomplete code-length code).
void huffmanLengths(const uint32_t* freq, int n, int limit, uint8_t* lens) {
    std::fill(lens, lens + n, uint8_t(0));
    std::array<uint64_t, kNumLitLen> key;  // frequency above, symbol below: sorted, ties by symbol
    int m = 0;
    for (int s = 0; s < n; ++s)
        if (freq[s]) key[size_t(m++)] = (uint64_t(freq[s]) << 16) | uint64_t(s);
    if (m < 2) {
        const int a = m ? int(key[0] & 0xFFFF) : 0;
        lens[a] = 1;
        lens[a == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(key.begin(), key.begin() + m);
    // Two queues: the sorted leaves, and the inner nodes as they are made
    // (which come out sorted too); a node's parent has a higher index.
    std::array<uint64_t, 2 * kNumLitLen> weight;
    std::array<int, 2 * kNumLitLen> parent;
    for (int i = 0; i < m; ++i) weight[size_t(i)] = key[size_t(i)] >> 16;
    int leaf = 0, inner = m;
    for (int k = m; k < 2 * m - 1; ++k) {
        int pick[2];
        for (int& p : pick) p = (leaf < m && (inner >= k || weight[size_t(leaf)] <= weight[size_t(inner)])) ? leaf++ : inner++;
        weight[size_t(k)] = weight[size_t(pick[0])] + weight[size_t(pick[1])];
        parent[size_t(pick[0])] = parent[size_t(pick[1])] = k;
    }
    std::array<int, 2 * kNumLitLen> depth;
    depth[size_t(2 * m - 2)] = 0;
    for (int k = 2 * m - 3; k >= 0; --k) depth[size_t(k)] = depth[size_t(parent[size_t(k)])] + 1;
    // Codes per length, those too long cut to the limit; then codes are
    // moved one step longer from the longest length below the limit until
    // the lengths fit a code again (Kraft's sum exactly 1).
    int count[kMaxCodeLen + 1] = {};
    for (int i = 0; i < m; ++i) ++count[std::min(depth[size_t(i)], limit)];
    uint32_t kraft = 0;
    for (int l = 1; l <= limit; ++l) kraft += uint32_t(count[l]) << (limit - l);
    while (kraft > (1u << limit)) {
        --count[limit];
        for (int l = limit - 1; l > 0; --l)
            if (count[l]) {
                --count[l];
                count[l + 1] += 2;
                break;
            }
        --kraft;
    }
    // The rarest symbols get the longest codes.
    int i = 0;
    for (int l = limit; l >= 1; --l)
        for (int c = count[l]; c > 0; --c) lens[key[size_t(i++)] & 0xFFFF] = uint8_t(l);
}

// Canonical codes for the lengths, bit-reversed for the writer.
void canonicalCodes(const uint8_t* lens, int n, uint16_t* codes) {
    int count[kMaxCodeLen + 1] = {};
    for (int s = 0; s < n; ++s) ++count[lens[s]];
    count[0] = 0;
    uint32_t next[kMaxCodeLen + 2] = {};
    uint32_t code = 0;
    for (int l = 1; l <= kMaxCodeLen; ++l) {
        code = (code + uint32_t(count[l - 1])) << 1;
        next[l] = code;
    }
    for (int s = 0; s < n; ++s)
        if (lens[s]) codes[s] = uint16_t(reverseBits(next[lens[s]]++, lens[s]));
}

struct Freqs {
    uint32_t litLen[kNumLitLen];
    uint32_t dist[kNumDist];
};

// A run of `lits` literals, then a match (len 0: none, the block's end).
struct Seq {
    uint32_t lits;
    uint16_t len;
    uint16_t dist;
};

struct FixedCodes {
    uint8_t litLenLens[288], distLens[kNumDist];
    uint16_t litLenCodes[288], distCodes[kNumDist];
    FixedCodes() {
        for (int s = 0; s < 288; ++s) litLenLens[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::fill(distLens, distLens + kNumDist, uint8_t(5));
        canonicalCodes(litLenLens, 288, litLenCodes);
        canonicalCodes(distLens, kNumDist, distCodes);
    }
};
const FixedCodes& fixedCodes() {
    static const FixedCodes f;
    return f;
}

// The code lengths of a dynamic block's header, run-length coded with
// symbols 16 (repeat the last 3-6 times), 17 (3-10 zeros), 18 (11-138 zeros).
struct Header {
    int numLitLen = 0, numDist = 0, numCodeLen = 0;
    uint8_t items[kNumLitLen + kNumDist];  // code-length symbols
    uint8_t extras[kNumLitLen + kNumDist];
    int numItems = 0;
    uint32_t freq[kNumCodeLen] = {};
    uint8_t lens[kNumCodeLen];
    uint16_t codes[kNumCodeLen];

    void add(int sym, int extra) {
        items[numItems] = uint8_t(sym);
        extras[numItems++] = uint8_t(extra);
        ++freq[sym];
    }
    void build(const uint8_t* litLenLens, const uint8_t* distLens) {
        numLitLen = kNumLitLen;
        while (numLitLen > 257 && !litLenLens[numLitLen - 1]) --numLitLen;
        numDist = kNumDist;
        while (numDist > 1 && !distLens[numDist - 1]) --numDist;
        uint8_t all[kNumLitLen + kNumDist];
        std::memcpy(all, litLenLens, size_t(numLitLen));
        std::memcpy(all + numLitLen, distLens, size_t(numDist));
        const int total = numLitLen + numDist;
        for (int i = 0; i < total;) {
            const uint8_t l = all[i];
            int run = 1;
            while (i + run < total && all[i + run] == l) ++run;
            i += run;
            if (l == 0) {
                for (; run >= 11; run -= std::min(run, 138)) add(18, std::min(run, 138) - 11);
                if (run >= 3) {
                    add(17, run - 3);
                    run = 0;
                }
            } else {
                add(l, 0);
                --run;
                for (; run >= 3; run -= std::min(run, 6)) add(16, std::min(run, 6) - 3);
            }
            for (; run > 0; --run) add(l, 0);
        }
        huffmanLengths(freq, kNumCodeLen, kMaxCodeLenCodeLen, lens);
        canonicalCodes(lens, kNumCodeLen, codes);
        numCodeLen = kNumCodeLen;
        while (numCodeLen > 4 && !lens[kCodeLenOrder[numCodeLen - 1]]) --numCodeLen;
    }
    static int extraBits(int sym) { return sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0; }
    uint64_t bits() const {
        uint64_t b = 5 + 5 + 4 + 3 * uint64_t(numCodeLen);
        for (int s = 0; s < kNumCodeLen; ++s) b += uint64_t(freq[s]) * uint64_t(lens[s] + extraBits(s));
        return b;
    }
    void write(BitWriter& bw) const {
        bw.put(uint64_t(numLitLen - 257), 5);
        bw.put(uint64_t(numDist - 1), 5);
        bw.put(uint64_t(numCodeLen - 4), 4);
        bw.flush();
        for (int i = 0; i < numCodeLen; ++i) {
            bw.put(lens[kCodeLenOrder[i]], 3);
            if ((i & 7) == 7) bw.flush();
        }
        bw.flush();
        for (int i = 0; i < numItems; ++i) {
            const int s = items[i];
            bw.put(codes[s], lens[s]);
            bw.put(extras[i], unsigned(extraBits(s)));
            bw.flush();
        }
    }
};

// Bits of `bytes` stored, the writer `count` bits into its byte.
uint64_t storedBits(size_t bytes, unsigned count) {
    uint64_t bits = 0;
    do {
        const size_t chunk = std::min<size_t>(bytes, 65535);
        bytes -= chunk;
        bits += 3;
        bits += (8 - (count + 3) % 8) % 8 + 32 + 8 * uint64_t(chunk);
        count = 0;
    } while (bytes);
    return bits;
}

void writeStored(BitWriter& bw, const uint8_t* p, size_t bytes, bool last) {
    do {
        const size_t chunk = std::min<size_t>(bytes, 65535);
        bytes -= chunk;
        bw.put(last && bytes == 0 ? 1 : 0, 1);
        bw.put(0, 2);
        bw.alignToByte();
        const uint8_t head[4] = {uint8_t(chunk), uint8_t(chunk >> 8), uint8_t(~chunk), uint8_t(~chunk >> 8)};
        std::memcpy(bw.out, head, 4);
        std::memcpy(bw.out + 4, p, chunk);
        bw.out += 4 + chunk;
        p += chunk;
    } while (bytes);
}

// The block's symbols with the given codes.
void writeSymbols(BitWriter& bw, const uint8_t* p, const Seq* seqs, size_t numSeqs, const uint8_t* litLenLens,
                  const uint16_t* litLenCodes, const uint8_t* distLens, const uint16_t* distCodes) {
    // A length's whole bit string (code, then extra bits), and a distance slot's code.
    const Slots& sl = slots();
    uint32_t lenBits[kMaxMatch + 1];
    uint8_t lenCount[kMaxMatch + 1];
    for (uint32_t l = 3; l <= kMaxMatch; ++l) {
        const int s = sl.len[l];
        lenBits[l] = litLenCodes[257 + s] | ((l - kLenBase[s]) << litLenLens[257 + s]);
        lenCount[l] = uint8_t(litLenLens[257 + s] + kLenExtra[s]);
    }
    for (size_t i = 0; i < numSeqs; ++i) {
        const Seq& q = seqs[i];
        uint32_t k = 0;
        for (; k + 2 <= q.lits; k += 2) {
            bw.put(litLenCodes[p[k]], litLenLens[p[k]]);
            bw.put(litLenCodes[p[k + 1]], litLenLens[p[k + 1]]);
            bw.flush();
        }
        if (k < q.lits) {
            bw.put(litLenCodes[p[k]], litLenLens[p[k]]);
            bw.flush();
        }
        p += q.lits;
        if (q.len) {
            bw.put(lenBits[q.len], lenCount[q.len]);
            const int ds = sl.dist(q.dist);
            bw.put(distCodes[ds] | (uint64_t(q.dist - kDistBase[ds]) << distLens[ds]), unsigned(distLens[ds] + kDistExtra[ds]));
            bw.flush();
            p += q.len;
        }
    }
    bw.put(litLenCodes[kEndOfBlock], litLenLens[kEndOfBlock]);
    bw.flush();
}

// One block: `bytes` of input from p, parsed into `seqs` with the
// frequencies `f` (the end of block not counted yet).
void writeBlock(BitWriter& bw, const uint8_t* p, size_t bytes, const Seq* seqs, size_t numSeqs, Freqs& f, bool last) {
    f.litLen[kEndOfBlock] = 1;
    uint8_t litLenLens[kNumLitLen], distLens[kNumDist];
    huffmanLengths(f.litLen, kNumLitLen, kMaxCodeLen, litLenLens);
    huffmanLengths(f.dist, kNumDist, kMaxCodeLen, distLens);
    Header header;
    header.build(litLenLens, distLens);

    const FixedCodes& fixed = fixedCodes();
    uint64_t extra = 0, dynamicBits = 3 + header.bits(), fixedBits = 3;
    for (int s = 0; s < kNumLitLen; ++s) {
        dynamicBits += uint64_t(f.litLen[s]) * litLenLens[s];
        fixedBits += uint64_t(f.litLen[s]) * fixed.litLenLens[s];
        if (s > kEndOfBlock) extra += uint64_t(f.litLen[s]) * kLenExtra[s - 257];
    }
    for (int s = 0; s < kNumDist; ++s) {
        dynamicBits += uint64_t(f.dist[s]) * distLens[s];
        fixedBits += uint64_t(f.dist[s]) * 5;
        extra += uint64_t(f.dist[s]) * kDistExtra[s];
    }
    dynamicBits += extra;
    fixedBits += extra;
    const uint64_t stored = storedBits(bytes, bw.count);

    if (stored < dynamicBits && stored < fixedBits) {
        writeStored(bw, p, bytes, last);
        return;
    }
    bw.put(last ? 1 : 0, 1);
    if (fixedBits <= dynamicBits) {
        bw.put(1, 2);
        writeSymbols(bw, p, seqs, numSeqs, fixed.litLenLens, fixed.litLenCodes, fixed.distLens, fixed.distCodes);
        return;
    }
    bw.put(2, 2);
    header.write(bw);
    uint16_t litLenCodes[kNumLitLen], distCodes[kNumDist];
    canonicalCodes(litLenLens, kNumLitLen, litLenCodes);
    canonicalCodes(distLens, kNumDist, distCodes);
    writeSymbols(bw, p, seqs, numSeqs, litLenLens, litLenCodes, distLens, distCodes);
}

}  // namespace

struct ZlibCompressor::Work {
    // Per hash, the positions (less `base`) of the two latest sequences, newest first.
    std::vector<uint32_t> table = std::vector<uint32_t>(kHashSize * kWays);
    std::vector<Seq> seqs = std::vector<Seq>(kSeqCapacity);
};

ZlibCompressor::ZlibCompressor() : work_(std::make_unique<Work>()) {}
ZlibCompressor::~ZlibCompressor() = default;

size_t ZlibCompressor::bound(size_t size) {
    // Stored, each block costing at most 6 bytes per 64 KiB chunk; every
    // block but the last holds at least kBlockSymbols bytes. Then the zlib
    // header and trailer and the writer's 8 bytes of room.
    static_assert(kBlockSymbols <= kBlockBytes);
    return size + 6 * (size / 65535 + size / kBlockSymbols + 2) + 2 + 4 + 8;
}

size_t ZlibCompressor::compress(const uint8_t* in, size_t size, uint8_t* out) {
    uint8_t* const start = out;
    out[0] = 0x78;  // deflate, 32 KiB window
    out[1] = 0x01;  // fastest level, no dictionary; the two bytes are a multiple of 31
    BitWriter bw{out + 2};
    uint32_t* const table = work_->table.data();
    Seq* const seqs = work_->seqs.data();
    std::fill(table, table + kHashSize * kWays, 0u);
    const Slots& sl = slots();

    size_t base = 0;  // the table holds positions less this, to fit 32 bits
    uint32_t lastDist = 0;
    const size_t searchEnd = size > kTail ? size - kTail : 0;
    auto insert = [&](size_t pos) {
        uint32_t* bucket = &table[kWays * hash4(load32(in + pos))];
        bucket[1] = bucket[0];
        bucket[0] = uint32_t(pos - base);
    };
    // The longest match at `pos` (0: none) of the last distance and the
    // hash's two candidates, the shorter distance on a tie; `pos` goes into
    // the table. Candidates are tried from the shortest distance on, so a
    // later one counts only when longer, which its byte at the length so
    // far tells before it is followed.
    auto find = [&](size_t pos, uint32_t& dist) __attribute__((always_inline)) {
        const uint32_t cur = load32(in + pos);
        const uint8_t* const here = in + pos;
        const uint32_t maxLen = uint32_t(std::min<size_t>(size - pos, kMaxMatch));
        uint32_t* const bucket = &table[kWays * hash4(cur)];
        const size_t newer = pos - (base + bucket[0]), older = pos - (base + bucket[1]);  // 0 for an entry still empty at the start
        const size_t rep = lastDist && pos >= lastDist ? lastDist : 0;
        bucket[1] = bucket[0];
        bucket[0] = uint32_t(pos - base);
        uint32_t len = 0;
        auto consider = [&](size_t d) __attribute__((always_inline)) {
            if (d - 1 >= kWindow || len >= maxLen) return;
            const uint8_t* const m = here - d;
            if ((len && m[len] != here[len]) || load32(m) != cur) return;
            const uint32_t l = kMinMatch + matchLength(here + kMinMatch, m + kMinMatch, here + maxLen);
            if (l > len) {
                len = l;
                dist = uint32_t(d);
            }
        };
        // newer <= older, but for an entry moved down on a table shift
        if (rep && rep < newer) {
            consider(rep);
            consider(newer);
            consider(older);
        } else if (rep && rep != newer && rep < older) {
            consider(newer);
            consider(rep);
            consider(older);
        } else {
            consider(newer);
            consider(older);
            if (rep != newer && rep != older) consider(rep);
        }
        return len;
    };

    size_t ip = 0;
    bool last = false;
    while (!last) {
        Freqs f{};
        size_t numSeqs = 0, symbols = 0;
        const size_t blockStart = ip;
        size_t litStart = ip;
        while (ip < searchEnd && symbols < kBlockSymbols && ip - blockStart < kBlockBytes) {
            uint32_t dist = 0;
            uint32_t len = find(ip, dist);
            if (!len) {
                ++f.litLen[in[ip]];
                ++ip;
                ++symbols;
                continue;
            }
            // Lazy by one byte: a longer match there is worth a literal.
            size_t inserted = ip + 1;  // positions before this are in the table
            while (len < kLazyBelow && ip + 1 < searchEnd) {
                uint32_t nextDist = 0;
                const uint32_t nextLen = find(ip + 1, nextDist);
                inserted = ip + 2;
                if (nextLen <= len) break;
                ++f.litLen[in[ip]];
                ++ip;
                ++symbols;
                len = nextLen;
                dist = nextDist;
            }
            seqs[numSeqs++] = Seq{uint32_t(ip - litStart), uint16_t(len), uint16_t(dist)};
            ++f.litLen[257 + sl.len[len]];
            ++f.dist[sl.dist(dist)];
            ++symbols;
            lastDist = dist;
            const size_t end = ip + len;
            if (end <= searchEnd) {
                if (len > kInsertAllUpTo && inserted == ip + 1) insert(ip + 1);
                for (size_t q = len <= kInsertAllUpTo ? inserted : std::max(inserted, end - kInsertAtEnd); q < end; ++q)
                    insert(q);
            }
            ip = end;
            litStart = ip;
        }
        if (ip >= searchEnd) {  // the last few bytes as literals
            for (; ip < size; ++ip, ++symbols) ++f.litLen[in[ip]];
            last = true;
        }
        seqs[numSeqs++] = Seq{uint32_t(ip - litStart), 0, 0};
        writeBlock(bw, in + blockStart, ip - blockStart, seqs, numSeqs, f, last);
        // Positions stay within 32 bits past 4 GiB: the table moves along.
        if (ip - base > (size_t(1) << 30)) {
            const size_t delta = ip - base - kWindow;
            for (uint32_t& e : work_->table) e = e >= delta ? uint32_t(e - delta) : 0u;
            base += delta;
        }
    }
    bw.alignToByte();
    const uint32_t adler = detail::adler32(1, in, size);
    const uint8_t tail[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    std::memcpy(bw.out, tail, 4);
    return size_t(bw.out + 4 - start);
}

}  // namespace eng::codec
