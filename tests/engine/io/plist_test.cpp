/*
 * Checks that eng::plist turns property-list XML into a Value tree and back. Parsing is driven by
 * two tables, one pairing XML bodies with expected trees and one pairing broken documents with a
 * fragment of the expected error. Further tests cut a document short at successive lengths,
 * compare the writer's output character for character, and send a tree through write and then
 * parse. The doc() helper supplies the standard wrapper for both directions, so it serves as
 * parser input and as the writer's expected output.
 */
#include "engine/io/plist.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;

namespace {

std::string doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// The body is only the inner element; the test loop wraps it with doc().
struct GoodCase {
    const char* name;
    std::string body;
    Value expected;
};

TEST(PlistParse, ReadsEveryKindOfValue) {
    // The big integer is 2^53 + 1, which a double can't hold, so it fails if the parser goes
    // through floating point. "3" inside <real> must stay a real.
    const GoodCase cases[] = {
        {"integer", "<integer>-42</integer>", Value(int64_t(-42))},
        {"integer with plus and spaces", "<integer> +7 </integer>", Value(int64_t(7))},
        {"big integer", "<integer>9007199254740993</integer>", Value(int64_t(9007199254740993LL))},
        {"real", "<real>12.5</real>", Value(12.5)},
        {"real exponent", "<real>-1.25e-3</real>", Value(-1.25e-3)},
        {"real without point", "<real>3</real>", Value(3.0)},
        {"true", "<true/>", Value(true)},
        {"false", "<false></false>", Value(false)},
        {"string with entities", "<string>a &lt;b&gt; &amp; &#65;</string>", Value("a <b> & A")},
        {"string of spaces keeps them", "<string>  </string>", Value("  ")},
        {"empty string", "<string/>", Value("")},
        {"cdata string", "<string><![CDATA[x<y]]></string>", Value("x<y")},
        {"date as string", "<date>2024-05-01T10:00:00Z</date>", Value("2024-05-01T10:00:00Z")},
        {"data as string without breaks", "<data>\n  AAEC\n  Aw==\n</data>", Value("AAECAw==")},
        {"empty array", "<array/>", Value(ValueVector{})},
        {"array keeps order", "<array><integer>3</integer><string>a</string><real>1.5</real></array>",
         Value(ValueVector{Value(3), Value("a"), Value(1.5)})},
        {"dict", "<dict>\n <key>b</key><integer>2</integer>\n <key>a</key><string>x</string>\n</dict>",
         Value(ValueMap{{"a", Value("x")}, {"b", Value(2)}})},
        {"comments are ignored", "<dict><!-- c --><key>k</key><!-- c --><true/></dict>",
         Value(ValueMap{{"k", Value(true)}})},
        {"nested", "<dict><key>frames</key><dict><key>f</key><array><dict/></array></dict></dict>",
         Value(ValueMap{{"frames", Value(ValueMap{{"f", Value(ValueVector{Value(ValueMap{})})}})}})},
    };
    for (const auto& c : cases) {
        Value out;
        std::string error;
        // ASSERT leaves the whole test at the first failure, so the rows after it don't run.
        ASSERT_TRUE(eng::plist::parse(doc(c.body), out, &error)) << c.name << ": " << error;
        EXPECT_EQ(out, c.expected) << c.name;
        // Compared separately so that a wrong kind, such as integer 3 for real 3.0, shows up
        // whatever operator== makes of it.
        EXPECT_EQ(out.getType(), c.expected.getType()) << c.name;
    }
}

struct BadCase {
    const char* name;
    // A whole document, unlike GoodCase::body, so that a row can also break the wrapper or leave
    // it out.
    std::string xml;
    const char* reason;  // expected part of the error text
};

TEST(PlistParse, RejectsBrokenDocumentsWithAReason) {
    // The 1000 opening and closing tags balance, leaving depth as the only reason to refuse this
    // document.
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<array>";
    for (int i = 0; i < 1000; ++i) deep += "</array>";
    const BadCase cases[] = {
        {"not xml", "hello", "line 1"},
        {"empty", "", "No document element"},
        {"unclosed", doc("<dict><key>a</key><integer>1</integer>"), "line"},
        {"root not plist", "<dict/>", "not <plist>"},
        {"plist without value", "<plist version=\"1.0\"></plist>", "no value"},
        {"plist with two values", doc("<dict/><dict/>"), "more than one value"},
        {"duplicate key", doc("<dict><key>a</key><true/><key>a</key><false/></dict>"), "duplicate key 'a'"},
        {"key without value at end", doc("<dict><key>a</key></dict>"), "key 'a' has no value"},
        {"key followed by key", doc("<dict><key>a</key><key>b</key><true/></dict>"), "key 'a' has no value"},
        {"value without key", doc("<dict><integer>1</integer></dict>"), "where a <key> was expected"},
        {"key outside dict", doc("<array><key>a</key></array>"), "<key> outside a <dict>"},
        {"unknown tag", doc("<dict><key>a</key><number>1</number></dict>"), "unknown element <number>"},
        {"real not numeric", doc("<real>abc</real>"), "'abc', which is not a number"},
        {"real with trailing junk", doc("<real>1.5x</real>"), "not a number"},
        {"real empty", doc("<real></real>"), "not a number"},
        {"integer with fraction", doc("<integer>12.5</integer>"), "not a 64-bit integer"},
        {"integer overflow", doc("<integer>99999999999999999999</integer>"), "not a 64-bit integer"},
        {"text inside dict", doc("<dict>junk<key>a</key><true/></dict>"), "unexpected text inside <dict>"},
        {"element inside string", doc("<string>a<b/></string>"), "unexpected <b> inside <string>"},
        {"true with content", doc("<true>yes</true>"), "must be empty"},
        {"too deep", doc(deep), "nested too deeply"},
    };
    for (const auto& c : cases) {
        // 99 is a marker that no row contains; finding it unchanged afterwards shows that a failed
        // parse left the output alone.
        Value out(int64_t(99));
        std::string error;
        EXPECT_FALSE(eng::plist::parse(c.xml, out, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": got '" << error << "'";
        EXPECT_EQ(out, Value(int64_t(99))) << c.name << ": output touched on failure";
    }
}

TEST(PlistParse, ErrorNamesTheLine) {
    Value out;
    std::string error;
    // Written without doc() so the lines can be counted in place: <plist> is 1, <dict> 2, <key> 3
    // and the bad <real> 4.
    ASSERT_FALSE(eng::plist::parse("<plist>\n<dict>\n<key>a</key>\n<real>x</real>\n</dict>\n</plist>", out, &error));
    // rfind with position 0 matches only at the start, so the message must begin with the line
    // number.
    EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
}

// Every prefix of a document is what a torn write leaves behind: each must be
// rejected (or parse) without reading past the text.
TEST(PlistParse, EveryTruncationFailsCleanly) {
    std::string full = doc("<dict><key>k</key><array><real>1.5</real><string>s&amp;</string></array></dict>");
    // substr(0, n) leaves out the character at n, so the longest prefix tried lacks just the final
    // '>'. One character more would complete the document, and it would rightly parse.
    const size_t lastBracket = full.rfind('>');
    for (size_t n = 0; n <= lastBracket; ++n) {
        Value out;
        std::string error;
        std::string cut = full.substr(0, n);
        EXPECT_FALSE(eng::plist::parse(cut, out, &error)) << "prefix of " << n << " bytes parsed";
        EXPECT_FALSE(error.empty());
    }
}

TEST(PlistWrite, ProducesAStandardDocument) {
    std::string xml = eng::plist::write(Value(ValueMap{{"new", Value(true)}, {"saveDraw", Value(3)}}));
    // The root <dict> isn't indented and its children get one tab.
    EXPECT_EQ(xml, doc("<dict>\n\t<key>new</key>\n\t<true/>\n\t<key>saveDraw</key>\n\t<integer>3</integer>\n</dict>"));
}

TEST(PlistWrite, RoundTripsValuesExactly) {
    // Values that expose lost precision: 0.1 and 1/3 need up to 17 significant digits, -0.0 must
    // keep its sign, and DBL_MAX and denorm_min sit at the ends of the range.
    const double reals[] = {0.1, 1.0 / 3.0, -0.0, 1e-300, 123456789.123456789, DBL_MAX, DBL_MIN,
                            std::numeric_limits<double>::denorm_min(), 12.5f, 0.3f};
    ValueVector realValues;
    for (double d : reals) realValues.push_back(Value(d));
    // XML parsers turn a raw "\r\n" into "\n", so that string survives only if the writer escapes
    // the carriage return. The key with & and < needs escaping too.
    Value tree(ValueMap{
        {"reals", Value(realValues)},
        {"ints", Value(ValueVector{Value(int64_t(INT64_MIN)), Value(int64_t(INT64_MAX)), Value(0)})},
        {"text & <keys>", Value("a & b < c > d\r\ne\tf  ")},
        {"empty", Value("")},
        {"flags", Value(ValueVector{Value(true), Value(false)})},
        {"nested", Value(ValueMap{{"inner", Value(ValueVector{Value(ValueMap{})})}})},
    });
    std::string xml = eng::plist::write(tree);
    Value back;
    std::string error;
    ASSERT_TRUE(eng::plist::parse(xml, back, &error)) << error << "\n" << xml;
    EXPECT_EQ(back, tree);
    const ValueVector& rb = *(*back.getMap())["reals"].getVector();
    // The loop indexes reals by rb's size, so a mismatch has to stop the test here.
    ASSERT_EQ(rb.size(), std::size(reals));
    for (size_t i = 0; i < rb.size(); ++i) {
        double d = 0;
        ASSERT_TRUE(rb[i].asNumber(d));
        // Bytes are compared because -0.0 == 0.0 is true, and a lost sign would pass an ordinary
        // comparison.
        EXPECT_EQ(std::memcmp(&d, &reals[i], sizeof d), 0) << "real " << i << " changed bits: " << d;
    }
}

}  // namespace
