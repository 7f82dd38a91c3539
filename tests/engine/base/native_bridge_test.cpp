// The bridge's string form (modified UTF-8) and the signatures it can call.
#include <gtest/gtest.h>

#include "engine/base/modified_utf8.h"
#include "engine/base/native_bridge.h"

namespace {

using namespace std::string_literals;

// Each row is checked in both directions, so the two conversions must be exact inverses for valid
// text. For the surrogate row: U+1F3A8 less 0x10000 is 0xF3A8, which splits into D83C and DFA8;
// each half is then written as three bytes, ED A0 BC and ED BE A8.
TEST(ModifiedUtf8, ToAndFromTheStandardForm) {
    const struct {
        const char* what;
        // A row with an embedded NUL needs the s suffix, because a string built from a plain
        // literal would end at the NUL.
        std::string standard;
        // The NUL row splits its literal before "b"; otherwise the hex escape would take the b as
        // another digit.
        std::string modified;
    } cases[] = {
        {"ASCII unchanged", "https://a.example/?id=Tumble+Nook", "https://a.example/?id=Tumble+Nook"},
        {"two and three bytes unchanged", "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"NUL as C0 80", "a\0b"s, "a\xc0\x80" "b"},
        {"above U+FFFF as a surrogate pair", "\xf0\x9f\x8e\xa8", "\xed\xa0\xbc\xed\xbe\xa8"},
        {"U+10FFFF, the last character", "\xf4\x8f\xbf\xbf", "\xed\xaf\xbf\xed\xbf\xbf"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eng::toModifiedUtf8(c.standard), c.modified);
        EXPECT_EQ(eng::fromModifiedUtf8(c.modified), c.standard);
    }
}

// The number of replacements matters: a cut-off sequence gives one per byte, and so does a value
// beyond U+10FFFF, but a whole three-byte surrogate gives just one.
TEST(ModifiedUtf8, BrokenInputBecomesReplacementCharacters) {
    const std::string r = "\xef\xbf\xbd";  // U+FFFD in either form
    const struct {
        const char* what;
        std::string in;
        std::string toModified;
        std::string fromModified;
    } cases[] = {
        {"a stray continuation byte", "a\x80z", "a" + r + "z", "a" + r + "z"},
        {"a cut-off sequence", "a\xe2\x82", "a" + r + r, "a" + r + r},
        {"an overlong slash", "\xc0\xaf", r + r, r + r},
        {"a surrogate encoded directly", "\xed\xa0\x80", r, r},
        {"a lone low half", "\xed\xb0\x80", r, r},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r, r + r + r + r},
        {"0xFF", "\xff", r, r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eng::toModifiedUtf8(c.in), c.toModified);
        EXPECT_EQ(eng::fromModifiedUtf8(c.in), c.fromModified);
    }
    // C0 80 is NUL only in the modified form; four-byte forms are not modified UTF-8.
    EXPECT_EQ(eng::toModifiedUtf8("\xc0\x80"), r + r);
    // The same four bytes are a valid character in the standard form; here each byte is replaced
    // separately.
    EXPECT_EQ(eng::fromModifiedUtf8("\xf0\x9f\x8e\xa8"), r + r + r + r);
}

TEST(NativeSignature, OnlyStringParametersAndAVoidOrStringReturn) {
    const struct {
        const char* signature;
        // -1 marks a signature that is refused: another type, a missing semicolon, text after the
        // return type or no parentheses.
        int arity;
        bool returnsString;
    } cases[] = {
        {"()V", 0, false},
        {"()Ljava/lang/String;", 0, true},
        {"(Ljava/lang/String;)V", 1, false},
        {"(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;", 2, true},
        {"(I)V", -1, false},
        {"()I", -1, false},
        {"(Ljava/lang/String)V", -1, false},
        {"()Ljava/lang/String;V", -1, false},
        {"V", -1, false},
        {"", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        bool returnsString = false;
        EXPECT_EQ(eng::nativeSignatureArity(c.signature, &returnsString), c.arity);
        // The return flag is compared for accepted signatures only; what a refused one leaves in
        // it is not laid down here.
        if (c.arity >= 0) {
            EXPECT_EQ(returnsString, c.returnsString);
        }
    }
}

}  // namespace
