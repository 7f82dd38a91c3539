#pragma once
// Shared bits of the fuzz harnesses: a quiet log that still counts error
// lines (a reader that refuses input must say so), a scratch folder in /tmp
// for readers that only take files, and a hard stop for broken invariants.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/log.h"
#include "engine/base/value.h"

#ifndef DS_SOURCE_DIR
#define DS_SOURCE_DIR "."
#endif

namespace fuzz {

// Byte reader over the fuzz input, for harnesses that build their input
// from it; zeros once it runs out.
struct ByteReader {
    const uint8_t* p;
    size_t n;
    uint8_t next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

// Log lines are counted, not printed: printing every line would slow the
// fuzzer to a crawl. FUZZ_LOG=1 prints them (for looking at one input).
struct LogCounter {
    long errors = 0;
    long lines = 0;
};

inline LogCounter& logCounter() {
    static LogCounter c;
    return c;
}

inline void installQuietLog() {
    static bool done = false;
    if (done) return;
    done = true;
    if (std::getenv("FUZZ_LOG")) {
        eng::setLogSink([](eng::LogLevel l, const std::string& tag, const std::string& line) {
            ++logCounter().lines;
            if (l == eng::LogLevel::Error) ++logCounter().errors;
            std::fprintf(stderr, "%s/%s: %s\n", l == eng::LogLevel::Error ? "E" : "D", tag.c_str(), line.c_str());
        });
        return;
    }
    eng::setLogSink([](eng::LogLevel l, const std::string&, const std::string&) {
        ++logCounter().lines;
        if (l == eng::LogLevel::Error) ++logCounter().errors;
    });
}

// Number of error lines logged since the last call.
inline long takeErrors() {
    long n = logCounter().errors;
    logCounter().errors = 0;
    return n;
}

// A broken invariant: say which, then abort so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "FUZZ INVARIANT BROKEN: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond)                                             \
    do {                                                             \
        if (!(cond)) ::fuzz::fail(#cond " (" __FILE__ ":" FUZZ_STR(__LINE__) ")"); \
    } while (0)
#define FUZZ_STR2(x) #x
#define FUZZ_STR(x) FUZZ_STR2(x)

// Value equality with NaN equal to itself (the plist reader accepts "nan").
inline bool same(const eng::Value& a, const eng::Value& b) {
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case eng::Value::Type::Real: {
            double x = 0, y = 0;
            a.asNumber(x);  // false for non-finite values, which are still stored
            b.asNumber(y);
            if (std::isnan(x) && std::isnan(y)) return true;
            return a == b;
        }
        case eng::Value::Type::Vector: {
            const auto& va = *a.getVector();
            const auto& vb = *b.getVector();
            if (va.size() != vb.size()) return false;
            for (size_t i = 0; i < va.size(); ++i)
                if (!same(va[i], vb[i])) return false;
            return true;
        }
        case eng::Value::Type::Map: {
            const auto& ma = *a.getMap();
            const auto& mb = *b.getMap();
            if (ma.size() != mb.size()) return false;
            for (auto ia = ma.begin(), ib = mb.begin(); ia != ma.end(); ++ia, ++ib)
                if (ia->first != ib->first || !same(ia->second, ib->second)) return false;
            return true;
        }
        default: return a == b;
    }
}
inline bool same(const eng::ValueMap& a, const eng::ValueMap& b) { return same(eng::Value(a), eng::Value(b)); }

// One scratch folder per process under /tmp, removed at exit.
class Scratch {
public:
    static Scratch& get() {
        static Scratch s;
        return s;
    }
    // A process that ends with _exit (a forked child) runs no destructors: it
    // removes the folder it made with this first. Nothing is made for it.
    static void removeOwn() {
        if (Scratch* s = made()) s->remove();
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes the bytes to name (folders made as needed); returns the full path.
    std::string write(const std::string& name, const uint8_t* data, size_t size) const {
        std::string full = *this / name;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ec);
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        out.close();
        if (!out) fail("cannot write the scratch file");
        return full;
    }

private:
    Scratch() {
        char tmpl[] = "/tmp/ds-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl)) fail("cannot make a scratch folder in /tmp");
        path_ = tmpl;
        owner_ = ::getpid();
        made() = this;
    }
    ~Scratch() { remove(); }
    void remove() {
        // Forked children (libFuzzer -fork) must not remove the parent's folder.
        if (::getpid() != owner_ || path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }
    static Scratch*& made() {
        static Scratch* s = nullptr;
        return s;
    }
    std::string path_;
    pid_t owner_ = 0;
};

}  // namespace fuzz
