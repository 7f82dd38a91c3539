#pragma once
// Decimal text <-> double, independent of the locale, the same on every
// platform. std::from_chars / std::to_chars for double where the standard
// library has them; the web build's library (libc++ 14) has only the integer
// forms, so there the C library stands in with the same rules.
#include <string>
#include <string_view>

namespace eng {

// The whole of `text` as a double, by from_chars' rules: no leading white
// space, no '+', no hexadecimal; "inf" and "nan" are read. False (out
// unchanged) for anything else, also for a value out of the double's range.
bool parseDouble(std::string_view text, double& out);

// The shortest text that reads back (parseDouble) as the same double.
std::string formatShortest(double value);

namespace detail {
// The C library forms, which parseDouble and formatShortest are where the
// standard library lacks the double forms (compiled everywhere, so the tests
// hold them against from_chars / to_chars). Short decimals are read without
// strtod, exactly (number_text.cpp says when).
bool parseDoubleWithStrtod(std::string_view text, double& out);
std::string formatShortestWithPrintf(double value);
}  // namespace detail

}  // namespace eng
