#include "engine/base/modified_utf8.h"

#include <cstdint>

namespace eng {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Standard UTF-8 encoding of one code point up to U+FFFF (three bytes at most).
void putUpTo3(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Reads one sequence of up to maxLength bytes at s[i]; advances i past it
// (one byte when it is invalid) and gives the code point or U+FFFD. Overlong
// forms are refused, except C0 80 when allowNulPair is set.
char32_t next(std::string_view s, size_t& i, int maxLength, bool allowNulPair) {
    const auto b0 = uint8_t(s[i]);
    int len;
    char32_t c;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        ++i;
        return kReplacement;
    }
    if (len > maxLength || i + size_t(len) > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = uint8_t(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool nulPair = allowNulPair && len == 2 && c == 0;
    if ((c < kMinimum[len] && !nulPair) || c > 0x10FFFF) {
        ++i;
        return kReplacement;
    }
    i += size_t(len);
    return c;
}

}  // namespace

std::string toModifiedUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = next(utf8, i, 4, false);
        if (isSurrogate(c)) c = kReplacement;  // not a character in standard UTF-8
        if (c == 0) {
            out += "\xC0\x80";
        } else if (c >= 0x10000) {
            const char32_t v = c - 0x10000;
            putUpTo3(out, 0xD800 + (v >> 10));
            putUpTo3(out, 0xDC00 + (v & 0x3FF));
        } else {
            putUpTo3(out, c);
        }
    }
    return out;
}

std::string fromModifiedUtf8(std::string_view modified) {
    std::string out;
    out.reserve(modified.size());
    for (size_t i = 0; i < modified.size();) {
        char32_t c = next(modified, i, 3, true);
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high half joins the low half that must follow it.
            size_t j = i;
            const char32_t low = j < modified.size() ? next(modified, j, 3, true) : 0;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i = j;
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
                continue;
            }
            c = kReplacement;
        } else if (isSurrogate(c)) {
            c = kReplacement;  // a low half on its own
        }
        if (c == 0) out += '\0';
        else putUpTo3(out, c);
    }
    return out;
}

}  // namespace eng
