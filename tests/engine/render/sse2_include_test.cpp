// The portable build (DS_SIMD=portable) swaps the compiler's SSE2 header for
// plain C++ in one place, engine/render/sse2.h; a file that includes an x86
// intrinsics header itself would not build on another processor, or on x86
// would mix the two. Only sse2.h and the AVX2 file (built on x86 alone) may.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(Sse2Header, OnlyTheSwitchIncludesTheCompilersIntrinsics) {
    const fs::path root = DS_SOURCE_DIR;
    const std::set<std::string> allowed = {"engine/render/sse2.h", "engine/render/raster_avx2.cpp"};
    const std::regex include(R"(^\s*#\s*include\s*<(x|e|p|t|s|n|w|i)mmintrin\.h>)");
    std::string offenders;
    size_t scanned = 0;
    for (const char* dir : {"engine", "shell", "catalogue", "lessons", "colouring", "gallery", "platform", "host"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            ++scanned;
            const std::string rel = fs::relative(e.path(), root).generic_string();
            std::ifstream in(e.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                if (std::regex_search(line, include) && !allowed.count(rel))
                    offenders += "  " + rel + ":" + std::to_string(n) + ": " + line + "\n";
            }
        }
    }
    EXPECT_GT(scanned, 100u) << "the source tree was not found at " << root;
    EXPECT_TRUE(offenders.empty()) << "include \"engine/render/sse2.h\" instead of the compiler's header:\n"
                                   << offenders;
}
