/*
 * Checks that numbers survive the trip between text and double whichever implementation does the
 * work. The two readers, parseDouble and parseDoubleWithStrtod, get the same texts: first a table
 * of accepted and refused forms, then edge cases and random decimals compared bit by bit. The two
 * writers are then checked by reading their output back with parseDouble. The random generators
 * have fixed seeds, so a failing text comes up again on the next run.
 */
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
    // strtod alone would take leading blanks, a plus sign and hexadecimal, so the wrapper has to
    // refuse these itself. Range needs care as well: 1e400 and 1e-400 are refused, but subnormal
    // values such as 4e-320 are accepted, although strtod may report a range error for them too.
    const Case cases[] = {
        {"0", true},       {"-0", true},        {"12.5", true},     {"-3.25e-2", true}, {"1e308", true},
        {".5", true},      {"5.", true},        {"1E5", true},      {"inf", true},      {"-infinity", true},
        {"nan", true},     {"", false},         {"-", false},       {"+1", false},      {" 1", false},
        {"1 ", false},     {"\t1", false},      {"0x10", false},    {"-0X1p3", false},  {"1e", false},
        {"1e400", false},  {"4e-320", true},     {"1e-400", false},     {"5e-324", true},   {"--1", false},      {"-+1", false},     {"1,5", false},     {"abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // -7 appears in no row, so a value that was written to can be told from one left alone.
        double a = -7, b = -7;
        const bool std = eng::parseDouble(c.text, a);
        const bool libc = parseDoubleWithStrtod(c.text, b);
        EXPECT_EQ(std, c.ok);
        EXPECT_EQ(libc, c.ok);
        // NaN never equals itself, so for it only the acceptance is compared. The local named std
        // does no harm here, because name lookup before :: ignores variables.
        if (c.ok && !std::isnan(a)) {
            EXPECT_EQ(a, b);
        }
        if (!c.ok) {
            EXPECT_EQ(b, -7) << "a refused text leaves the value alone";
        }
    }
}

// Short decimals are read without strtod; the same double as from_chars, to
// the bit, on both sides of where that path gives way to strtod (2^53, 10^22).
TEST(NumberText, ShortDecimalsReadAsFromChars) {
    // 9007199254740993 is 2^53 + 1, which no double can hold; it lies halfway between two
    // neighbours and rounds to the even one, 9007199254740992. "0e999" must read as zero despite
    // its huge exponent.
    const char* edges[] = {"9007199254740992", "9007199254740993", "9007199254740991.5", "900719925474099.3",
                           "1e22",  "1e23", "1e-22", "1e-23", "3e22", "-4.5e-22", "123456789012345678",
                           "0.1", "597.6", "-0.0", "0e999", "00012.500", "1.7976931348623157e308",
                           "2.2250738585072014e-308", "4.9e-324", "0.000000000000000000000001", "1e+5", "5.e-1",
                           "-.25", "12345678901234567890e-10", "7e0", "1E-0"};
    std::vector<std::string> texts(std::begin(edges), std::end(edges));
    std::mt19937_64 gen(11);
    for (int i = 0; i < 20000; ++i) {
        std::string t = gen() % 4 == 0 ? "-" : "";
        // 1 to 18 digits, so the digits taken as a whole number fall on both sides of 2^53, which
        // has 16.
        const int digits = 1 + int(gen() % 18);
        // Ranges from -1 to digits. At 0 the text starts with the point; at digits the loop below
        // never reaches it, so again none is written.
        const int point = int(gen() % (digits + 2)) - 1;  // -1: none
        for (int d = 0; d < digits; ++d) {
            if (d == point) t += '.';
            t += char('0' + gen() % 10);
        }
        // Exponents from -30 to 30 reach past 10^22 in both directions.
        if (gen() % 3 == 0) t += "e" + std::to_string(int(gen() % 61) - 30);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        SCOPED_TRACE("text '" + t + "'");
        double a = -7, b = -7;
        ASSERT_TRUE(eng::parseDouble(t, a));
        ASSERT_TRUE(parseDoubleWithStrtod(t, b));
        // Compared as bits because == treats 0.0 and -0.0 as equal.
        uint64_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        EXPECT_EQ(x, y);
    }
}

TEST(NumberText, ShortestTextReadsBackExactly) {
    std::mt19937_64 gen(5);
    std::vector<double> values = {0.0, -0.0, 0.1, 1.0 / 3, 100, 1e21, 5e-324, 123456789012.0,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
    for (int i = 0; i < 2000; ++i) {
        // Random bits, unlike random decimals, reach every exponent, subnormals included. Patterns
        // that mean infinity or NaN are dropped below.
        uint64_t bits = gen();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
    }
    for (double v : values) {
        SCOPED_TRACE(eng::formatShortest(v));
        // Both writers must give text that reads back to the same double; how short the text is
        // goes unchecked.
        for (const std::string& text : {eng::formatShortest(v), formatShortestWithPrintf(v)}) {
            double back = 0;
            ASSERT_TRUE(eng::parseDouble(text, back)) << text;
            // Needed beside the equality check, which would let -0.0 come back as 0.0.
            EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
            EXPECT_EQ(back, v) << text;
        }
    }
}

}  // namespace
