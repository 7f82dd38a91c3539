/*
 * Turns an XML property list into a tree of Values and back. Reading lets pugixml build the node
 * tree, then a recursive descent picks a routine by element name, with containers calling back
 * into the same dispatcher one level deeper. The first problem is stored as a message with its
 * line, and false is passed up through each caller to parse, which hands the message out. Writing
 * is a recursive walk that appends indented text to a single string. A round trip does not keep
 * everything: nulls are dropped, and dates and data come back as plain strings.
 */
#include "engine/io/plist.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <type_traits>

#include "engine/base/number_text.h"

namespace eng::plist {

namespace {
// Deeper documents are refused rather than risking the stack.
constexpr int kMaxDepth = 200;

// Holds the document by reference, so the text must outlive the reader. It has to be the same text
// pugixml was given, since node offsets are counted in it to find lines.
struct Reader {
    const std::string& xml;
    std::string error;

    // 1-based line of a node, for error messages.
    int lineOf(const pugi::xml_node& n) const {
        ptrdiff_t off = n.offset_debug();
        if (off < 0 || size_t(off) > xml.size()) return 0;
        int line = 1;
        for (ptrdiff_t i = 0; i < off; ++i)
            if (xml[size_t(i)] == '\n') ++line;
        return line;
    }

    // Returns false every time, so a caller can record the reason and leave in one statement.
    // Callers must stop at once, or a later failure would replace the first message.
    bool fail(const pugi::xml_node& n, const std::string& why) {
        error = "line " + std::to_string(lineOf(n)) + ": " + why;
        return false;
    }

    static bool isBlank(const char* s) {
        for (; *s; ++s)
            if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
        return true;
    }

    // The text of a leaf element (string, key, real, ...); child elements are errors.
    bool textOf(const pugi::xml_node& n, std::string& out) {
        out.clear();
        // Text can arrive in several nodes, so the pieces are joined: a<![CDATA[<b]]> gives "a<b".
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            switch (c.type()) {
                case pugi::node_pcdata:
                case pugi::node_cdata: out += c.value(); break;
                case pugi::node_element:
                    return fail(c, std::string("unexpected <") + c.name() + "> inside <" + n.name() + ">");
                default: break;  // comments, processing instructions
            }
        }
        return true;
    }

    static std::string trimmed(const std::string& s) {
        size_t b = s.find_first_not_of(" \t\r\n");
        // Blank text becomes empty, which readNumber refuses.
        if (b == std::string::npos) return "";
        size_t e = s.find_last_not_of(" \t\r\n");
        return s.substr(b, e - b + 1);
    }

    // The element's trimmed text as a number of type T (one leading '+'
    // allowed); anything else fails with "<tag> holds '...', which is not <what>".
    template <typename T>
    bool readNumber(const pugi::xml_node& n, Value& out, const char* what) {
        std::string text;
        if (!textOf(n, text)) return false;
        std::string t = trimmed(text);
        const char* b = t.c_str();
        const char* e = b + t.size();
        // std::from_chars does not accept a plus sign, so it is stepped over here.
        if (b != e && *b == '+') ++b;
        T v = 0;
        bool ok = false;
        if constexpr (std::is_same_v<T, double>) {
            ok = parseDouble(std::string_view(b, size_t(e - b)), v);
        } else {
            auto r = std::from_chars(b, e, v);
            // The whole text must be used up: "12x" stops at the x and is refused.
            // 9223372036854775808 is one past the largest int64_t and fails through r.ec.
            ok = r.ec == std::errc() && r.ptr == e;
        }
        if (t.empty() || !ok)
            return fail(n, "<" + std::string(n.name()) + "> holds '" + t + "', which is not " + what);
        out = Value(v);
        return true;
    }

    bool readReal(const pugi::xml_node& n, Value& out) { return readNumber<double>(n, out, "a number"); }
    bool readInteger(const pugi::xml_node& n, Value& out) {
        return readNumber<int64_t>(n, out, "a 64-bit integer");
    }

