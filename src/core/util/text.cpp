/*
 * Trims blanks, as isBlank defines them, from one or both ends of a text. It also cuts a UTF-8
 * text to its first characters without splitting a multi-byte sequence.
 */
#include "util/text.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zav::util {

std::string rtrim(std::string_view text) {
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string_view trimView(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string trim(std::string_view text) { return std::string(trimView(text)); }

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

std::string firstCharacters(std::string_view utf8, std::size_t n) {
    std::size_t i = 0;
    while (i < utf8.size() && n > 0) {
        // Each step takes one lead byte and every continuation byte after it. For "ção" and n of 2
        // the result is the four bytes of "çã"; n of 0 gives the empty text.
        ++i;
        while (i < utf8.size() && continuation(utf8[i])) ++i;
        --n;
    }
    return std::string(utf8.substr(0, i));
}

} // namespace zav::util
