#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <random>

#include "engine/base/number_text.h"

namespace {

using eng::detail::formatShortestWithPrintf;
using eng::detail::parseDoubleWithStrtod;

// The web build reads property lists and scripts with the C library form;
// it must accept and refuse exactly what the desktop's from_chars does.
TEST(NumberText, BothReadersAgreeOnEveryForm) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"0", true},       {"-0", true},        {"12.5", true},     {"-3.25e-2", true}, {"1e308", true},
        {".5", true},      {"5.", true},        {"1E5", true},      {"inf", true},      {"-infinity", true},
        {"nan", true},     {"", false},         {"-", false},       {"+1", false},      {" 1", false},
        {"1 ", false},     {"\t1", false},      {"0x10", false},    {"-0X1p3", false},  {"1e", false},
        {"1e400", false},  {"4e-320", true},     {"1e-400", false},     {"5e-324", true},   {"--1", false},      {"-+1", false},     {"1,5", false},     {"abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        double a = -7, b = -7;
        const bool std = eng::parseDouble(c.text, a);
        const bool libc = parseDoubleWithStrtod(c.text, b);
        EXPECT_EQ(std, c.ok);
        EXPECT_EQ(libc, c.ok);
        if (c.ok && !std::isnan(a)) {
            EXPECT_EQ(a, b);
        }
        if (!c.ok) {
            EXPECT_EQ(b, -7) << "a refused text leaves the value alone";
        }
    }
}

TEST(NumberText, ShortestTextReadsBackExactly) {
    std::mt19937_64 gen(5);
    std::vector<double> values = {0.0, -0.0, 0.1, 1.0 / 3, 100, 1e21, 5e-324, 123456789012.0,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = gen();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double v : values) {
        SCOPED_TRACE(eng::formatShortest(v));
        for (const std::string& text : {eng::formatShortest(v), formatShortestWithPrintf(v)}) {
            double back = 0;
            ASSERT_TRUE(eng::parseDouble(text, back)) << text;
            EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
            EXPECT_EQ(back, v) << text;
        }
    }
}

}  // namespace