    bool readValue(const pugi::xml_node& n, Value& out, int depth) {
        // The value directly under <plist> has depth 0 and each container adds one, so depth 200
        // is read and 201 refused. Checking before the dispatch stops the recursion between this
        // method and the two container readers.
        if (depth > kMaxDepth) return fail(n, "nested too deeply");
        const char* name = n.name();
        if (std::strcmp(name, "dict") == 0) return readDict(n, out, depth);
        if (std::strcmp(name, "array") == 0) return readArray(n, out, depth);
        if (std::strcmp(name, "real") == 0) return readReal(n, out);
        if (std::strcmp(name, "integer") == 0) return readInteger(n, out);
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            std::string text;
            if (!textOf(n, text)) return false;
            if (!isBlank(text.c_str())) return fail(n, std::string("<") + name + "> must be empty");
            // Only the two names reach this line, so the first letter tells them apart.
            out = Value(name[0] == 't');
            return true;
        }
        if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0) {
            std::string text;
            if (!textOf(n, text)) return false;
            // Not trimmed, unlike numbers: spaces and line breaks in a string belong to its value.
            out = Value(std::move(text));
            return true;
        }
        if (std::strcmp(name, "data") == 0) {
            // Base64 text, kept as a string without its line breaks.
            std::string text, packed;
            if (!textOf(n, text)) return false;
            for (char c : text)
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') packed += c;
            out = Value(std::move(packed));
            return true;
        }
        // readDict consumes its keys itself, so a key arrives here only from an array or from
        // directly under <plist>.
        if (std::strcmp(name, "key") == 0) return fail(n, "<key> outside a <dict>");
        return fail(n, std::string("unknown element <") + name + ">");
    }

    // Text between the elements of a container may only be white space.
    bool checkFiller(const pugi::xml_node& parent, const pugi::xml_node& c) {
        if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) && !isBlank(c.value()))
            return fail(c, std::string("unexpected text inside <") + parent.name() + ">");
        return true;
    }

    // Each round skips filler, takes a key, skips filler again and takes the value. The map is
    // built locally and moved to the result at the end, so a failure inside leaves the caller's
    // value as it was.
    bool readDict(const pugi::xml_node& n, Value& out, int depth) {
        ValueMap map;
        pugi::xml_node c = n.first_child();
        for (;;) {
            while (c && c.type() != pugi::node_element) {
                if (!checkFiller(n, c)) return false;
                c = c.next_sibling();
            }
            if (!c) break;
            if (std::strcmp(c.name(), "key") != 0)
                return fail(c, std::string("<") + c.name() + "> inside <dict> where a <key> was expected");
            std::string key;
            if (!textOf(c, key)) return false;
            // Kept because c moves on to the value, or past the end, while the errors below should
            // name the key's line.
            pugi::xml_node keyNode = c;
            c = c.next_sibling();
            while (c && c.type() != pugi::node_element) {
                if (!checkFiller(n, c)) return false;
                c = c.next_sibling();
            }
            if (!c || std::strcmp(c.name(), "key") == 0)
                return fail(keyNode, "key '" + key + "' has no value");
            // Refused before the value is read; emplace alone would silently keep the first entry.
            // Keys are compared untrimmed, so "a" and " a" are different.
            if (map.count(key)) return fail(keyNode, "duplicate key '" + key + "'");
            Value v;
            if (!readValue(c, v, depth + 1)) return false;
            map.emplace(std::move(key), std::move(v));
            c = c.next_sibling();
        }
        out = Value(std::move(map));
        return true;
    }

    bool readArray(const pugi::xml_node& n, Value& out, int depth) {
        ValueVector vec;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) {
                if (!checkFiller(n, c)) return false;
                continue;
            }
            Value v;
            if (!readValue(c, v, depth + 1)) return false;
            vec.push_back(std::move(v));
        }
        out = Value(std::move(vec));
        return true;
    }
};

