#pragma once
// Characters of UTF-8 texts one by one: what a check of names and a text for the terminal need.
#include <cstddef>
#include <string>
#include <string_view>

namespace zav::util {

// One character of a UTF-8 text: its code point and its bytes; a byte that begins no valid
// sequence (a stray or cut byte, an overlong form, a surrogate) is one invalid step of one byte.
struct Utf8Char {
    char32_t code = 0;
    std::size_t bytes = 1;
    bool valid = false;
};
Utf8Char decodeUtf8(std::string_view text, std::size_t at);

// Whether a code point is a control character (C0, DEL, C1): what a terminal may take for a
// command instead of printing it.
constexpr bool isControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// "U+0142": a code point as the user reads it in a message.
std::string codePointText(char32_t code);

// A one-line text for a terminal: control characters other than tab (line ends included) and
// bytes that are no UTF-8, written as visible escapes ("\x1b", "\u009b") so that nothing of
// an argument a message repeats can act on the terminal or pass for a line of its own.
std::string visibleText(std::string_view utf8);

// Appends a code point's UTF-8 bytes.
void appendUtf8(std::string& out, char32_t code);

// A text in capitals, accented letters too: the Latin letters of the database's character set
// (Windows-1252: a-z, à-þ, ÿ, š, œ, ž) take their capitals; every other character, and a byte
// that is no UTF-8, stays as it is. The one upper-casing of printed titles and stored names.
std::string upperCase(std::string_view utf8);

} // namespace zav::util
