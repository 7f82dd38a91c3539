#pragma once
// Java's "modified UTF-8", the form JNI takes and gives strings in. It differs
// from standard UTF-8 in two ways: U+0000 is the two bytes C0 80 (so a string
// never holds a zero byte), and a character above U+FFFF is its UTF-16
// surrogate pair, each half encoded as three bytes. Bytes that are not valid
// in the source form become U+FFFD, so the output is always valid.
#include <string>
#include <string_view>

namespace eng {

std::string toModifiedUtf8(std::string_view utf8);
std::string fromModifiedUtf8(std::string_view modified);

}  // namespace eng