// Enough for element text only: quotes are left alone, so the result must not be put inside an
// attribute. Going byte by byte is fine for UTF-8, whose multibyte characters contain no ASCII
// bytes.
void escapeInto(std::string& out, const std::string& s) {
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;  // a bare CR would be read back as LF
            default: out += c;
        }
    }
}

void writeValue(std::string& out, const Value& v, int indent) {
    std::string pad(size_t(indent), '\t');
    switch (v.getType()) {
        case Value::Type::Null: break;  // nothing to say; the caller skips it
        case Value::Type::Bool: {
            bool b = false;
            v.asBool(b);
            out += pad + (b ? "<true/>\n" : "<false/>\n");
            break;
        }
        case Value::Type::Integer: {
            int64_t i = 0;
            v.asInt(i);
            out += pad + "<integer>" + std::to_string(i) + "</integer>\n";
            break;
        }
        case Value::Type::Real: {
            double d = 0;
            v.asNumber(d);
            // The tag carries the type, so a whole number stored as a real is still read back as a
            // double by readReal.
            out += pad + "<real>" + formatShortest(d) + "</real>\n";
            break;
        }
        case Value::Type::String:
            // No line break or padding may go between the tags, as readValue would take it as part
            // of the string.
            out += pad + "<string>";
            escapeInto(out, *v.getString());
            out += "</string>\n";
            break;
        case Value::Type::Vector:
            out += pad + "<array>\n";
            // Dropping nulls shifts the later elements down: 1, null, 2 is read back as 1, 2.
            for (const auto& e : *v.getVector())
                if (!e.isNull()) writeValue(out, e, indent + 1);
            out += pad + "</array>\n";
            break;
        case Value::Type::Map:
            out += pad + "<dict>\n";
            for (const auto& [k, e] : *v.getMap()) {
                // Must come before the key is written, since a key without a value makes readDict
                // fail.
                if (e.isNull()) continue;
                out += pad + "\t<key>";
                escapeInto(out, k);
                out += "</key>\n";
                writeValue(out, e, indent + 1);
            }
            out += pad + "</dict>\n";
            break;
    }
}
}  // namespace

bool parse(const std::string& xml, Value& out, std::string* error) {
    auto setError = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    pugi::xml_document doc;
    // White-space text is kept so that a <string> of spaces survives; the
    // containers ignore it. No entity expansion beyond the XML built-ins.
    pugi::xml_parse_result res =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    Reader reader{xml, {}};
    if (!res) {
        int line = 1;
        // There may be no node to ask for a line when parsing failed, so newlines are counted up
        // to the parser's own offset, stopping at the end of the text.
        for (ptrdiff_t i = 0; i < res.offset && size_t(i) < xml.size(); ++i)
            if (xml[size_t(i)] == '\n') ++line;
        return setError("line " + std::to_string(line) + ": " + res.description());
    }
    pugi::xml_node root = doc.document_element();
    if (!root) return setError("no root element");
    if (std::strcmp(root.name(), "plist") != 0)
        return setError(std::string("the root element is <") + root.name() + ">, not <plist>");
    // A default node is null and tests false, which marks that no value has been seen yet.
    pugi::xml_node value;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) {
            if (!reader.checkFiller(root, c)) return setError(reader.error);
            continue;
        }
        if (value) return setError("line " + std::to_string(reader.lineOf(c)) + ": <plist> holds more than one value");
        value = c;
    }
    if (!value) return setError("<plist> holds no value");
    Value v;
    if (!reader.readValue(value, v, 0)) return setError(reader.error);
    // Assigned only after the whole tree was read, so a failed parse leaves the caller's value
    // untouched.
    out = std::move(v);
    return true;
}

std::string write(const Value& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // parse refuses a <plist> without a value, so a null root is written as an empty dict and
    // reads back as an empty map, not as null.
    if (root.isNull())
        out += "<dict>\n</dict>\n";
    else
        writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace eng::plist
