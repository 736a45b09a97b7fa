/*
 * Reads UTF-8 text one character at a time through decodeUtf8, which visibleText and upperCase
 * both use to step through their input. A byte that starts no valid sequence counts as a one-byte
 * invalid step, so both loops always move forward. visibleText escapes those bytes, and upperCase
 * copies them unchanged. appendUtf8 is the encoder that upperCase uses to write back the letters
 * it changes, and codePointText only formats a number.
 */
#include "util/utf8.hpp"

namespace zav::util {

namespace {
// Continuation bytes have the bit form 10xxxxxx.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

// The caller must pass an `at` that lies below text.size().
Utf8Char decodeUtf8(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return {c, 1, true};
    std::size_t len;
    char32_t code, least;
    if ((c & 0xE0) == 0xC0) {
        len = 2, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, code = c & 0x07, least = 0x10000;
    } else {
        return {c, 1, false};
    }
    // A sequence cut off by the end of the text yields one invalid byte, not a short read.
    if (at + len > text.size()) return {c, 1, false};
    for (std::size_t k = 1; k < len; ++k) {
        if (!continuation(text[at + k])) return {c, 1, false};
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    // An overlong form such as C0 80 decodes to 0, which is below least 0x80, so it is rejected.
    // Surrogates and values above 0x10FFFF are rejected as well.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {c, 1, false};
    return {code, len, true};
}

std::string codePointText(char32_t code) {
    static const char* const digits = "0123456789ABCDEF";
    std::string hex;
    // Pads the result to at least four digits: 0x41 gives "U+0041", 0 gives "U+0000", and 0x1F600
    // gives "U+1F600".
    for (char32_t v = code; v != 0 || hex.size() < 4; v >>= 4) hex.insert(hex.begin(), digits[v & 0xF]);
    return "U+" + hex;
}

std::string visibleText(std::string_view utf8) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char ch = decodeUtf8(utf8, i);
        if (!ch.valid) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0xF];
        } else if (isControl(ch.code) && ch.code != '\t') {
            out += ch.code < 0x80 ? "\\x" : "\\u00";
            out += digits[(ch.code >> 4) & 0xF];
            out += digits[ch.code & 0xF];
        } else {
            out.append(utf8.substr(i, ch.bytes));
        }
        i += ch.bytes;
    }
    return out;
}

namespace {
char32_t capital(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    // The Latin-1 lowercase letters sit 0x20 above their capitals; 0xF7, the division sign, has no
    // capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    switch (c) {
    case 0xFF: return 0x178;   // ÿ
    case 0x161: return 0x160;  // š
    case 0x153: return 0x152;  // œ
    case 0x17E: return 0x17D;  // ž
    default: return c;
    }
}

} // namespace

void appendUtf8(std::string& out, char32_t c) {
    // The value of the code point picks the length. For example, 0xE9 becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string upperCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char ch = decodeUtf8(utf8, i);
        const char32_t up = ch.valid ? capital(ch.code) : ch.code;
        // Invalid bytes and unchanged characters are copied byte for byte. Only changed letters
        // are re-encoded: é (C3 A9) becomes 0xC9, written as C3 89.
        if (!ch.valid || up == ch.code) out.append(utf8.substr(i, ch.bytes));
        else appendUtf8(out, up);
        i += ch.bytes;
    }
    return out;
}

} // namespace zav::util
