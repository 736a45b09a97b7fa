#pragma once
// Blanks around texts read from fixed-width columns, files and typed fields. A blank is the
// space and every control character below it (NUL padding, tab, CR, LF): what a CHAR column
// pads with, what a DBF or a settings line may carry at its ends.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zav::util {

// Whether c counts as a blank at the ends of a text.
constexpr bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The part of a text between its blanks at both ends (a view into it).
std::string_view trimView(std::string_view text);
// The text without the blanks at its end.
std::string rtrim(std::string_view text);
// The text without the blanks at both ends.
std::string trim(std::string_view text);

// Characters of a UTF-8 text (what a printed line's width counts, not bytes): the bytes less
// the continuation bytes (10xxxxxx). Counted eight bytes at a time, a byte's bit 7 set and its
// bit 6 (moved up by the shift) clear; inline, as reports count the texts of every line.
inline std::size_t characters(std::string_view utf8) {
    constexpr std::uint64_t kAlto = 0x8080808080808080ull;
    std::size_t continuacoes = 0, i = 0;
    for (; i + 8 <= utf8.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, utf8.data() + i, sizeof w);
        if (const std::uint64_t alto = w & kAlto) continuacoes += static_cast<std::size_t>(std::popcount(alto & ~((w << 1) & kAlto)));
    }
    for (; i < utf8.size(); ++i) continuacoes += (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
    return utf8.size() - continuacoes;
}
// The first `n` characters of a UTF-8 text (all of it when shorter).
std::string firstCharacters(std::string_view utf8, std::size_t n);

} // namespace zav::util
